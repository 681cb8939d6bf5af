// Saving the runtime document: rendered whole in memory, then put in the file's place in one
// step, so that a crash, a power cut or a reader never meets a half-written runtime file.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "store/call_result.h"
#include "store/protocol/runtime_file_protocol.h"
#include "store/runtime_store.h"
#include "store/store_calls.h"
#include "xml/document_memory.h"
#include "xml/xml_writer.h"

namespace Store {

std::string RenderRuntimeFile(const Orlo::XmlElement& root, std::size_t expectedBytes) {
  // Every line feed, those inside names, values and texts included, is stored as CR LF on
  // every platform; reading turns each CR LF back into one line feed.
  std::string bytes;
  bytes.reserve(expectedBytes);
  bytes.append(kDeclaration);
  bytes.append("\r\n", 2);
  Orlo::writeCrLf(bytes, &root, 0);
  return bytes;
}

namespace {

// The runtime file's bytes rendered as the save writes them, block by block through the
// document memory's render buffer: a save never holds the whole text, and touches no fresh
// memory for it.
class RenderedDocument final : public SaveBytes::Source {
 public:
  // Measures the document and takes what its writing needs. Throws std::bad_alloc.
  explicit RenderedDocument(const Orlo::XmlElement& root)
      : rendering_(Head(), &root, 0), buffer_(BufferOf(root)) {}

  std::uint64_t size() const override { return rendering_.size(); }
  bool writeTo(Orlo::ByteSink& sink) const override {
    return rendering_.writeTo(sink, buffer_, bufferBytes_);
  }

 private:
  static std::string_view Head() {
    static const std::string head = std::string(kDeclaration) + "\r\n";
    return head;
  }
  // The runtime document always has a document memory; any other tree renders through a
  // buffer of its own.
  char* BufferOf(const Orlo::XmlElement& root) {
    if (Orlo::DocumentMemory* memory = Orlo::DocumentMemory::of(root.memory())) {
      return memory->renderBuffer(rendering_.size(), bufferBytes_);
    }
    bufferBytes_ = Orlo::DocumentMemory::renderBufferBytesFor(rendering_.size());
    own_.reset(new char[bufferBytes_]);
    return own_.get();
  }

  Orlo::CrLfRendering rendering_;
  std::unique_ptr<char[]> own_;
  std::size_t bufferBytes_ = 0;  // set by BufferOf, before buffer_
  char* buffer_;
};

// Renders and saves the document (under `lock` where one is held: see SaveOpenFile); the
// list of unsaved stores is emptied by a save that lands and takes the running store when it
// fails. Returns whether the save landed.
bool SaveAndKeepUnsaved(const MergeLock* lock = nullptr) {
  const Orlo::XmlElement* root = RuntimeRoot();
  if (root == nullptr) return false;
  // A file that cannot be written keeps its last content while the document in memory goes
  // on changing, and every later store tries again; the call's result says why.
  const RenderedDocument rendered(*root);
  const FileOutcome saved = SaveOpenFile(SaveBytes(rendered), lock);
  if (saved) {
    SetRuntimeFileSize(rendered.size());
    ForgetUnsaved();
  } else if (const StoreCall* running = CurrentStore()) {
    KeepUnsaved(*running);
  }
  SetResult(saved);
  return saved.saved();
}

}  // namespace

void SaveDocument() {
  if (ReplayingStores() || RuntimeRoot() == nullptr) return;
  if (Sharing() != KAVIX_SHARING_MERGE || OpenRuntimeFilePath().empty()) {
    SaveAndKeepUnsaved();
    return;
  }
  // The look, the reread and the save as one step against other merging processes.
  const MergeLock lock;
  // Only a store can be applied again to what is read; any other save saves what it has. A
  // save of what was read locates the file afresh; otherwise the lock's look at it stands.
  const bool reread = lock.changed() && CurrentStore() != nullptr;
  if (reread) Reread(KAVIX_RESULT_MERGED);
  if (SaveAndKeepUnsaved(reread ? nullptr : &lock) && !lock.held()) {
    SetResult(KAVIX_RESULT_UNLOCKED);
  }
}

bool WouldPassSizeLimit(std::initializer_list<const std::string*> addedTexts) {
  // Room for the new element or attribute's own markup (names the store writes, quotes,
  // indent, line end) besides its texts.
  constexpr std::uint64_t kMarkupBytes = 512;
  // The writer copies names and values as they are (a text that would need escaping is
  // refused before this) and renders each line feed as CR LF: a text costs its bytes plus
  // one per line feed.
  std::uint64_t rendered = 0;
  for (const std::string* text : addedTexts) {
    rendered +=
        text->size() + static_cast<std::uint64_t>(std::count(text->begin(), text->end(), '\n'));
  }
  return RuntimeFileSize() + rendered + kMarkupBytes > kMaxRuntimeFileBytes;
}

}  // namespace Store
