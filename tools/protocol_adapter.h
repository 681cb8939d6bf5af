// The tool's one door to the runtime file's protocol: reading a version of the file with the
// library's own reading step and naming why it could not be read, saving bytes with the
// library's own durable save, and finding the files the protocol leaves beside the runtime
// file. Everything here only reads, except SaveRuntimeBytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xml/xml_element.h"

namespace Tool {

// Why a runtime file could not be read; kNone when it was.
enum class ReadFailure {
  kNone,
  kMissing,         // no file at the path
  kNotRegularFile,  // a folder, a device, a pipe
  kNotReadable,     // there, but it cannot be opened for reading
  kTooLarge,        // over the size limit of the reading step
  kNotParseable,    // not XML the parser can read
  kOtherRoot,       // XML whose root is no runtime document
  kOutOfMemory,     // nothing is known about the file
};

// A few words for a one-line message, such as "not parseable".
const char* DescribeReadFailure(ReadFailure failure);

struct RuntimeRead {
  ReadFailure failure = ReadFailure::kMissing;
  std::unique_ptr<Orlo::XmlElement> root;  // the document, when failure is kNone
};

// Reads the runtime file at `path` with the library's reading step. Changes nothing.
RuntimeRead ReadRuntime(const std::string& path);
// ReadRuntime, also keeping the bytes the document was read from in `bytes`.
RuntimeRead ReadRuntimeKeepingBytes(const std::string& path, std::string& bytes);

// Makes `bytes` the whole runtime file at `path` in one durable save, by the library's own
// save code; whether the new content landed. Any other file is saved the same way.
bool SaveRuntimeBytes(const std::string& path, const std::string& bytes);

// What stands at `path` as far as saves are concerned.
enum class LinkState {
  kNone,         // no link: saves replace `path` itself
  kFollowed,     // a link the library follows: saves replace the file at its end
  kNotFollowed,  // a link the library never follows (another user's, in a sticky shared
                 // folder; a loop): nothing is saved through it
};
// Where saves of `path` go, by the library's own rule: `target` receives the file at the end
// of the followed links (whether or not it exists), or `path` itself.
LinkState SaveTarget(const std::string& path, std::string& target);
// Whether anything stands at `path`, following links.
bool FileExists(const std::string& path);
// Whether this process may write the existing file at `path`.
bool MayWrite(const std::string& path);

// A file that the protocol made beside the runtime file.
struct ProtocolFile {
  enum class Kind {
    kRejectedCopy,  // the bytes of a file that could not be read, kept when it was replaced
    kTemporary,     // a save's temporary file
  };
  Kind kind = Kind::kTemporary;
  std::string path;
  std::uint32_t pid = 0;  // the process that made a temporary file; 0 for a rejected copy
  // Whether the temporary was made on this machine in this process-id namespace; where not,
  // no one here can tell whether its maker runs, and it counts as a save in progress.
  bool sameNamespace = true;
  bool alive = false;  // whether that process still runs (or, made elsewhere, may)
};

// The rejected copy and the save temporaries beside the runtime file at `path`, of the file
// itself and of its rejected copy. Changes nothing.
std::vector<ProtocolFile> FindProtocolFiles(const std::string& path);

}  // namespace Tool
