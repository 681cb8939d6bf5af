// The memory of one document's tree: every element, attribute record and string of the tree
// comes from it, and it is given back whole when the tree's root is destroyed. It also holds
// the text the tree was read from in place (the input: parseText's copy, the read of the
// file), whose bytes the tree's parsed names, values and texts view.
//
// While a tree is built in bulk (a parse: see Bulk), small blocks are cut in order from
// chunks: the first is sized from what the document is expected to need, each next one is
// twice the one before up to kChunkBytes. A large document's first input and first chunk are
// one mapping in huge pages instead, where the system gives them (see newInput), so that
// its first parse in a process faults a page per 2 MiB rather than per 4 KiB. Outside a bulk
// build, a small request takes a freed block of its size class where there is one, and is
// otherwise a heap block of its own, as a block above kLargestSmallBlock always is; such a
// block is freed as soon as it is given back. A freed chunk block goes on the free list of
// its class.
//
// What it holds is bounded by what it holds live: the inputs (each the size of its text and
// one byte, the room of a file that grew while it was read at most half as much again), the
// chunks that bulk builds cut (never more than those builds' trees, plus the unused end of
// each chunk, less than kLargestSmallBlock; and of a mapping, what its input and the tree in
// its chunk leave of their last 4 KiB page once the parse has ended), every block taken since
// with its 16-byte header, and the render buffer (see renderBuffer). The smallest block, 8 bytes (a
// stored string of up to 7 bytes and its NUL), is held with three times its size; an element or
// record with its stored strings, what a store adds, is held with at most twice what it uses, its
// object being at least 48 bytes (a record of two 1-byte strings uses 64 bytes and is held with
// 112). No freed block is kept for a size class beyond the chunks: however many sizes a text walks
// through, stores that keep the document's shape (a store replaces one element or record by one of
// the same shape) hold at most the inputs plus twice the live blocks plus one chunk and the render
// buffer. Destroying the memory frees every input, chunk, block and mapping at once, without a look
// at what they hold.
//
// Blocks are aligned to 8 bytes, large blocks to any fundamental alignment; a request for more
// fails with std::bad_alloc. Used by one thread at a time, like the tree; nothing here takes a
// lock. Built with KAVIX_XML_NO_POOL every block is a heap block of its own, so that the
// sanitizers see each use after free; what it holds is then exactly the blocks in use, and
// it takes no mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <utility>
#include <vector>

namespace Orlo {

class DocumentMemory final : public std::pmr::memory_resource {
 public:
  // Chunks after the first: large enough that a big document needs few heap blocks (about
  // one per 500 endpoints of a runtime file), small enough to stay in the heap proper.
  static constexpr std::size_t kChunkBytes = 64 * 1024;
  // Requests up to this size come from the chunks; larger ones are heap blocks of their own.
  static constexpr std::size_t kLargestSmallBlock = 4096;
  // A first input that, with the tree expected, needs at least this much is one mapping of
  // the system's in huge pages with the first chunk (see newInput), where the system gives
  // them: below, a huge page's unused end would hold too much of the document's memory.
  static constexpr std::size_t kMappedBytes = std::size_t{4} << 20;
  // And at most this much: a larger document would ask for more huge pages than a system
  // tends to hold free, and each one the kernel must first make (by compacting memory, or
  // from a hypervisor that took freed memory back, page by page) costs more than its 4 KiB
  // pages' faults.
  static constexpr std::size_t kLargestMappedBytes = std::size_t{64} << 20;

  // Marks a bulk build (the parse of a tree) for its lifetime: new room is cut from chunks.
  // Takes no memory; a null memory marks nothing.
  class Bulk {
   public:
    explicit Bulk(DocumentMemory* memory) noexcept : memory_(memory) {
      if (memory_ != nullptr) ++memory_->bulkDepth_;
    }
    ~Bulk() {
      if (memory_ != nullptr && --memory_->bulkDepth_ == 0) memory_->endBulk();
    }
    Bulk(const Bulk&) = delete;
    Bulk& operator=(const Bulk&) = delete;

   private:
    DocumentMemory* memory_;
  };

  // Memory whose first chunk holds about `expectedBytes` (at least 1 KiB, at most
  // kChunkBytes; in a mapping, see newInput, all of it). Takes no memory until the first
  // request.
  explicit DocumentMemory(std::size_t expectedBytes = 0) noexcept;
  // Frees every input, chunk, large block and mapping.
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

