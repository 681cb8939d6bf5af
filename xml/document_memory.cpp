// The document memory: chunks cut in order, free lists per size class, large blocks apart.
#include "xml/document_memory.h"

#include <algorithm>
#include <new>

namespace Orlo {
namespace {

#if defined(KAVIX_XML_NO_POOL)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

// The smallest first chunk: a fresh document's few elements fit.
constexpr std::size_t kSmallestChunkBytes = 1024;

constexpr std::size_t roundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

}  // namespace

// A chunk starts with its link; its room follows.
struct DocumentMemory::Chunk {
  Chunk* next;
  std::size_t bytes;
};

// A large block starts with its links, padded to its alignment; the caller's bytes follow.
struct DocumentMemory::LargeBlock {
  LargeBlock* previous;
  LargeBlock* next;
};

namespace {

constexpr std::size_t kChunkHeader = roundUp(sizeof(void*) * 2, alignof(std::max_align_t));

// Large blocks come from ::operator new, aligned for any fundamental type; so is the room
// after their header.
constexpr std::size_t kLargeHeader = roundUp(sizeof(void*) * 2, alignof(std::max_align_t));

}  // namespace

DocumentMemory::DocumentMemory(std::size_t expectedBytes) noexcept
    : firstChunkBytes_(
          roundUp(std::min(kChunkBytes, std::max(kSmallestChunkBytes, expectedBytes)), 1024)),
      pooled_(kPooled) {}

DocumentMemory::~DocumentMemory() {
  ::operator delete(static_cast<void*>(renderBuffer_));
  while (chunks_ != nullptr) {
    Chunk* chunk = chunks_;
    chunks_ = chunk->next;
    ::operator delete(static_cast<void*>(chunk));
  }
  while (large_ != nullptr) {
    LargeBlock* block = large_;
    large_ = block->next;
    ::operator delete(static_cast<void*>(block));
  }
}

char* DocumentMemory::renderBuffer() {
  if (renderBuffer_ == nullptr) {
    renderBuffer_ = static_cast<char*>(::operator new(kRenderBufferBytes));
    heldBytes_ += kRenderBufferBytes;
    ++heldBlocks_;
  }
  return renderBuffer_;
}

bool DocumentMemory::pooled() noexcept {
  return kPooled;
}

DocumentMemory* DocumentMemory::of(std::pmr::memory_resource* memory) noexcept {
  return dynamic_cast<DocumentMemory*>(memory);
}

void* DocumentMemory::do_allocate(std::size_t bytes, std::size_t alignment) {
  if (alignment > 8) return allocateLarge(bytes, alignment);
  return take(bytes);
}

void* DocumentMemory::cut(std::size_t bytes) {
  // What is left of the current chunk stays unused: it is smaller than the request. Each
  // chunk is twice the one before, up to kChunkBytes, so that a small document whose first
  // chunk was a little short does not take a whole large one.
  const std::size_t chunkBytes =
      std::max(chunks_ == nullptr ? firstChunkBytes_ : std::min(kChunkBytes, 2 * chunks_->bytes),
               roundUp(kChunkHeader + bytes, 1024));
  void* raw = ::operator new(chunkBytes);
  Chunk* chunk = static_cast<Chunk*>(raw);
  chunk->next = chunks_;
  chunk->bytes = chunkBytes;
  chunks_ = chunk;
  heldBytes_ += chunkBytes;
  ++heldBlocks_;
  next_ = static_cast<char*>(raw) + kChunkHeader;
  end_ = static_cast<char*>(raw) + chunkBytes;
  void* block = next_;
  next_ += bytes;
  usedBytes_ += bytes;
  return block;
}

void DocumentMemory::do_deallocate(void* block, std::size_t bytes, std::size_t alignment) {
  if (!pooled_ || bytes > kLargestSmallBlock || alignment > 8) {
    deallocateLarge(block, bytes);
    return;
  }
  const std::size_t sizeClass = classOf(bytes);
  FreeBlock* freed = static_cast<FreeBlock*>(block);
  freed->next = free_[sizeClass];
  free_[sizeClass] = freed;
  usedBytes_ -= classBytes(sizeClass);
}

void* DocumentMemory::allocateLarge(std::size_t bytes, std::size_t alignment) {
  // No tree asks for more than a fundamental alignment.
  if (alignment > alignof(std::max_align_t)) throw std::bad_alloc();
  const std::size_t header = kLargeHeader;
  const std::size_t total = header + bytes;
  void* raw = ::operator new(total);
  LargeBlock* block = static_cast<LargeBlock*>(raw);
  block->previous = nullptr;
  block->next = large_;
  if (large_ != nullptr) large_->previous = block;
  large_ = block;
  heldBytes_ += total;
  ++heldBlocks_;
  usedBytes_ += roundUp(bytes, 8);
  return static_cast<char*>(raw) + header;
}

void DocumentMemory::deallocateLarge(void* bytesStart, std::size_t bytes) noexcept {
  const std::size_t header = kLargeHeader;
  LargeBlock* block = reinterpret_cast<LargeBlock*>(static_cast<char*>(bytesStart) - header);
  if (block->previous != nullptr) {
    block->previous->next = block->next;
  } else {
    large_ = block->next;
  }
  if (block->next != nullptr) block->next->previous = block->previous;
  heldBytes_ -= header + bytes;
  --heldBlocks_;
  usedBytes_ -= roundUp(bytes, 8);
  ::operator delete(static_cast<void*>(block));
}

bool DocumentMemory::do_is_equal(const std::pmr::memory_resource& other) const noexcept {
  return this == &other;
}

}  // namespace Orlo
