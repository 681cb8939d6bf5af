// Opening, creating and closing the runtime document; what happens on disk is the protocol's
// (store/protocol/runtime_file_protocol.h).
#include <memory>
#include <string>

#include "store/call_result.h"
#include "store/diagnostic_log.h"
#include "store/protocol/runtime_file_protocol.h"
#include "store/runtime_store.h"

namespace Store {
namespace {

// Opens a fresh document in memory only, leaving the file as it is until the first store.
void OpenUnsavedFreshDocument() {
  try {
    SetRuntimeDocument(Orlo::XmlElement::newDocument(kRootName));
    SetRuntimeFileSize(0);
  } catch (...) {
    DropRuntimeDocument();
    SetResult(KAVIX_RESULT_OUT_OF_MEMORY);
  }
}

}  // namespace

void OpenRuntimeFile(const char* path) {
  if (path == nullptr) return SetResult(KAVIX_RESULT_REFUSED_TEXT);
  std::string freshBytes;
  try {
    // Copied first: the text may live inside the document that is dropped next.
    const std::string newPath(path);
    DropRuntimeDocument();
    SetRuntimeFilePath(newPath);
    freshBytes = RenderRuntimeFile(Orlo::XmlElement(kRootName, ""));
  } catch (...) {
    // Out of memory copying the path: no document stays open under the wrong path.
    DropRuntimeDocument();
    SetResult(KAVIX_RESULT_OUT_OF_MEMORY);
    return;
  }
  const OpenedRuntimeFile opened = OpenRuntimeFileOnDisk(RuntimeFilePath(), freshBytes);
  // What the open did becomes the call's result, in the order it happened.
  for (std::size_t i = 0; i < opened.eventCount; ++i) {
    const OpenEvent& event = opened.events[i];
    switch (event.kind) {
      case OpenEvent::Kind::kCode:
        SetResult(event.code, event.systemError);
        break;
      case OpenEvent::Kind::kSave:
        SetResult(event.save);
        break;
      case OpenEvent::Kind::kRead:
        SetResult(ResultOf(event.read), event.systemError);
        break;
    }
  }
  if (opened.root != nullptr) {
    SetRuntimeDocument(opened.root);
    SetRuntimeFileSize(opened.size);
  } else {
    OpenUnsavedFreshDocument();
  }
}

void CloseRuntimeFile() {
  DropRuntimeDocument();
  EndLogRepeats();
}

}  // namespace Store
