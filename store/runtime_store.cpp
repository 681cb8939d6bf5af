// The process-wide state of the store: the runtime document root and the runtime file path.
#include "store/runtime_store.h"

#include <utility>

#include "store/store_calls.h"

namespace Store {
namespace {

// Both members start out as "no document, empty path" before any code of the library runs,
// and the destructor drops an open document unwritten: that is what loading and unloading
// the library must do, and it holds for a static library linked into a program as well.
class RuntimeState {
 public:
  RuntimeState() = default;
  ~RuntimeState() { dropDocument(); }

  RuntimeState(const RuntimeState&) = delete;
  RuntimeState& operator=(const RuntimeState&) = delete;

  void dropDocument() noexcept {
    delete root;
    root = nullptr;
  }

  Orlo::XmlElement* root = nullptr;
  std::string path;
  std::uint64_t size = 0;
};

RuntimeState state;

}  // namespace

Orlo::XmlElement* RuntimeRoot() {
  return state.root;
}

const std::string& RuntimeFilePath() {
  return state.path;
}

void SetRuntimeDocument(Orlo::XmlElement* root) {
  ForgetUnsaved();
  state.dropDocument();
  state.root = root;
}

void SetRuntimeFilePath(const std::string& path) {
  state.path = path;
}

std::uint64_t RuntimeFileSize() {
  return state.size;
}

void SetRuntimeFileSize(std::uint64_t size) {
  state.size = size;
}

void DropRuntimeDocument() {
  ForgetUnsaved();
  state.dropDocument();
}

void ProcessAttach() noexcept {
  state.dropDocument();
  state.path.clear();
}

void ProcessDetach() noexcept {
  state.dropDocument();
  std::string().swap(state.path);
}

}  // namespace Store
