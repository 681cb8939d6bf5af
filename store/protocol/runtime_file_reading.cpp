// Reading the runtime file back into a runtime document: only a regular file, opened without
// blocking, and never more than kMaxRuntimeFileBytes of it, even while it grows.
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "platform/diagnostics.h"
#include "platform/file_system.h"
#include "store/format/names.h"
#include "store/protocol/protocol_steps.h"
#include "store/protocol/runtime_file_protocol.h"
#include "xml/document_memory.h"
#include "xml/parser.h"
#include "xml/string_util.h"

namespace Store {
namespace {

using Platform::FileError;

// The file's bytes as read, into the input of a new document whose memory will hold the tree
// parsed from them: room for the size the file announced plus one byte (which tells that it
// grew), never filled with zeros first and never moved once read. Only a file that grows
// while it is read moves, to a heap array of more room that a new document adopts.
struct FileBytes {
  std::unique_ptr<Orlo::XmlElement> root;  // an empty document, whose memory holds `data`
  char* data = nullptr;
  std::unique_ptr<char[]> grown;  // the room of a file that grew, held by no document yet
  std::size_t size = 0;
  std::size_t room = 0;

  std::string_view view() const { return std::string_view(data, size); }
  // Room for the `announced` bytes and one more, in a new document's memory.
  void start(std::size_t announced) {
    root.reset(
        Orlo::XmlElement::newDocument({}, announced * Orlo::XmlElement::kTreeBytesPerTextByte));
    data = Orlo::DocumentMemory::of(root->memory())->newInput(announced);
    room = announced + 1;
  }
  // Room for `wanted` bytes, keeping those read.
  void reserve(std::size_t wanted) {
    if (wanted <= room) return;
    std::unique_ptr<char[]> larger(new char[wanted]);
    if (size > 0) std::memcpy(larger.get(), data, size);
    grown = std::move(larger);
    data = grown.get();
    room = wanted;
  }
  // The document whose memory holds the bytes read, to parse them in place. Throws
  // std::bad_alloc.
  std::unique_ptr<Orlo::XmlElement> takeDocument() {
    if (grown != nullptr) {
      root.reset();
      root.reset(Orlo::XmlElement::newDocument({}, size * Orlo::XmlElement::kTreeBytesPerTextByte));
      Orlo::DocumentMemory::of(root->memory())->adoptInput(std::move(grown), room);
    }
    return std::move(root);
  }
};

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
ReadFailure LoadBytes(const std::string& path, FileBytes& bytes, int& systemError,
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
      // One byte more than announced, so that the read that fills the room is not the last:
      // a file read whole ends with a read that returns nothing.
      bytes.start(static_cast<std::size_t>(announced));
      for (;;) {
        if (bytes.size == bytes.room) bytes.reserve(bytes.room + bytes.room / 2 + 4096);
        const long long got = files.read(file, bytes.data + bytes.size, bytes.room - bytes.size);
        if (got < 0) failure = ReadFailure::kOther;
        if (got <= 0) break;
        bytes.size += static_cast<std::size_t>(got);
        // A file that grows while it is read is refused at the limit too.
        if (bytes.size > kMaxRuntimeFileBytes) {
          failure = ReadFailure::kTooLarge;
          break;
        }
      }
    }
  } catch (...) {
    failure = ReadFailure::kOutOfMemory;
  }
  files.close(file);
  if (failure != ReadFailure::kNone) bytes = FileBytes();
  return failure;
}

// Where the parser's cursor stood when it gave up, as a line and a byte column of the text
// with its CR LF pairs read as LF: CR LF counts as one line end, and a cursor on the LF of a
// pair stands where the pair's CR stood.
void SetStoppedAt(std::string_view text, const Orlo::Parser& parser, ReadResult& result) {
  if (parser.current < parser.begin || parser.current > parser.end) return;
  const std::size_t offset = static_cast<std::size_t>(parser.current - parser.begin);
  std::uint64_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t at = 0; at < offset; ++at) {
    if (text[at] != '\n') continue;
    ++line;
    lineStart = at + 1;
  }
  const bool onPairsLineFeed = offset > lineStart && offset < text.size() && text[offset] == '\n' &&
                               text[offset - 1] == '\r';
  result.stoppedLine = line;
  result.stoppedColumn = offset - lineStart + (onPairsLineFeed ? 0 : 1);
}

// One read and parse of the file. The file's bytes become the input of the tree's document
// memory and are parsed in place, which rewrites them; with `keepBytes` they are copied
// first, and the copy kept in the result whatever the outcome.
ReadResult ReadOnce(const std::string& path, bool keepBytes) {
  using Outcome = ReadResult::Outcome;
  ReadResult result;
  FileBytes bytes;
  result.failure = LoadBytes(path, bytes, result.systemError, result.stamp);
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
  result.size = bytes.size;

  try {
    if (keepBytes) result.bytes.assign(bytes.view());
    // The file's own bytes, each CR LF read as LF in the same pass. The cursor is kept, so
    // that a text that cannot be parsed says where parsing stopped.
    const std::size_t size = bytes.size;
    std::unique_ptr<Orlo::XmlElement> root = bytes.takeDocument();
    const char* const text = bytes.data;
    bytes = FileBytes();
    Orlo::Parser parser(text, static_cast<std::uint32_t>(size), Orlo::LineEnds::kCrLfAsLf);
    try {
      root->parse(parser);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      // Only the kept copy still holds the bytes as read.
      if (keepBytes) SetStoppedAt(result.bytes, parser, result);
      throw;
    }
    // Only the local name counts, byte for byte: a prefix such as "x:Runtime" is accepted.
    if (root->name == Format::kRootName) {
      result.outcome = Outcome::kAccepted;
      result.root = root.release();
      return result;
    }
    result.outcome = Outcome::kRejected;
    result.failure = ReadFailure::kOtherRoot;
  } catch (const std::bad_alloc&) {
    // Running out of memory says nothing about the file's text.
    result.bytes = std::string();
    result.outcome = Outcome::kFailed;
    result.failure = ReadFailure::kOutOfMemory;
    return result;
  } catch (...) {
    result.outcome = Outcome::kRejected;
    result.failure = ReadFailure::kUnparseable;
  }
  return result;
}

}  // namespace

namespace Protocol {

ReadResult ReadFile(const std::string& path, bool keepBytes) {
  ReadResult read = ReadOnce(path, keepBytes);
  if (read.outcome != ReadResult::Outcome::kRejected || keepBytes) return read;
  // A file that is no runtime document keeps its bytes as read, and its parse in place
  // rewrote them: it is read once more, its bytes copied before they are parsed. This is
  // the file as it stands now, read whole again, and what it tells is of these bytes alone.
  ReadResult again = ReadOnce(path, true);
  if (again.outcome == ReadResult::Outcome::kAccepted) again.bytes = std::string();
  return again;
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
