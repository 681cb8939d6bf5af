// Putting a whole set of settings into a runtime document at once (what the tool's import
// stores in one save): written into the tree the way the loads read it, so that the
// document can be saved once however many settings it takes.
#pragma once

#include "store/format/settings_view.h"
#include "xml/xml_element.h"

namespace Store {
namespace Format {

// Makes every setting of `settings` answer as given in the document under `root`, changing
// what stands there (the first element and attribute of a name, as the loads reach them) and
// adding what is missing at the end, as the library's stores do; every other setting of the
// document stays. Its texts must be ones the stores accept (the tool checks them first).
// Throws std::bad_alloc when memory runs out.
void MergeSettings(Orlo::XmlElement& root, const RuntimeSettings& settings);

}  // namespace Format
}  // namespace Store
