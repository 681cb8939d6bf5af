// Reading the runtime file back into a runtime document when it is opened.
#include <memory>
#include <new>
#include <utility>

#include "store/runtime_store.h"
#include "xml/string_util.h"

namespace Store {

ReadResult ReadRuntimeFile(const std::string& path) {
  using Outcome = ReadResult::Outcome;
  ReadResult result;
  try {
    result.bytes = Orlo::StringUtil::loadFile(path);
  } catch (const Orlo::StringUtil::Exception&) {
    result.outcome = Outcome::kUnopenable;
    return result;
  } catch (...) {
    result.outcome = Outcome::kFailed;
    return result;
  }

  try {
    std::unique_ptr<Orlo::XmlElement> root(
        Orlo::XmlElement::parseText(Orlo::StringUtil::normalizeLineEnds(result.bytes)));
    // Only the local name counts, byte for byte: a prefix such as "x:Runtime" is accepted.
    if (root->name == kRootName) {
      result.outcome = Outcome::kAccepted;
      result.root = root.release();
      std::string().swap(result.bytes);
      return result;
    }
    result.outcome = Outcome::kRejected;
  } catch (const std::bad_alloc&) {
    // Running out of memory says nothing about the file's text.
    result.outcome = Outcome::kFailed;
  } catch (...) {
    result.outcome = Outcome::kRejected;
  }
  return result;
}

}  // namespace Store
