// How a load of a text answers, written once for every load: null with KAVIX_RESULT_NO_DOCUMENT
// while no document is open, the value of the attribute its lookup reaches, null with
// KAVIX_RESULT_NOT_STORED where it reaches none, null with KAVIX_RESULT_OUT_OF_MEMORY where
// the lookup runs out of memory.
#pragma once

#include "store/call_result.h"
#include "store/runtime_store.h"
#include "xml/xml_element.h"

namespace Store {

// `find(root)` returns the attribute that answers in the document under `root`, or null.
template <typename Find>
const char* AnswerLoad(Find find) {
  const Orlo::XmlElement* root = RuntimeRoot();
  if (root == nullptr) {
    SetResult(KAVIX_RESULT_NO_DOCUMENT);
    return nullptr;
  }
  try {
    if (const Orlo::XmlAttribute* answer = find(*root)) return answer->value.c_str();
  } catch (...) {
    // Out of memory: nothing can be answered.
    SetResult(KAVIX_RESULT_OUT_OF_MEMORY);
    return nullptr;
  }
  SetResult(KAVIX_RESULT_NOT_STORED);
  return nullptr;
}

}  // namespace Store
