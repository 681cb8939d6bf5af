// An import's settings document, read within the runtime file's size limit and checked
// against its shape event by event (import_document.h).
#include "tools/import_document.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <istream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tools/setting_table.h"
#include "xml/string_util.h"

namespace Tool {
namespace {

// Bytes read per call, straight into the document's own storage.
constexpr std::size_t kChunkBytes = std::size_t{1} << 16;

// Reads `in` to its end, or until it has given more than kMaxImportBytes.
ImportInput ReadBounded(std::istream& in, std::string& bytes) {
  bytes.clear();
  std::size_t length = 0;
  for (;;) {
    bytes.resize(length + kChunkBytes);
    in.read(&bytes[length], static_cast<std::streamsize>(kChunkBytes));
    const std::streamsize got = in.gcount();
    length += got > 0 ? static_cast<std::size_t>(got) : 0;
    if (length > kMaxImportBytes) {
      std::string().swap(bytes);
      return ImportInput::kTooLarge;
    }
    if (got <= 0 || !in) break;
  }
  bytes.resize(length);
  return ImportInput::kRead;
}

// Standard input's descriptor or handle, as the file system seam takes it.
Platform::FileHandle StandardInputHandle() {
#ifdef _WIN32
  return static_cast<Platform::FileHandle>(_get_osfhandle(_fileno(stdin)));
#else
  return STDIN_FILENO;
#endif
}

// A regular file that is refused before a byte of it is read.
bool TooLarge(const Platform::FileInfo& info) {
  return info.type == Platform::FileType::kRegular && info.size > kMaxImportBytes;
}

// What a place in the document may hold: the shape of `show --json`, one value at a time.
enum class Shape {
  kNone,            // nothing: a member's name comes first
  kSettings,        // the document: an object of the members below
  kEnabled,         // true, false, null or a 32-bit number
  kOptionalText,    // a text or null
  kText,            // a string, or {"hex": DIGITS} for bytes that are not UTF-8
  kHexDigits,       // the string of a {"hex": ...} text
  kProfiles,        // a list of profiles
  kProfile,         // {"type": TEXT, "values": [VALUE...] | null}
  kOptionalValues,  // a profile's list of values, or null (a merge removes the type)
  kValue,           // {"element": TEXT, "attribute": TEXT, "value": TEXT | null}
  kPeripherals,     // a list of endpoints
  kPeripheral,      // {"guid": TEXT, "tuning_file": TEXT | null}
  kHex,             // the object of a {"hex": ...} text
};

// A member that an object of a shape holds, and the shape of its value.
struct Member {
  const char* name;
  Shape shape;
};

constexpr Member kProfileMembers[] = {{"type", Shape::kText}, {"values", Shape::kOptionalValues}};
constexpr Member kValueMembers[] = {
    {"element", Shape::kText}, {"attribute", Shape::kText}, {"value", Shape::kOptionalText}};
constexpr Member kPeripheralMembers[] = {{"guid", Shape::kText},
                                         {"tuning_file", Shape::kOptionalText}};
constexpr Member kHexMembers[] = {{"hex", Shape::kHexDigits}};

// An object or list being read: its node in the document being built, and for an object
// the member being read and the members seen so far (one bit each, in table order).
struct Frame {
  Shape shape;
  Json* node;
  std::string key;
  unsigned seen = 0;
};

// Builds the document from the parser's events, refusing the first one that the shape does
// not hold (the handler returns false and the parser stops there).
class ShapedDocument {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit ShapedDocument(Json& root) : root_(root) {}

  const std::string& error() const { return error_; }

