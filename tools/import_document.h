// The reading of an import's settings document (the JSON of `show --json`, see
// tools/settings_json.h), bounded by its shape: the bytes are read only up to the runtime
// file's own size limit, and the JSON goes through nlohmann-json's SAX interface, each event
// checked against the shape as it comes. A value of another type, an unknown member or a
// member missing at the end of its object stops the reading at that token, so that nothing
// the shape does not hold is ever built: nesting never goes deeper than the shape's six
// levels, and a list holds only entries of its own kind.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "store/protocol/runtime_file_protocol.h"
#include "tools/settings_json.h"

namespace Tool {

// The largest settings document an import reads: the runtime file it becomes holds each
// text once with less markup, so no document it could hold is refused.
inline constexpr std::uint64_t kMaxImportBytes = Store::kMaxRuntimeFileBytes;

enum class ImportInput {
  kRead,        // `bytes` holds the whole document
  kUnopenable,  // the file cannot be opened for reading
  kTooLarge,    // larger than kMaxImportBytes: not read further
};

// Reads the document from the file at the UTF-8 path `path`, or from `in` (standard input)
// where `path` is empty, never past kMaxImportBytes + 1 bytes. A regular file larger than the
// limit is refused before any byte is read.
ImportInput ReadImportInput(const std::string& path, std::istream& in, std::string& bytes);

// Reads `bytes` as a settings document into `json`. False with a one-line reason in `error`:
// "not JSON (...)" for bytes that are no JSON, or what the shape finds first ("\"profiles\"
// is not a list", "unknown member \"x\"").
bool ReadImportDocument(const std::string& bytes, Json& json, std::string& error);

}  // namespace Tool
