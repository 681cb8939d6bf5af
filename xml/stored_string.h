// How an element or record stores a string in its resource: one block of the string's bytes
// and a NUL, marked by the string's stored bit (xml/byte_string.h), so that it is given back
// when the string is set again or its holder is destroyed. A string whose bit is clear views
// bytes that the document memory holds for the whole tree. Only the element tree's own code
// includes this header.
#pragma once

#include <cstring>
#include <memory_resource>
#include <stdexcept>
#include <string_view>

#include "xml/byte_string.h"

namespace Orlo {

// What only the holder of a string sets: the bytes it views, and whether they are a block of
// the holder's resource.
class StringHolder {
 public:
  static bool stored(const ByteString& text) noexcept { return text.stored(); }
  static void view(ByteString& text, const char* bytes, std::size_t size, bool stored) noexcept {
    text.view(bytes, size, stored);
  }
};

// Gives back the block `text` stored, if it is one, and leaves it empty.
inline void releaseString(ByteString& text, std::pmr::memory_resource* memory) noexcept {
  if (StringHolder::stored(text)) {
    memory->deallocate(const_cast<char*>(text.data()), text.size() + 1, 1);
  }
  StringHolder::view(text, "", 0, false);
}

// Makes `text` view `size` bytes (at most ByteString::kMaxSize) at `bytes` that the tree's
// memory holds, giving back a block it stored.
inline void viewString(ByteString& text, std::pmr::memory_resource* memory, const char* bytes,
                       std::size_t size) noexcept {
  if (StringHolder::stored(text)) releaseString(text, memory);
  StringHolder::view(text, bytes, size, false);
}

// Stores a copy of `bytes` with a NUL after them as `text`, then gives back the block it
// stored before. The empty string takes no block. Throws std::bad_alloc, or std::length_error
// beyond ByteString::kMaxSize, with `text` unchanged.
inline void storeString(ByteString& text, std::pmr::memory_resource* memory,
                        std::string_view bytes) {
  if (bytes.empty()) {
    releaseString(text, memory);
    return;
  }
  if (bytes.size() > ByteString::kMaxSize) throw std::length_error("string of 2 GiB or more");
  char* block = static_cast<char*>(memory->allocate(bytes.size() + 1, 1));
  std::memcpy(block, bytes.data(), bytes.size());
  block[bytes.size()] = '\0';
  releaseString(text, memory);
  StringHolder::view(text, block, bytes.size(), true);
}

}  // namespace Orlo