  bool null() {
    if (expected_ != Shape::kEnabled && expected_ != Shape::kOptionalText &&
        expected_ != Shape::kOptionalValues) {
      return Refuse();
    }
    return Place(Json(nullptr));
  }
  bool boolean(bool value) { return expected_ == Shape::kEnabled ? Place(Json(value)) : Refuse(); }
  bool number_integer(number_integer_t value) {
    if (expected_ != Shape::kEnabled || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
      return Refuse();
    }
    return Place(Json(value));
  }
  bool number_unsigned(number_unsigned_t value) {
    if (expected_ != Shape::kEnabled ||
        value > static_cast<number_unsigned_t>(std::numeric_limits<std::int32_t>::max())) {
      return Refuse();
    }
    return Place(Json(static_cast<number_integer_t>(value)));
  }
  bool number_float(number_float_t, const string_t&) { return Refuse(); }
  bool string(string_t& value) {
    if (expected_ != Shape::kText && expected_ != Shape::kOptionalText &&
        expected_ != Shape::kHexDigits) {
      return Refuse();
    }
    return Place(Json(std::move(value)));
  }
  bool binary(binary_t&) { return Refuse(); }

  bool start_object(std::size_t) {
    Shape shape = Shape::kNone;
    switch (expected_) {
      case Shape::kSettings:
      case Shape::kProfile:
      case Shape::kValue:
      case Shape::kPeripheral:
        shape = expected_;
        break;
      case Shape::kText:
      case Shape::kOptionalText:
        shape = Shape::kHex;
        break;
      default:
        return Refuse();
    }
    return Open(shape, Json::object());
  }
  bool key(string_t& name) {
    Frame& frame = frames_.back();
    expected_ = Shape::kNone;
    if (frame.shape == Shape::kSettings) {
      expected_ = SettingsMemberShape(name);
    } else {
      const std::vector<Member> members = MembersOf(frame.shape);
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (name != members[i].name) continue;
        expected_ = members[i].shape;
        frame.seen |= 1u << i;
      }
    }
    frame.key = std::move(name);
    if (expected_ == Shape::kNone) {
      error_ =
          (frame.shape == Shape::kSettings ? std::string() : WhatIs(frame.shape) + " has the ") +
          "unknown member \"" + frame.key + "\"";
      return false;
    }
    return true;
  }
  bool end_object() {
    const Frame& frame = frames_.back();
    const std::vector<Member> members = MembersOf(frame.shape);
    for (std::size_t i = 0; i < members.size(); ++i) {
      if ((frame.seen & (1u << i)) == 0) {
        error_ = MissingText(frame.shape, members[i]);
        return false;
      }
    }
    return Close();
  }

  bool start_array(std::size_t) {
    Shape shape = Shape::kNone;
    switch (expected_) {
      case Shape::kProfiles:
        shape = Shape::kProfile;
        break;
      case Shape::kOptionalValues:
        shape = Shape::kValue;
        break;
      case Shape::kPeripherals:
        shape = Shape::kPeripheral;
        break;
      default:
        return Refuse();
    }
    // A list's frame names the shape of its entries.
    return Open(shape, Json::array(), true);
  }
  bool end_array() { return Close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    error_ = std::string("not JSON (") + error.what() + ")";
    return false;
  }

 private:
  static Shape SettingsMemberShape(const std::string& name) {
    if (name == kEnabledKey) return Shape::kEnabled;
    for (const TextSettingRow& row : kTextSettingRows) {
      if (name == row.key) return Shape::kOptionalText;
    }
    if (name == "profiles") return Shape::kProfiles;
    if (name == "peripherals") return Shape::kPeripherals;
    return Shape::kNone;
  }

  static std::vector<Member> MembersOf(Shape shape) {
    switch (shape) {
      case Shape::kProfile:
        return {std::begin(kProfileMembers), std::end(kProfileMembers)};
      case Shape::kValue:
        return {std::begin(kValueMembers), std::end(kValueMembers)};
      case Shape::kPeripheral:
        return {std::begin(kPeripheralMembers), std::end(kPeripheralMembers)};
      case Shape::kHex:
        return {std::begin(kHexMembers), std::end(kHexMembers)};
      default:
        return {};
    }
  }

