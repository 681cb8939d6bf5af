// Reading the runtime file back into a runtime document: only a regular file, opened without
// blocking, and never more than kMaxRuntimeFileBytes of it, even while it grows.
#include <memory>
#include <new>
#include <utility>

#include "platform/diagnostics.h"
#include "platform/file_system.h"
#include "store/protocol_steps.h"
#include "store/runtime_file_protocol.h"
#include "store/runtime_store.h"
#include "xml/string_util.h"

namespace Store {
namespace {

using Platform::FileError;

// Reads are made in pieces of this size, into the string that keeps the bytes.
constexpr std::size_t kReadChunk = 64 * 1024;

ReadFailure FailureOf(FileError error) {
  switch (error) {
    case FileError::kMissing:
      return ReadFailure::kMissing;
    case FileError::kNotRegularFile:
      return ReadFailure::kNotRegularFile;
    case FileError::kNoPermission:
      return ReadFailure::kNoPermission;
    case FileError::kBusy:
      return ReadFailure::kBusy;
    default:
      return ReadFailure::kOther;
  }
}

// The whole file into `bytes`; kNone, or why not. `systemError` gets the system's code of a
// failed open where it means the error reported.
ReadFailure LoadBytes(const std::string& path, std::string& bytes, int& systemError) {
  Platform::FileSystem& files = Platform::fileSystem();
  FileError error = FileError::kNone;
  const Platform::FileHandle file = files.openToRead(path, error);
  if (file == Platform::kInvalidFile) {
    const int code = Platform::lastSystemError();
    systemError = code != 0 && Platform::fileErrorOf(code) == error ? code : 0;
    return FailureOf(error);
  }
  ReadFailure failure = ReadFailure::kNone;
  try {
    const std::uint64_t announced = files.info(file).size;
    if (announced > kMaxRuntimeFileBytes) {
      failure = ReadFailure::kTooLarge;
    } else {
      bytes.reserve(static_cast<std::size_t>(announced) + 1);
      for (;;) {
        const std::size_t used = bytes.size();
        bytes.resize(used + kReadChunk);
        const long long got = files.read(file, &bytes[used], kReadChunk);
        bytes.resize(used + static_cast<std::size_t>(got > 0 ? got : 0));
        if (got < 0) failure = ReadFailure::kOther;
        if (got <= 0) break;
        // A file that grows while it is read is refused at the limit too.
        if (bytes.size() > kMaxRuntimeFileBytes) {
          failure = ReadFailure::kTooLarge;
          break;
        }
      }
    }
  } catch (...) {
    failure = ReadFailure::kOutOfMemory;
  }
  files.close(file);
  if (failure != ReadFailure::kNone) std::string().swap(bytes);
  return failure;
}

}  // namespace

namespace Protocol {

ReadResult ReadFile(const std::string& path, bool keepBytes) {
  using Outcome = ReadResult::Outcome;
  ReadResult result;
  result.failure = LoadBytes(path, result.bytes, result.systemError);
  switch (result.failure) {
    case ReadFailure::kNone:
      break;
    case ReadFailure::kOutOfMemory:
      result.outcome = Outcome::kFailed;
      return result;
    default:
      result.outcome = Outcome::kUnopenable;
      return result;
  }
  result.size = result.bytes.size();

  try {
    std::unique_ptr<Orlo::XmlElement> root(
        Orlo::XmlElement::parseText(Orlo::StringUtil::normalizeLineEnds(result.bytes)));
    // Only the local name counts, byte for byte: a prefix such as "x:Runtime" is accepted.
    if (root->name == kRootName) {
      result.outcome = Outcome::kAccepted;
      result.root = root.release();
      if (!keepBytes) std::string().swap(result.bytes);
      return result;
    }
    result.outcome = Outcome::kRejected;
    result.failure = ReadFailure::kOtherRoot;
  } catch (const std::bad_alloc&) {
    // Running out of memory says nothing about the file's text.
    result.outcome = Outcome::kFailed;
    result.failure = ReadFailure::kOutOfMemory;
    std::string().swap(result.bytes);
  } catch (...) {
    result.outcome = Outcome::kRejected;
    result.failure = ReadFailure::kUnparseable;
  }
  return result;
}

}  // namespace Protocol

ReadResult ReadRuntimeFile(const std::string& path, bool keepBytes) {
  try {
    Protocol::Session session;
    // A path that names no file (empty, a folder's name) has nothing to locate: the read
    // itself says why it fails.
    if (!Protocol::Learn(path, session)) return Protocol::ReadFile(path, keepBytes);
    Protocol::Target target;
    if (!Protocol::LocateForReading(session, target)) {
      ReadResult refused;
      // A stream is refused like a folder at the path.
      refused.failure = target.stream ? ReadFailure::kNotRegularFile : target.refusal;
      return refused;
    }
    return Protocol::ReadFile(target.path, keepBytes);
  } catch (...) {
    ReadResult failed;
    failed.outcome = ReadResult::Outcome::kFailed;
    failed.failure = ReadFailure::kOutOfMemory;
    return failed;
  }
}

}  // namespace Store
