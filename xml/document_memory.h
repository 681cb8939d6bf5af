// The memory of one document's tree: every element, attribute record, list entry and string
// of the tree comes from it, and it is given back whole when the tree's root is destroyed.
//
// Small blocks are cut in order from chunks of kChunkBytes (the first ones may be smaller:
// the first is sized from what the document is expected to need, each next one is twice the
// one before); a freed block goes on a free list of
// its size class and is handed out again before any new room is cut, so that a document
// whose elements are replaced again and again (a store replaces one element or record by one
// of the same shape) takes no new memory. Blocks above kLargestSmallBlock are heap blocks of
// their own, freed as soon as they are given back.
//
// What it holds is bounded: for every size class, at most the most blocks of that class that
// were in use at once, plus the unused end of each chunk (less than kLargestSmallBlock), plus
// the large blocks in use. Destroying the memory frees every chunk and large block at once,
// without a look at what they hold.
//
// Blocks are aligned to 8 bytes, large blocks to any fundamental alignment; a request for more
// fails with std::bad_alloc. Used by one thread at a time, like the tree; nothing here takes a
// lock. Built with KAVIX_XML_NO_POOL every block is a heap block of its own, so that the sanitizers
// see each use after free; what it holds is then exactly the blocks in use.
#pragma once

#include <cstddef>
#include <memory_resource>

namespace Orlo {

class DocumentMemory final : public std::pmr::memory_resource {
 public:
  // Chunks after the first: large enough that a big document needs few heap blocks (about
  // one per 500 endpoints of a runtime file), small enough to stay in the heap proper.
  static constexpr std::size_t kChunkBytes = 64 * 1024;
  // Requests up to this size come from the chunks; larger ones are heap blocks of their own.
  static constexpr std::size_t kLargestSmallBlock = 4096;

  // Memory whose first chunk holds about `expectedBytes` (at least 1 KiB, at most
  // kChunkBytes). Takes no heap memory until the first request.
  explicit DocumentMemory(std::size_t expectedBytes = 0) noexcept;
  // Frees every chunk and large block.
  ~DocumentMemory() override;

  DocumentMemory(const DocumentMemory&) = delete;
  DocumentMemory& operator=(const DocumentMemory&) = delete;

  // Whether blocks come from chunks and free lists: false in builds with KAVIX_XML_NO_POOL,
  // where what the memory holds is exactly the blocks in use.
  static bool pooled() noexcept;

  // `memory` as a document memory, or null when it is another resource.
  static DocumentMemory* of(std::pmr::memory_resource* memory) noexcept;

  // The root element whose destruction destroys this memory (see XmlElement), or null.
  const void* owner() const noexcept { return owner_; }
  void setOwner(const void* owner) noexcept { owner_ = owner; }

  // Bytes requested of the heap and not yet given back: chunks and large blocks.
  std::size_t heldBytes() const noexcept { return heldBytes_; }
  // Heap blocks held: chunks and large blocks.
  std::size_t heldBlocks() const noexcept { return heldBlocks_; }
  // The buffer of kRenderBufferBytes through which the document is rendered for a save,
  // taken at the first call and kept (and counted in heldBytes) until the memory is freed,
  // so that a save touches no fresh memory for its text. Throws std::bad_alloc.
  static constexpr std::size_t kRenderBufferBytes = 64 * 1024;
  char* renderBuffer();

  // Bytes of the blocks handed out and not given back (as requested, rounded to 8).
  std::size_t usedBytes() const noexcept { return usedBytes_; }

  // allocate(bytes, 8) without the virtual call, for the parser's elements and records.
  void* take(std::size_t bytes) {
    if (!pooled_ || bytes > kLargestSmallBlock) return allocateLarge(bytes, 8);
    const std::size_t sizeClass = classOf(bytes);
    if (FreeBlock* reused = free_[sizeClass]) {
      free_[sizeClass] = reused->next;
      usedBytes_ += classBytes(sizeClass);
      return reused;
    }
    const std::size_t rounded = classBytes(sizeClass);
    if (static_cast<std::size_t>(end_ - next_) < rounded) return cut(rounded);
    void* block = next_;
    next_ += rounded;
    usedBytes_ += rounded;
    return block;
  }

 private:
  struct Chunk;
  struct LargeBlock;
  struct FreeBlock {
    FreeBlock* next;
  };

  // Size classes: every multiple of 8 up to 512 bytes, every multiple of 64 up to
  // kLargestSmallBlock.
  static constexpr std::size_t kFineClassLimit = 512;
  static constexpr std::size_t kClassCount =
      kFineClassLimit / 8 + (kLargestSmallBlock - kFineClassLimit) / 64 + 1;

  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override;

  // The class of a small request (of at least 1 byte: a request of 0 is one of 1) and the
  // bytes its blocks have.
  static std::size_t classOf(std::size_t bytes) noexcept {
    if (bytes <= kFineClassLimit) return bytes == 0 ? 1 : (bytes + 7) / 8;
    return kFineClassLimit / 8 + (bytes - kFineClassLimit + 63) / 64;
  }
  static std::size_t classBytes(std::size_t sizeClass) noexcept {
    if (sizeClass <= kFineClassLimit / 8) return sizeClass * 8;
    return kFineClassLimit + (sizeClass - kFineClassLimit / 8) * 64;
  }
  void* cut(std::size_t bytes);
  void* allocateLarge(std::size_t bytes, std::size_t alignment);
  void deallocateLarge(void* block, std::size_t bytes) noexcept;

  char* next_ = nullptr;  // the unused room of the newest chunk
  char* end_ = nullptr;
  Chunk* chunks_ = nullptr;
  LargeBlock* large_ = nullptr;
  char* renderBuffer_ = nullptr;
  std::size_t firstChunkBytes_;
  std::size_t heldBytes_ = 0;
  std::size_t heldBlocks_ = 0;
  std::size_t usedBytes_ = 0;
  const void* owner_ = nullptr;
  bool pooled_;  // false: every block is a large block (sanitizer builds)
  FreeBlock* free_[kClassCount] = {};
};

}  // namespace Orlo
