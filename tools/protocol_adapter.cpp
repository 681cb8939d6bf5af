// The protocol door, built on what the store and the platform seam offer: the store's
// reading step, the platform's durable replace, and the temporary names that the durable
// replace gives ("<name>.<pid>.<16 hex digits>.tmp") next to the rejected copy's suffix.
#include "tools/protocol_adapter.h"

#include <cstdint>
#include <filesystem>
#include <new>
#include <system_error>

#include "platform/durable_write.h"
#include "platform/file_system.h"
#include "store/runtime_store.h"
#include "tools/file_watcher.h"
#include "xml/string_util.h"

namespace Tool {

namespace {

constexpr char kTemporarySuffix[] = ".tmp";
constexpr std::size_t kRandomHexDigits = 16;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The process id in `entry` if it names one of `name`'s save temporaries.
bool TemporaryOwner(const std::string& entry, const std::string& name, std::uint32_t& pid) {
  const std::size_t suffix = sizeof kTemporarySuffix - 1;
  if (entry.size() <= name.size() + 1 + suffix + kRandomHexDigits + 1) return false;
  if (entry.compare(0, name.size(), name) != 0 || entry[name.size()] != '.') return false;
  if (entry.compare(entry.size() - suffix, suffix, kTemporarySuffix) != 0) return false;
  const std::size_t hexStart = entry.size() - suffix - kRandomHexDigits;
  if (entry[hexStart - 1] != '.') return false;
  for (std::size_t i = hexStart; i < hexStart + kRandomHexDigits; ++i) {
    if (!IsHexDigit(entry[i])) return false;
  }
  std::uint64_t value = 0;
  for (std::size_t i = name.size() + 1; i < hexStart - 1; ++i) {
    if (entry[i] < '0' || entry[i] > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(entry[i] - '0');
    if (value > UINT32_MAX) return false;
  }
  pid = static_cast<std::uint32_t>(value);
  return true;
}

void AddTemporaries(const std::string& path, std::vector<ProtocolFile>& found) {
  std::string folder;
  std::string name;
  SplitPath(path, folder, name);
  const std::string prefix = path.substr(0, path.size() - name.size());
  Platform::FileSystem& files = Platform::fileSystem();
  for (const std::string& entry : files.listFolder(folder)) {
    std::uint32_t pid = 0;
    if (!TemporaryOwner(entry, name, pid)) continue;
    ProtocolFile file;
    file.kind = ProtocolFile::Kind::kTemporary;
    file.path = prefix + entry;
    file.pid = pid;
    file.alive = files.processAlive(pid);
    found.push_back(file);
  }
}

}  // namespace

const char* DescribeReadFailure(ReadFailure failure) {
  switch (failure) {
    case ReadFailure::kNone:
      return "readable";
    case ReadFailure::kMissing:
      return "missing";
    case ReadFailure::kNotRegularFile:
      return "not a regular file";
    case ReadFailure::kNotReadable:
      return "not readable";
    case ReadFailure::kTooLarge:
      return "over the size limit";
    case ReadFailure::kNotParseable:
      return "not parseable";
    case ReadFailure::kOtherRoot:
      return "another root";
    case ReadFailure::kOutOfMemory:
      return "out of memory";
  }
  return "unknown";
}

RuntimeRead ReadRuntime(const std::string& path) {
  RuntimeRead read;
  std::error_code error;
  const auto status = std::filesystem::status(std::filesystem::u8path(path), error);
  if (status.type() == std::filesystem::file_type::not_found) {
    read.failure = ReadFailure::kMissing;
    return read;
  }
  // Checked before reading: a pipe or a device could block the read or never end.
  if (!error && status.type() != std::filesystem::file_type::regular) {
    read.failure = ReadFailure::kNotRegularFile;
    return read;
  }
  Store::ReadResult result = Store::ReadRuntimeFile(path);
  switch (result.outcome) {
    case Store::ReadResult::Outcome::kAccepted:
      read.failure = ReadFailure::kNone;
      read.root.reset(result.root);
      return read;
    case Store::ReadResult::Outcome::kUnopenable:
      read.failure =
          Platform::fileSystem().exists(path) ? ReadFailure::kNotReadable : ReadFailure::kMissing;
      return read;
    case Store::ReadResult::Outcome::kFailed:
      read.failure = ReadFailure::kOutOfMemory;
      return read;
    case Store::ReadResult::Outcome::kRejected:
      break;
  }
  // The reading step tells only that the file was refused; whether it was XML at all is
  // found by parsing its bytes again.
  try {
    std::unique_ptr<Orlo::XmlElement> other(
        Orlo::XmlElement::parseText(Orlo::StringUtil::normalizeLineEnds(result.bytes)));
    read.failure = ReadFailure::kOtherRoot;
  } catch (const std::bad_alloc&) {
    read.failure = ReadFailure::kOutOfMemory;
  } catch (...) {
    read.failure = ReadFailure::kNotParseable;
  }
  return read;
}

bool SaveRuntimeBytes(const std::string& path, const std::string& bytes) {
  return Platform::replaceFileContents(path, bytes);
}

std::string SaveTarget(const std::string& path) {
  return Platform::fileSystem().resolveLinks(path);
}

bool FileExists(const std::string& path) {
  return Platform::fileSystem().exists(path);
}

bool MayWrite(const std::string& path) {
  return Platform::fileSystem().isWritable(path);
}

std::vector<ProtocolFile> FindProtocolFiles(const std::string& path) {
  std::vector<ProtocolFile> found;
  const std::string rejected = path + Store::kRejectedSuffix;
  if (Platform::fileSystem().exists(rejected)) {
    ProtocolFile file;
    file.kind = ProtocolFile::Kind::kRejectedCopy;
    file.path = rejected;
    found.push_back(file);
  }
  // Saves write where a symbolic link points, so their temporaries stand there.
  AddTemporaries(SaveTarget(path), found);
  AddTemporaries(rejected, found);
  return found;
}

}  // namespace Tool
