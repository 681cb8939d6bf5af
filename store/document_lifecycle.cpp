// Opening, creating and closing the runtime document.
#include <string>

#include "platform/durable_write.h"
#include "platform/file_system.h"
#include "store/runtime_store.h"

namespace Store {
namespace {

// Keeps the exact bytes of a file that is no runtime document beside it, replacing an older
// copy, so that what it held can still be recovered. Returns whether the copy was written.
bool KeepRejectedFile(const std::string& path, const std::string& bytes) {
  try {
    return Platform::replaceFileContents(path + kRejectedSuffix, bytes);
  } catch (...) {
    return false;
  }
}

// Opens a fresh document in memory only, leaving the file as it is until the first store.
void OpenUnsavedFreshDocument() {
  try {
    SetRuntimeDocument(new Orlo::XmlElement(kRootName, ""));
  } catch (...) {
    DropRuntimeDocument();
  }
}

}  // namespace

void CreateRuntimeFile() {
  try {
    SetRuntimeDocument(new Orlo::XmlElement(kRootName, ""));
    WriteRuntimeFile();
  } catch (...) {
    // Out of memory while building or rendering the fresh document: none stays open.
    DropRuntimeDocument();
  }
}

void OpenRuntimeFile(const char* path) {
  if (path == nullptr) return;
  try {
    // Copied first: the text may live inside the document that is dropped next.
    const std::string newPath(path);
    DropRuntimeDocument();
    SetRuntimeFilePath(newPath);
  } catch (...) {
    // Out of memory copying the path: no document stays open under the wrong path.
    DropRuntimeDocument();
    return;
  }

  using Outcome = ReadResult::Outcome;
  ReadResult read = ReadRuntimeFile(RuntimeFilePath());
  switch (read.outcome) {
    case Outcome::kAccepted:
      SetRuntimeDocument(read.root);
      return;
    case Outcome::kUnopenable:
      // A file that exists but could not be opened (locked, not readable for a moment)
      // may hold every setting: it stays as it is until the first store.
      if (Platform::fileSystem().exists(RuntimeFilePath())) {
        OpenUnsavedFreshDocument();
      } else {
        CreateRuntimeFile();
      }
      return;
    case Outcome::kRejected:
      if (KeepRejectedFile(RuntimeFilePath(), read.bytes)) {
        CreateRuntimeFile();
      } else {
        OpenUnsavedFreshDocument();
      }
      return;
    case Outcome::kFailed:
      OpenUnsavedFreshDocument();
      return;
  }
}

void CloseRuntimeFile() {
  DropRuntimeDocument();
}

}  // namespace Store
