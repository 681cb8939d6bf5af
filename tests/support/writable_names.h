// Names and values, each with whether a runtime document can carry it so that it reads back
// the same: the XML writer's checks accept exactly these, and the store refuses every other.
// One list per kind of text, shared by the XML library's tests and the store's.
#pragma once

#include <string>
#include <vector>

namespace TestSupport {

struct WritableCase {
  std::string text;
  bool writable;
};

// An element name: starts with an ASCII letter, '_' or a byte of 0x80 or above, and holds no
// space, tab, CR, LF, ':', '/' or '>'.
const std::vector<WritableCase>& ElementNameCases();
// An attribute name, empty or not: holds no space, tab, CR, LF, '=', '/' or '>'.
const std::vector<WritableCase>& AttributeNameCases();
// An attribute value: holds not both a double quote and an apostrophe.
const std::vector<WritableCase>& AttributeValueCases();

}  // namespace TestSupport
