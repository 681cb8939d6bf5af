// The document memory: chunks cut in order, free lists per size class, large blocks apart.
#include "xml/document_memory.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/large_memory.h"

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
  bool mapped;  // the end of the mapping, not a heap block
};

// A large block starts with its links, padded to its alignment; the caller's bytes follow.
struct DocumentMemory::LargeBlock {
  LargeBlock* previous;
  LargeBlock* next;
};

namespace {

constexpr std::size_t kChunkHeader =
    roundUp(sizeof(DocumentMemory::kChunkBytes) * 3, alignof(std::max_align_t));

// Large blocks come from ::operator new, aligned for any fundamental type; so is the room
// after their header.
constexpr std::size_t kLargeHeader = roundUp(sizeof(void*) * 2, alignof(std::max_align_t));

}  // namespace

DocumentMemory::DocumentMemory(std::size_t expectedBytes) noexcept
    : firstChunkBytes_(
          roundUp(std::min(kChunkBytes, std::max(kSmallestChunkBytes, expectedBytes)), 1024)),
      expectedBytes_(expectedBytes),
      pooled_(kPooled) {}

DocumentMemory::~DocumentMemory() {
  for (const std::pair<char*, std::size_t>& input : inputs_) {
    if (input.first != mapping_) delete[] input.first;
  }
  ::operator delete(static_cast<void*>(renderBuffer_));
  while (chunks_ != nullptr) {
    Chunk* chunk = chunks_;
    chunks_ = chunk->next;
    if (!chunk->mapped) ::operator delete(static_cast<void*>(chunk));
  }
  Platform::unmapMemory(mapping_, mappingBytes_);
  while (large_ != nullptr) {
    LargeBlock* block = large_;
    large_ = block->next;
    ::operator delete(static_cast<void*>(block));
  }
}

std::size_t DocumentMemory::renderBufferBytesFor(std::uint64_t renderedBytes) noexcept {
  const std::uint64_t wanted = renderedBytes / 16;
  if (wanted >= kLargestRenderBufferBytes) return kLargestRenderBufferBytes;
  return std::max(kRenderBufferBytes,
                  roundUp(static_cast<std::size_t>(wanted), kRenderBufferBytes));
}

char* DocumentMemory::renderBuffer(std::uint64_t renderedBytes, std::size_t& bytes) {
  const std::size_t wanted = renderBufferBytesFor(renderedBytes);
  if (renderBuffer_ == nullptr || renderBufferBytes_ < wanted) {
    char* const buffer = static_cast<char*>(::operator new(wanted));
    if (renderBuffer_ != nullptr) {
      ::operator delete(static_cast<void*>(renderBuffer_));
      heldBytes_ -= renderBufferBytes_;
      --heldBlocks_;
    }
    renderBuffer_ = buffer;
    renderBufferBytes_ = wanted;
    heldBytes_ += wanted;
    ++heldBlocks_;
  }
  bytes = renderBufferBytes_;
  return renderBuffer_;
}

char* DocumentMemory::newInput(std::size_t size) {
  if (char* mapped = mapInput(size + 1)) {
    mapped[size] = '\0';
    return mapped;
  }
  std::unique_ptr<char[]> bytes(new char[size + 1]);
  bytes[size] = '\0';
  char* const input = bytes.get();
  adoptInput(std::move(bytes), size + 1);
  return input;
}

void DocumentMemory::adoptInput(std::unique_ptr<char[]> bytes, std::size_t room) {
  inputs_.emplace_back(bytes.get(), room);
  bytes.release();
  heldBytes_ += room;
  ++heldBlocks_;
}

char* DocumentMemory::mapInput(std::size_t room) {
  const std::size_t page = Platform::hugePageBytes();
  if (!pooled_ || page == 0 || mapping_ != nullptr || !inputs_.empty() || chunks_ != nullptr) {
    return nullptr;
  }
  const std::size_t chunkStart = roundUp(room, 64);
  const std::size_t wanted = chunkStart + kChunkHeader + expectedBytes_;
  if (wanted < kMappedBytes || wanted > kLargestMappedBytes || wanted < room) return nullptr;
  // The records first, so that nothing can fail once the mapping is taken.
  inputs_.reserve(1);
  chunkRanges_.reserve(1);
  char* const base = static_cast<char*>(Platform::mapMemory(wanted));
  if (base == nullptr) return nullptr;
  mapping_ = base;
  mappingBytes_ = roundUp(wanted, page);
  inputs_.emplace_back(base, room);
  // The rest of the mapping is the first chunk, which the parse fills in order.
  Chunk* chunk = reinterpret_cast<Chunk*>(base + chunkStart);
  chunk->next = nullptr;
  chunk->bytes = mappingBytes_ - chunkStart;
  chunk->mapped = true;
  chunks_ = chunk;
  char* const raw = reinterpret_cast<char*>(chunk);
  chunkRanges_.emplace_back(raw, raw + chunk->bytes);
  next_ = raw + kChunkHeader;
  end_ = raw + chunk->bytes;
  heldBytes_ += mappingBytes_;
  ++heldBlocks_;
  return base;
}