  // Bytes taken of the heap and not yet given back: inputs, chunks, blocks of their own with
  // their headers, and the render buffer.
  std::size_t heldBytes() const noexcept { return heldBytes_; }
  // Pieces held: inputs, chunks, blocks of their own and the render buffer (the mapping, with
  // the input and chunk it holds, is one).
  std::size_t heldBlocks() const noexcept { return heldBlocks_; }
  // Bytes of the mapping that holds the first input and chunk (as trimmed), 0 without one;
  // counted in heldBytes.
  std::size_t mappedBytes() const noexcept { return mappingBytes_; }

  // A new input of `size` bytes, followed by a NUL, for the caller to fill and parse in place;
  // held (and counted) until the memory is freed. Throws std::bad_alloc. The first input of
  // a pooled memory that has taken nothing yet, when it and the tree expected need from
  // kMappedBytes to kLargestMappedBytes, is the start of one mapping in huge pages
  // (platform/large_memory.h) whose rest is the first chunk, so that the text and the tree
  // built from it fault few pages; when the outermost bulk build ends, what the tree left of
  // the mapping is given back (the rest of its last huge page, which the cut splits, when
  // the kernel needs the memory). Where no mapping is taken, it is a heap block as any.
  char* newInput(std::size_t size);
  // Holds `bytes` (a new[] array of `room` bytes) as an input, as newInput's. Throws
  // std::bad_alloc, the array then freed.
  void adoptInput(std::unique_ptr<char[]> bytes, std::size_t room);
  // Whether [begin, end] lies in one input: a parse of it may view and rewrite its bytes.
  bool holdsInput(const char* begin, const char* end) const noexcept;
  // The buffer through which the document is rendered for a save: for a rendering of
  // `renderedBytes`, renderBufferBytesFor(renderedBytes) bytes, taken at the first call and
  // kept (and counted in heldBytes) until the memory is freed, so that a save touches no
  // fresh memory for its text; taken again, larger, only when a save needs more than the
  // one kept. Stores its size in `bytes`. Throws std::bad_alloc.
  char* renderBuffer(std::uint64_t renderedBytes, std::size_t& bytes);
  // A sixteenth of the rendering, in steps of kRenderBufferBytes, from kRenderBufferBytes to
  // kLargestRenderBufferBytes: a file system takes a large file's bytes at less cost per
  // byte in larger writes, while a small document keeps a small buffer.
  static std::size_t renderBufferBytesFor(std::uint64_t renderedBytes) noexcept;
  static constexpr std::size_t kRenderBufferBytes = 64 * 1024;
  static constexpr std::size_t kLargestRenderBufferBytes = 1024 * 1024;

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
    if (bulkDepth_ == 0) return allocateOwn(rounded);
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
  // A new chunk of `bytes` from the heap, recorded as the newest.
  Chunk* newChunk(std::size_t bytes);
  void* allocateLarge(std::size_t bytes, std::size_t alignment);
  void deallocateLarge(void* block, std::size_t bytes) noexcept;
  // A small block of its own, outside a bulk build.
  void* allocateOwn(std::size_t rounded);
  // Whether `block` lies in a chunk.
  bool inChunk(const void* block) const noexcept;
  // The first input, of `room` bytes, and the first chunk after it as one mapping; null
  // where none is taken. Throws std::bad_alloc.
  char* mapInput(std::size_t room);
  // Gives back the mapping's unused end, when the newest chunk is the mapping's.
  void endBulk() noexcept;

  char* next_ = nullptr;  // the unused room of the newest chunk
  char* end_ = nullptr;
  Chunk* chunks_ = nullptr;
  LargeBlock* large_ = nullptr;
  char* renderBuffer_ = nullptr;
  std::size_t renderBufferBytes_ = 0;
  char* mapping_ = nullptr;  // the first input, then the first chunk
  std::size_t mappingBytes_ = 0;
  std::vector<std::pair<char*, std::size_t>> inputs_;             // each new[] array and its room
  std::vector<std::pair<const char*, const char*>> chunkRanges_;  // sorted by start
  std::size_t firstChunkBytes_;
  std::size_t expectedBytes_;
  std::size_t ownSmallBlocks_ = 0;  // small blocks of their own, held now
  int bulkDepth_ = 0;
  std::size_t heldBytes_ = 0;
  std::size_t heldBlocks_ = 0;
  std::size_t usedBytes_ = 0;
  const void* owner_ = nullptr;
  bool pooled_;  // false: every block is a large block (sanitizer builds)
  FreeBlock* free_[kClassCount] = {};
};

}  // namespace Orlo
