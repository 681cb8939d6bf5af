// Opening, creating and closing the runtime document.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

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

// An open that finds the file unreadable for a moment looks again every 5 ms, for up to a
// second: a busy machine can take that long to finish another process's save.
constexpr std::chrono::milliseconds kUnsettledFileWait{5};
constexpr int kUnsettledFileLooks = 200;

// Opens a fresh document in memory only, leaving the file as it is until the first store.
void OpenUnsavedFreshDocument() {
  try {
    SetRuntimeDocument(new Orlo::XmlElement(kRootName, ""));
  } catch (...) {
    DropRuntimeDocument();
  }
}

// Takes over a document that a save cut short by its process's death left complete in its
// temporary file, when that save had already removed the old file.
bool AdoptOrphanedSave(const std::string& path) {
  try {
    for (const std::string& orphan : Platform::orphanedTemporaries(path)) {
      ReadResult candidate = ReadRuntimeFile(orphan);
      if (candidate.outcome != ReadResult::Outcome::kAccepted) continue;
      std::unique_ptr<Orlo::XmlElement> root(candidate.root);
      if (!Platform::fileSystem().placeNew(orphan, path)) return false;
      SetRuntimeDocument(root.release());
      return true;
    }
  } catch (...) {
    // Out of memory: a fresh document follows.
  }
  return false;
}

// Whether an open should look again at a file that could not be read: it is there but
// locked or torn, or it is missing while another process saves it (where a replace is two
// steps, as Wine's ReplaceFileW, the name is missing, then held locked, meanwhile). A file
// that is simply missing is not waited for.
bool WorthLookingAgain(const ReadResult& read, const std::string& path) {
  using Outcome = ReadResult::Outcome;
  if (read.outcome == Outcome::kRejected) return true;
  if (read.outcome != Outcome::kUnopenable) return false;
  // Looked at again after the folder: a save may have put the file in place meanwhile.
  Platform::FileSystem& files = Platform::fileSystem();
  return files.exists(path) || Platform::saveInProgress(path) || files.exists(path);
}

// Reads the file, looking again for a while when what it found may last only a moment. A
// file that stays unreadable with the same bytes is taken as it is.
ReadResult ReadSettledRuntimeFile(const std::string& path) {
  using Outcome = ReadResult::Outcome;
  ReadResult read = ReadRuntimeFile(path);
  try {
    for (int look = 0; look < kUnsettledFileLooks && WorthLookingAgain(read, path); ++look) {
      std::this_thread::sleep_for(kUnsettledFileWait);
      ReadResult again = ReadRuntimeFile(path);
      const bool sameBrokenFile = read.outcome == Outcome::kRejected &&
                                  again.outcome == Outcome::kRejected && again.bytes == read.bytes;
      read = std::move(again);
      if (sameBrokenFile) break;
    }
  } catch (...) {
    // Out of memory while looking: what was read stands.
  }
  return read;
}

// A fresh document for a missing file, saved only while the file is still missing: a file
// that another process makes meanwhile is read instead of being overwritten.
void CreateMissingRuntimeFile(const std::string& path) {
  try {
    std::unique_ptr<Orlo::XmlElement> fresh(new Orlo::XmlElement(kRootName, ""));
    if (!Platform::createFileContents(path, RenderRuntimeFile(*fresh))) {
      ReadResult late = ReadRuntimeFile(path);
      if (late.outcome == ReadResult::Outcome::kAccepted) {
        SetRuntimeDocument(late.root);
        return;
      }
    }
    SetRuntimeDocument(fresh.release());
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
  ReadResult read = ReadSettledRuntimeFile(RuntimeFilePath());
  switch (read.outcome) {
    case Outcome::kAccepted:
      SetRuntimeDocument(read.root);
      return;
    case Outcome::kUnopenable:
      // A file that exists but could not be opened (locked, not readable for a moment)
      // may hold every setting: it stays as it is until the first store.
      if (Platform::fileSystem().exists(RuntimeFilePath())) {
        OpenUnsavedFreshDocument();
      } else if (!AdoptOrphanedSave(RuntimeFilePath())) {
        CreateMissingRuntimeFile(RuntimeFilePath());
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