void DocumentMemory::endBulk() noexcept {
  // The mapping was sized from an estimate: what the tree did not need is given back.
  if (mapping_ == nullptr || chunks_ == nullptr || !chunks_->mapped) return;
  const std::size_t used = static_cast<std::size_t>(next_ - mapping_);
  const std::size_t kept = Platform::trimMemory(mapping_, mappingBytes_, used);
  if (kept >= mappingBytes_) return;
  const std::size_t given = mappingBytes_ - kept;
  mappingBytes_ = kept;
  heldBytes_ -= given;
  chunks_->bytes -= given;
  end_ -= given;
  const char* const raw = reinterpret_cast<const char*>(chunks_);
  for (std::pair<const char*, const char*>& range : chunkRanges_) {
    if (range.first == raw) range.second = end_;
  }
}

bool DocumentMemory::holdsInput(const char* begin, const char* end) const noexcept {
  for (const std::pair<char*, std::size_t>& input : inputs_) {
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(input.first);
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(end);
    if (from >= first && from <= to && to <= first + input.second) return true;
  }
  return false;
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

DocumentMemory::Chunk* DocumentMemory::newChunk(std::size_t bytes) {
  // The range is recorded first, so that nothing can fail once the chunk is taken.
  chunkRanges_.reserve(chunkRanges_.size() + 1);
  void* raw = ::operator new(bytes);
  Chunk* chunk = static_cast<Chunk*>(raw);
  chunk->next = chunks_;
  chunk->bytes = bytes;
  chunk->mapped = false;
  chunks_ = chunk;
  heldBytes_ += bytes;
  ++heldBlocks_;
  const char* start = static_cast<const char*>(raw);
  const std::pair<const char*, const char*> range(start, start + bytes);
  chunkRanges_.insert(std::upper_bound(chunkRanges_.begin(), chunkRanges_.end(), range), range);
  return chunk;
}

void* DocumentMemory::cut(std::size_t bytes) {
  // What is left of the current chunk stays unused: it is smaller than the request. Each
  // chunk is twice the one before, up to kChunkBytes, so that a small document whose first
  // chunk was a little short does not take a whole large one.
  const bool first = chunks_ == nullptr;
  const std::size_t chunkBytes =
      std::max(first ? firstChunkBytes_ : std::min(kChunkBytes, 2 * chunks_->bytes),
               roundUp(kChunkHeader + bytes, 1024));
  Chunk* chunk = newChunk(chunkBytes);
  char* raw = reinterpret_cast<char*>(chunk);
  next_ = raw + kChunkHeader;
  end_ = raw + chunk->bytes;
  void* block = next_;
  next_ += bytes;
  usedBytes_ += bytes;
  return block;
}

bool DocumentMemory::inChunk(const void* block) const noexcept {
  const char* at = static_cast<const char*>(block);
  auto after =
      std::upper_bound(chunkRanges_.begin(), chunkRanges_.end(), at,
                       [](const char* address, const std::pair<const char*, const char*>& range) {
                         return address < range.first;
                       });
  return after != chunkRanges_.begin() && at < std::prev(after)->second;
}

void* DocumentMemory::allocateOwn(std::size_t rounded) {
  void* block = allocateLarge(rounded, 8);
  ++ownSmallBlocks_;
  return block;
}

void DocumentMemory::do_deallocate(void* block, std::size_t bytes, std::size_t alignment) {
  if (!pooled_ || bytes > kLargestSmallBlock || alignment > 8) {
    deallocateLarge(block, bytes);
    return;
  }
  const std::size_t sizeClass = classOf(bytes);
  if (ownSmallBlocks_ > 0 && !inChunk(block)) {
    --ownSmallBlocks_;
    deallocateLarge(block, classBytes(sizeClass));
    return;
  }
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
