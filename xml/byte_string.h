// The byte string of the element tree: a view of bytes that the tree's memory owns, as
// (pointer, length). The string itself owns nothing and frees nothing: the element or record
// that holds it decides where its bytes live (see xml/xml_element.h) and gives them back.
// Values and texts are always followed by a NUL, so that their data() can be handed out as
// a C string; a name read in place is not.
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string_view>

namespace Orlo {

class ByteString {
 public:
  // The empty string: data() is "", NUL-terminated.
  ByteString() noexcept { view(kEmpty, 0); }
  // Copying would make two owners of one block: the tree's strings are never copied.
  ByteString(const ByteString&) = delete;
  ByteString& operator=(const ByteString&) = delete;

  // Longest string: sizes are 32-bit, like the parser's cursor.
  static constexpr std::size_t kMaxSize = UINT32_MAX;

  const char* data() const noexcept {
    const char* bytes;
    std::memcpy(&bytes, pointer_, sizeof bytes);
    return bytes;
  }
  // data(), for a value or a text (or any string its owner stored): NUL-terminated.
  const char* c_str() const noexcept { return data(); }
  std::size_t size() const noexcept { return size_; }
  std::size_t length() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const char* begin() const noexcept { return data(); }
  const char* end() const noexcept { return data() + size_; }
  char operator[](std::size_t at) const noexcept { return data()[at]; }
  operator std::string_view() const noexcept { return std::string_view(data(), size_); }

  // Views the `size` bytes at `bytes` (at most kMaxSize), which the owner keeps alive; what
  // was viewed before is left as it is. Only the element and record that hold the string call
  // this.
  void view(const char* bytes, std::size_t size) noexcept {
    std::memcpy(pointer_, &bytes, sizeof bytes);
    size_ = static_cast<std::uint32_t>(size);
  }

 private:
  static constexpr char kEmpty[1] = {'\0'};

  // The pointer as bytes, so that the string takes 12 bytes at an alignment of 4.
  unsigned char pointer_[sizeof(const char*)];
  std::uint32_t size_;
};

inline bool operator==(const ByteString& a, const ByteString& b) noexcept {
  return std::string_view(a) == std::string_view(b);
}
inline bool operator==(const ByteString& a, std::string_view b) noexcept {
  return std::string_view(a) == b;
}
inline bool operator==(std::string_view a, const ByteString& b) noexcept {
  return a == std::string_view(b);
}
inline bool operator!=(const ByteString& a, const ByteString& b) noexcept {
  return !(a == b);
}
inline bool operator!=(const ByteString& a, std::string_view b) noexcept {
  return !(a == b);
}
inline bool operator!=(std::string_view a, const ByteString& b) noexcept {
  return !(a == b);
}

inline std::ostream& operator<<(std::ostream& stream, const ByteString& text) {
  return stream << std::string_view(text);
}

}  // namespace Orlo