  static std::string WhatIs(Shape shape) {
    switch (shape) {
      case Shape::kProfile:
        return "a profile";
      case Shape::kValue:
        return "a profile value";
      case Shape::kPeripheral:
        return "a peripheral";
      case Shape::kHex:
        return "a {\"hex\": ...} text";
      default:
        return "the settings";
    }
  }

  static std::string MissingText(Shape shape, const Member& member) {
    if (shape == Shape::kHex) return "a {\"hex\": ...} text has no \"hex\"";
    return WhatIs(shape) + " has no \"" + member.name + "\"";
  }

  // The reason for a value that the place `expected_` does not hold.
  bool Refuse() {
    const std::string key = frames_.empty() ? std::string() : frames_.back().key;
    const bool inList = !frames_.empty() && frames_.back().node->is_array();
    switch (expected_) {
      case Shape::kSettings:
        error_ = "the settings are not a JSON object";
        break;
      case Shape::kEnabled:
        error_ = "\"enabled\" is neither true, false, null nor a 32-bit number";
        break;
      case Shape::kOptionalText:
        error_ = "\"" + key + "\" is neither a text nor null";
        break;
      case Shape::kText:
        error_ = "\"" + key + "\" is not a text";
        break;
      case Shape::kHexDigits:
        error_ = "\"hex\" is not a string of hexadecimal digits";
        break;
      case Shape::kProfiles:
      case Shape::kPeripherals:
        error_ = "\"" + key + "\" is not a list";
        break;
      case Shape::kOptionalValues:
        error_ = "a profile's \"values\" is neither a list nor null";
        break;
      default:
        error_ = inList ? WhatIs(expected_) + " is not an object" : "a value of another shape";
        break;
    }
    return false;
  }

  // Puts a finished value in its place: the root, the member being read, or a list's end.
  bool Place(Json value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Frame& frame = frames_.back();
    if (frame.node->is_array()) {
      frame.node->push_back(std::move(value));
    } else {
      (*frame.node)[frame.key] = std::move(value);
      expected_ = Shape::kNone;
    }
    return true;
  }

  // Begins an object (of `shape`) or a list (whose entries are of `shape`) in its place.
  bool Open(Shape shape, Json empty, bool list = false) {
    Json* node = nullptr;
    if (frames_.empty()) {
      root_ = std::move(empty);
      node = &root_;
    } else {
      Frame& parent = frames_.back();
      if (parent.node->is_array()) {
        parent.node->push_back(std::move(empty));
        node = &parent.node->back();
      } else {
        node = &((*parent.node)[parent.key] = std::move(empty));
      }
    }
    frames_.push_back(Frame{shape, node, std::string()});
    expected_ = list ? shape : Shape::kNone;
    return true;
  }

  bool Close() {
    frames_.pop_back();
    if (frames_.empty()) return true;
    const Frame& parent = frames_.back();
    expected_ = parent.node->is_array() ? parent.shape : Shape::kNone;
    return true;
  }

  Json& root_;
  std::vector<Frame> frames_;
  Shape expected_ = Shape::kSettings;
  std::string error_;
};

}  // namespace

ImportInput ReadImportInput(const std::string& path, std::istream& in, std::string& bytes) {
  if (path.empty()) {
    if (TooLarge(Platform::fileSystem().info(StandardInputHandle()))) {
      return ImportInput::kTooLarge;
    }
    return ReadBounded(in, bytes);
  }
  if (TooLarge(Platform::fileSystem().info(path, true))) return ImportInput::kTooLarge;
  Orlo::FileInputStream file(path);
  if (!file.is_open()) return ImportInput::kUnopenable;
  return ReadBounded(file, bytes);
}

bool ReadImportDocument(const std::string& bytes, Json& json, std::string& error) {
  Json read;
  ShapedDocument document(read);
  if (!Json::sax_parse(bytes, &document)) {
    error = document.error().empty() ? "not JSON" : document.error();
    return false;
  }
  json = std::move(read);
  return true;
}

}  // namespace Tool
