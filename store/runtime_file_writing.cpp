// Saving the runtime document: rendered whole in memory, then put in the file's place in one
// step, so that a crash, a power cut or a reader never meets a half-written runtime file.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "store/call_result.h"
#include "store/protocol/runtime_file_protocol.h"
#include "store/runtime_store.h"
#include "store/store_calls.h"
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

// Renders and saves the document; the list of unsaved stores is emptied by a save that lands
// and takes the running store when it fails. Returns whether the save landed.
bool SaveAndKeepUnsaved() {
  const Orlo::XmlElement* root = RuntimeRoot();
  if (root == nullptr) return false;
  // A file that cannot be written keeps its last content while the document in memory goes
  // on changing, and every later store tries again; the call's result says why.
  // Sized from the last save, which a store changes by a few bytes: the text is then written
  // once, never moved to a larger buffer.
  constexpr std::uint64_t kGrowthRoom = 4096;
  const std::uint64_t expected = RuntimeFileSize() + RuntimeFileSize() / 64 + kGrowthRoom;
  const std::string bytes = RenderRuntimeFile(
      *root, static_cast<std::size_t>(std::min<std::uint64_t>(expected, kMaxRuntimeFileBytes)));
  const FileOutcome saved = SaveOpenFile(bytes);
  if (saved) {
    SetRuntimeFileSize(bytes.size());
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
  // Only a store can be applied again to what is read; any other save saves what it has.
  if (lock.changed() && CurrentStore() != nullptr) Reread(KAVIX_RESULT_MERGED);
  if (SaveAndKeepUnsaved() && !lock.held()) SetResult(KAVIX_RESULT_UNLOCKED);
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
