// How an element or record stores a string in its resource: one block of the string's bytes
// and a NUL, remembered by a bit of the holder's `stored_`, so that it is given back when the
// string is set again or its holder is destroyed. A string whose bit is clear views bytes
// that the document memory holds for the whole tree.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <stdexcept>
#include <string_view>

#include "xml/byte_string.h"

namespace Orlo {

// Bits of an element's or record's `stored_`.
enum StoredString : std::uint32_t {
  kStoredPrefix = 1,
  kStoredName = 2,
  kStoredContent = 4,  // an element's text, a record's value
};

// Gives back the block `text` stored, if `bit` says it has one, and leaves it empty.
inline void releaseString(ByteString& text, std::uint32_t bit, std::uint32_t& stored,
                          std::pmr::memory_resource* memory) noexcept {
  if ((stored & bit) != 0) {
    memory->deallocate(const_cast<char*>(text.data()), text.size() + 1, 1);
    stored &= ~bit;
  }
  text.view("", 0);
}

// Makes `text` view `size` bytes at `bytes` that the tree's memory holds, giving back a block
// it stored.
inline void viewString(ByteString& text, std::uint32_t bit, std::uint32_t& stored,
                       std::pmr::memory_resource* memory, const char* bytes,
                       std::size_t size) noexcept {
  if ((stored & bit) != 0) releaseString(text, bit, stored, memory);
  text.view(bytes, size);
}

// Stores a copy of `bytes` with a NUL after them as `text`, then gives back the block it
// stored before. The empty string takes no block. Throws std::bad_alloc, or std::length_error
// beyond ByteString::kMaxSize, with `text` unchanged.
inline void storeString(ByteString& text, std::uint32_t bit, std::uint32_t& stored,
                        std::pmr::memory_resource* memory, std::string_view bytes) {
  if (bytes.empty()) {
    releaseString(text, bit, stored, memory);
    return;
  }
  if (bytes.size() > ByteString::kMaxSize) throw std::length_error("string of 4 GiB or more");
  char* block = static_cast<char*>(memory->allocate(bytes.size() + 1, 1));
  std::memcpy(block, bytes.data(), bytes.size());
  block[bytes.size()] = '\0';
  releaseString(text, bit, stored, memory);
  text.view(block, bytes.size());
  stored |= bit;
}

}  // namespace Orlo
