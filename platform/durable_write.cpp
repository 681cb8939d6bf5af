// Whole-file replacement through a temporary sibling, built only on the file system seam.
#include "platform/durable_write.h"

#include <cstdint>

#include "platform/file_system.h"

namespace Platform {

namespace {

// Random names collide only when a file of that name is already there; a few fresh names
// are plenty, and a folder where files cannot be made at all fails on the first.
constexpr int kTemporaryNameAttempts = 4;
constexpr char kTemporarySuffix[] = ".tmp";
constexpr std::size_t kRandomHexDigits = 16;

#ifdef _WIN32
constexpr char kSeparators[] = "/\\:";  // ':' ends a drive, as in "C:name"
#else
constexpr char kSeparators[] = "/";
#endif

struct Location {
  std::string prefix;  // the folder with its trailing separator, empty for the current one
  std::string name;    // the file's own name
  std::string folder() const { return prefix.empty() ? std::string(".") : prefix; }
  std::string path() const { return prefix + name; }
};

// Where saves of `path` go: through symbolic links, to the file they name. False for an
// empty path or a folder's name, which no file can have.
bool locateTarget(FileSystem& files, const std::string& path, Location& target) {
  if (path.empty()) return false;
  const std::string resolved = files.resolveLinks(path);
  const std::size_t cut = resolved.find_last_of(kSeparators);
  target = cut == std::string::npos
               ? Location{std::string(), resolved}
               : Location{resolved.substr(0, cut + 1), resolved.substr(cut + 1)};
  return !target.name.empty();
}

// "<name>.<pid>.<16 hex digits>.tmp": unpredictable, and it names the process that made it.
std::string temporaryName(const std::string& name, std::uint32_t pid, std::uint64_t random) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex(kRandomHexDigits, '0');
  for (std::size_t i = kRandomHexDigits; i-- > 0; random >>= 4) hex[i] = kHex[random & 0xF];
  return name + "." + std::to_string(pid) + "." + hex + kTemporarySuffix;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The process id in `entry` if it is one of `name`'s temporary files.
bool temporaryOwner(const std::string& entry, const std::string& name, std::uint32_t& pid) {
  const std::size_t suffixLength = sizeof kTemporarySuffix - 1;
  if (entry.size() <= name.size() + 1 + suffixLength + kRandomHexDigits + 1) return false;
  if (entry.compare(0, name.size(), name) != 0 || entry[name.size()] != '.') return false;
  if (entry.compare(entry.size() - suffixLength, suffixLength, kTemporarySuffix) != 0) {
    return false;
  }
  const std::size_t hexStart = entry.size() - suffixLength - kRandomHexDigits;
  if (entry[hexStart - 1] != '.') return false;
  for (std::size_t i = hexStart; i < hexStart + kRandomHexDigits; ++i) {
    if (!isHexDigit(entry[i])) return false;
  }
  const std::size_t pidStart = name.size() + 1;
  const std::size_t pidEnd = hexStart - 1;
  std::uint64_t value = 0;
  for (std::size_t i = pidStart; i < pidEnd; ++i) {
    if (entry[i] < '0' || entry[i] > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(entry[i] - '0');
    if (value > UINT32_MAX) return false;
  }
  pid = static_cast<std::uint32_t>(value);
  return true;
}

// The paths of the target's temporary files whose process is still running (`alive`), or
// that saves left behind when their process died. A live process's temporary file may be
// about to replace the file, so it is never a leftover.
std::vector<std::string> temporariesOf(FileSystem& files, const Location& target, bool alive) {
  std::vector<std::string> paths;
  for (const std::string& entry : files.listFolder(target.folder())) {
    std::uint32_t pid = 0;
    if (temporaryOwner(entry, target.name, pid) && files.processAlive(pid) == alive) {
      paths.push_back(target.prefix + entry);
    }
  }
  return paths;
}

void removeDeadLeftovers(FileSystem& files, const Location& target) {
  for (const std::string& path : temporariesOf(files, target, false)) files.remove(path);
}

// Writes, flushes and closes; the file is closed whatever fails.
bool writeAndClose(FileSystem& files, FileHandle file, const std::string& bytes) {
  const bool written = files.write(file, bytes.data(), bytes.size()) && files.flush(file);
  const bool closed = files.close(file);
  return written && closed;
}

// The last resort: the file is truncated and written where it stands.
bool writeInPlace(FileSystem& files, const std::string& path, const std::string& bytes) {
  const FileHandle file = files.openTruncated(path);
  return file != kInvalidFile && writeAndClose(files, file, bytes);
}

// Creates a new temporary sibling of the target; `path` receives its name.
FileHandle createTemporary(FileSystem& files, const Location& target, std::string& path) {
  const std::uint32_t pid = files.processId();
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    path = target.prefix + temporaryName(target.name, pid, files.randomBits());
    const FileHandle file = files.createNew(path);
    if (file != kInvalidFile) return file;
    if (!files.exists(path)) break;  // not a name collision: no name will do
  }
  path.clear();
  return kInvalidFile;
}

enum class Written { noTemporary, foreignOwner, failed, done };

// Writes `bytes` to a new temporary sibling of the target, flushed and closed; `path`
// receives its name. A temporary file that could not be written is removed again.
Written writeTemporary(FileSystem& files, const Location& target, const std::string& bytes,
                       bool copyPermissionsOfTarget, std::string& path) {
  removeDeadLeftovers(files, target);
  const FileHandle temporary = createTemporary(files, target, path);
  if (temporary == kInvalidFile) return Written::noTemporary;
  if (!copyPermissionsOfTarget) {
    files.applyDefaultPermissions(temporary);
  } else if (!files.copyPermissions(target.path(), temporary)) {
    files.close(temporary);
    files.remove(path);
    return Written::foreignOwner;
  }
  if (!writeAndClose(files, temporary, bytes)) {
    files.remove(path);
    return Written::failed;
  }
  return Written::done;
}

}  // namespace

bool replaceFileContents(const std::string& path, const std::string& bytes) {
  FileSystem& files = fileSystem();
  Location target;
  if (!locateTarget(files, path, target)) return false;
  const std::string targetPath = target.path();

  const bool targetExists = files.exists(targetPath);
  // A rename would get past a file's read-only mode; writing in place respects it.
  if (targetExists && !files.isWritable(targetPath)) {
    return writeInPlace(files, targetPath, bytes);
  }

  std::string temporaryPath;
  switch (writeTemporary(files, target, bytes, targetExists, temporaryPath)) {
    case Written::noTemporary:
    case Written::foreignOwner:
      // Another user's file, say, that this one may write: written where it stands, it
      // keeps its owner, who could otherwise be locked out of it.
      return writeInPlace(files, targetPath, bytes);
    case Written::failed:
      // Most likely the disk is full; writing in place would destroy the good file.
      return false;
    case Written::done:
      break;
  }
  if (!files.replace(temporaryPath, targetPath)) {
    files.remove(temporaryPath);
    return writeInPlace(files, targetPath, bytes);
  }
  files.syncFolder(target.folder());
  return true;
}

bool createFileContents(const std::string& path, const std::string& bytes) {
  FileSystem& files = fileSystem();
  Location target;
  if (!locateTarget(files, path, target)) return false;
  const std::string targetPath = target.path();
  if (files.exists(targetPath)) return false;

  std::string temporaryPath;
  switch (writeTemporary(files, target, bytes, false, temporaryPath)) {
    case Written::noTemporary:
    case Written::foreignOwner:
      // As a replace does: where no temporary file can be made, the file is written itself.
      return !files.exists(targetPath) && writeInPlace(files, targetPath, bytes);
    case Written::failed:
      return false;
    case Written::done:
      break;
  }
  if (!files.placeNew(temporaryPath, targetPath)) {
    files.remove(temporaryPath);
    return false;
  }
  files.syncFolder(target.folder());
  return true;
}

std::vector<std::string> orphanedTemporaries(const std::string& path) {
  FileSystem& files = fileSystem();
  Location target;
  // Where a replace is one step, a leftover never stands for a file that went missing.
  if (!files.replaceCanLeaveNoFile() || !locateTarget(files, path, target)) return {};
  return temporariesOf(files, target, false);
}

bool saveInProgress(const std::string& path) {
  FileSystem& files = fileSystem();
  Location target;
  return locateTarget(files, path, target) && !temporariesOf(files, target, true).empty();
}

}  // namespace Platform
