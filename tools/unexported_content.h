// What a runtime document holds besides its settings: everything that no load reads, and that
// an export (which carries settings only) therefore leaves out, so that an import of the
// export cannot reproduce it.
#pragma once

#include <string>
#include <vector>

#include "xml/xml_element.h"

namespace Tool {

// One line per element, attribute or text of the document under `root` that answers no load:
// elements the store never writes or reads, ones shadowed by an earlier one of the same
// name, attributes besides those the loads read, texts and namespace prefixes. Empty for a
// document the library wrote.
std::vector<std::string> UnexportedContent(const Orlo::XmlElement& root);

// One line per kind of markup in a runtime file's `bytes` that no document holds, so that
// neither an export nor a save of the library keeps it: comments, processing instructions
// besides the declaration, document type declarations and CDATA sections, each with its
// count. Markup inside quoted attribute values is not counted.
std::vector<std::string> DroppedMarkup(const std::string& bytes);

}  // namespace Tool
