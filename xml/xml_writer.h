// The writer's rendering into a string, for a caller that keeps the text in memory.
#pragma once

#include <string>

#include "xml/xml_element.h"

namespace Orlo {

// Appends to `bytes` what XmlElement::write writes of the element at nesting level `depth`,
// every line feed (those inside names, values and texts too) as CR LF. Throws
// std::bad_alloc when memory runs out; `bytes` then holds part of the text.
void writeCrLf(std::string& bytes, const XmlElement* element, int depth);

}  // namespace Orlo
