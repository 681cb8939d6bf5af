// The protocol door, as the store's protocol module (store/runtime_file_protocol.h) offers
// it: its reading step with its reasons, its durable save, its recognizer of the names it
// makes.
#include "tools/protocol_adapter.h"

#include "platform/file_system.h"
#include "store/protocol_steps.h"
#include "store/runtime_file_protocol.h"
#include "store/runtime_store.h"

namespace Tool {

// Translates between the store's protocol module and the tool's own types, so that callers see
// only the tool's failures, link states and file records. Both readers take over the parsed tree
// from the store, map its outcome to a ReadFailure and hand back a tree only when that failure is
// kNone. The remaining functions pass on saving, locating the save target, file queries and the
// search for protocol files, and this one gives a failure its wording.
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
    case ReadFailure::kNotTrusted:
      return "not trusted (another user's link or file in a shared folder)";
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

namespace {

// Maps the store's reasons to the tool's; missing permission, a busy file and other errors all
// become kNotReadable. With no default case, a compiler can warn when the store gains a reason
// that is not handled here.
ReadFailure FailureOf(Store::ReadFailure failure) {
  switch (failure) {
    case Store::ReadFailure::kNone:
      return ReadFailure::kNone;
    case Store::ReadFailure::kMissing:
      return ReadFailure::kMissing;
    case Store::ReadFailure::kNotRegularFile:
      return ReadFailure::kNotRegularFile;
    case Store::ReadFailure::kTooLarge:
      return ReadFailure::kTooLarge;
    case Store::ReadFailure::kUnparseable:
      return ReadFailure::kNotParseable;
    case Store::ReadFailure::kOtherRoot:
      return ReadFailure::kOtherRoot;
    case Store::ReadFailure::kOutOfMemory:
      return ReadFailure::kOutOfMemory;
    case Store::ReadFailure::kNotTrusted:
      return ReadFailure::kNotTrusted;
    case Store::ReadFailure::kNoPermission:
    case Store::ReadFailure::kBusy:
    case Store::ReadFailure::kOther:
      break;
  }
  return ReadFailure::kNotReadable;
}

}  // namespace

RuntimeRead ReadRuntime(const std::string& path) {
  Store::ReadResult result = Store::ReadRuntimeFile(path);
  RuntimeRead read;
  // Takes ownership at once, so that the tree is freed on the failure paths too.
  read.root.reset(result.root);
  read.failure = result.outcome == Store::ReadResult::Outcome::kAccepted
                     ? ReadFailure::kNone
                     : FailureOf(result.failure);
  // A result that was accepted but has no tree counts as out of memory, so kNone always comes with
  // a root.
  if (read.failure == ReadFailure::kNone && read.root == nullptr) {
    read.failure = ReadFailure::kOutOfMemory;
  }
  // Drops a tree that came with a failure: callers can rely on a null root whenever failure is not
  // kNone.
  if (read.failure != ReadFailure::kNone) read.root.reset();
  return read;
}

// Does the same as ReadRuntime, but asks the store to keep the bytes it read as well.
RuntimeRead ReadRuntimeKeepingBytes(const std::string& path, std::string& bytes) {
  Store::ReadResult result = Store::ReadRuntimeFile(path, true);
  RuntimeRead read;
  read.root.reset(result.root);
  read.failure = result.outcome == Store::ReadResult::Outcome::kAccepted
                     ? ReadFailure::kNone
                     : FailureOf(result.failure);
  if (read.failure == ReadFailure::kNone && read.root == nullptr) {
    read.failure = ReadFailure::kOutOfMemory;
  }
  if (read.failure != ReadFailure::kNone) read.root.reset();
  // Handed over whatever the outcome, so `bytes` is replaced even when the read failed, and the
  // caller must look at `failure` too.
  bytes = std::move(result.bytes);
  return read;
}

bool SaveRuntimeBytes(const std::string& path, const std::string& bytes) {
  return Store::SaveRuntimeFileBytes(path, bytes);
}

// Two questions decide the state: whether the path itself is a link, and whether the store finds a
// place to save. A link gives kFollowed or kNotFollowed, anything else kNone or kNotSaved.
LinkState SaveTarget(const std::string& path, std::string& target) {
  const bool link = Platform::fileSystem().info(path, false).type == Platform::FileType::kLink;
  // The default answer; only a link that is followed replaces it with the located path.
  target = path;
  std::string located;
  const bool saved = Store::LocateSaveTarget(path, located);
  if (!link) return saved ? LinkState::kNone : LinkState::kNotSaved;
  if (saved) target = located;
  return saved ? LinkState::kFollowed : LinkState::kNotFollowed;
}

bool FileExists(const std::string& path) {
  // Any type but kMissing counts, so a folder at the path exists as well.
  return Platform::fileSystem().info(path, true).type != Platform::FileType::kMissing;
}

bool MayWrite(const std::string& path) {
  return Platform::fileSystem().mayWrite(path);
}

std::vector<ProtocolFile> FindProtocolFiles(const std::string& path) {
  std::vector<ProtocolFile> found;
  for (const Store::ProtocolFile& file : Store::FindProtocolFiles(path)) {
    ProtocolFile listed;
    // Every kind other than a rejected copy is listed as temporary, so a kind added to the store
    // would need its own case here.
    listed.kind = file.kind == Store::ProtocolFile::Kind::kRejectedCopy
                      ? ProtocolFile::Kind::kRejectedCopy
                      : ProtocolFile::Kind::kTemporary;
    listed.path = file.path;
    listed.pid = file.processId;
    listed.sameNamespace = file.sameNamespace;
    listed.alive = file.alive;
    found.push_back(listed);
  }
  return found;
}

}  // namespace Tool
