// The byte string of the element tree: a view of bytes that the tree's memory owns, as
// (pointer, length). The string itself frees nothing: the element or record that holds it
// decides where its bytes live (see xml/xml_element.h) and gives them back. The top bit of
// its 32-bit size says that the bytes are a block of the holder's resource (its bytes and a
// NUL), to be given back; only the helpers of xml/stored_string.h read or set it.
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
  ByteString() noexcept { view(kEmpty, 0, false); }
  // Copying would make two owners of one block: the tree's strings are never copied.
  ByteString(const ByteString&) = delete;
  ByteString& operator=(const ByteString&) = delete;

  // Longest string: 31 bits of size, the 32nd being the stored bit.
  static constexpr std::size_t kMaxSize = INT32_MAX;

  const char* data() const noexcept {
    const char* bytes;
    std::memcpy(&bytes, pointer_, sizeof bytes);
    return bytes;
  }
  // data(), for a value or a text (or any string its owner stored): NUL-terminated.
  const char* c_str() const noexcept { return data(); }
  std::size_t size() const noexcept { return size_ & kSizeBits; }
  std::size_t length() const noexcept { return size(); }
  bool empty() const noexcept { return size() == 0; }
  const char* begin() const noexcept { return data(); }
  const char* end() const noexcept { return data() + size(); }
  char operator[](std::size_t at) const noexcept { return data()[at]; }
  operator std::string_view() const noexcept { return std::string_view(data(), size()); }

 private:
  friend class StringHolder;  // xml/stored_string.h

  static constexpr char kEmpty[1] = {'\0'};
  static constexpr std::uint32_t kStoredBit = std::uint32_t{1} << 31;
  static constexpr std::uint32_t kSizeBits = kStoredBit - 1;

  // Views the `size` bytes at `bytes` (at most kMaxSize), which the holder keeps alive,
  // `stored` saying whether they are a block of its resource; what was viewed before is left
  // as it is.
  void view(const char* bytes, std::size_t size, bool stored) noexcept {
    std::memcpy(pointer_, &bytes, sizeof bytes);
    size_ = static_cast<std::uint32_t>(size) | (stored ? kStoredBit : 0);
  }
  bool stored() const noexcept { return (size_ & kStoredBit) != 0; }

  // The pointer as bytes, so that the string takes 12 bytes at an alignment of 4.
  unsigned char pointer_[sizeof(const char*)];
  std::uint32_t size_;  // the size, and kStoredBit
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
