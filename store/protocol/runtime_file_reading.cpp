// Reading the runtime file back into a runtime document: only a regular file, opened without
// blocking, and never more than kMaxRuntimeFileBytes of it, even while it grows.
#include <memory>
#include <new>
#include <utility>

#include "platform/diagnostics.h"
#include "platform/file_system.h"
#include "store/format/names.h"
#include "store/protocol/protocol_steps.h"
#include "store/protocol/runtime_file_protocol.h"
#include "xml/parser.h"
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
// failed open where it means the error reported, `stamp` the version opened (or, where none
// could be opened, what stands at the path).
ReadFailure LoadBytes(const std::string& path, std::string& bytes, int& systemError,
                      Platform::FileStamp& stamp) {
  Platform::FileSystem& files = Platform::fileSystem();
  FileError error = FileError::kNone;
  const Platform::FileHandle file = files.openToRead(path, error);
  if (file == Platform::kInvalidFile) {
    const int code = Platform::lastSystemError();
    systemError = code != 0 && Platform::fileErrorOf(code) == error ? code : 0;
    if (error != FileError::kMissing) stamp = files.stamp(path);
    return FailureOf(error);
  }
  ReadFailure failure = ReadFailure::kNone;
  try {
    const Platform::FileInfo opened = files.info(file);
    stamp = opened.stamped ? opened.stamp : files.stamp(path);
    const std::uint64_t announced = opened.size;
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

// Where the parser's cursor stood when it gave up, as a line and a byte column of the text
// (its line ends are those of the file: CR LF counts as one).
void SetStoppedAt(const std::string& text, const Orlo::Parser& parser, ReadResult& result) {
  if (parser.current < parser.begin || parser.current > parser.end) return;
  const std::size_t offset = static_cast<std::size_t>(parser.current - parser.begin);
  std::uint64_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t at = 0; at < offset; ++at) {
    if (text[at] != '\n') continue;
    ++line;
    lineStart = at + 1;
  }
  result.stoppedLine = line;
  result.stoppedColumn = offset - lineStart + 1;
}

}  // namespace

namespace Protocol {

ReadResult ReadFile(const std::string& path, bool keepBytes) {
  using Outcome = ReadResult::Outcome;
  ReadResult result;
  result.failure = LoadBytes(path, result.bytes, result.systemError, result.stamp);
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
    // The cursor is kept, so that a text that cannot be parsed says where parsing stopped.
    const std::string text = Orlo::StringUtil::normalizeLineEnds(result.bytes);
    Orlo::Parser parser(text.data(), static_cast<std::uint32_t>(text.size()));
    // Built as parseText builds it, in a document memory of its own that the root owns and
    // that a tree takes about five times the text of.
    constexpr std::size_t kTreeBytesPerTextByte = 5;
    std::unique_ptr<Orlo::XmlElement> root(
        Orlo::XmlElement::newDocument({}, text.size() * kTreeBytesPerTextByte));
    try {
      root->parse(parser);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      SetStoppedAt(text, parser, result);
      throw;
    }
    // Only the local name counts, byte for byte: a prefix such as "x:Runtime" is accepted.
    if (root->name == Format::kRootName) {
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
      refused.failure = target.refusal;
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

std::string DescribeReadFailure(const ReadResult& read) {
  if (read.outcome == ReadResult::Outcome::kAccepted) return "readable";
  switch (read.failure) {
    case ReadFailure::kNone:
      return "readable";
    case ReadFailure::kMissing:
      return "missing";
    case ReadFailure::kNotRegularFile:
      return "not a regular file (a folder, FIFO, device or socket)";
    case ReadFailure::kTooLarge:
      return "over the size limit (" + std::to_string(kMaxRuntimeFileBytes) + " bytes)";
    case ReadFailure::kNoPermission:
      return "not readable (no permission)";
    case ReadFailure::kBusy:
      return "not readable (held by another program, or being deleted)";
    case ReadFailure::kNotTrusted:
      return "not trusted (another user's link or file in a sticky world-writable folder, which "
             "the library "
             "never reads)";
    case ReadFailure::kUnparseable:
      if (read.stoppedLine == 0) return "not parseable";
      return "not parseable (parsing stopped at line " + std::to_string(read.stoppedLine) +
             ", column " + std::to_string(read.stoppedColumn) + ")";
    case ReadFailure::kOtherRoot:
      return std::string("another root (not ") + Format::kRootName + ")";
    case ReadFailure::kOutOfMemory:
      return "out of memory";
    case ReadFailure::kOther:
      break;
  }
  const std::string system = Platform::systemErrorText(read.systemError);
  return system.empty() ? "not readable" : "not readable (" + system + ")";
}

}  // namespace Store
