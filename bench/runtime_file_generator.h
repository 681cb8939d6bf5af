// Deterministic runtime files of every shape the library writes, from a few kilobytes to
// tens of megabytes: the effect flag, the selected profile, the system identifier, several
// profile types with named values, and `endpoints` endpoints with their tuning files.
#pragma once

#include <cstddef>
#include <string>

#include "xml/xml_element.h"

namespace Bench {

// The runtime document with `endpoints` endpoints; the same count always gives the same tree.
// Owned by the caller.
Orlo::XmlElement* generateRuntimeDocument(std::size_t endpoints);

// The bytes the library saves for that document (declaration, CR LF line ends).
std::string generateRuntimeFile(std::size_t endpoints);

// The identifier of endpoint `index` (0-based) in a generated document.
std::string endpointId(std::size_t index);

}  // namespace Bench
