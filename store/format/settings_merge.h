// Putting a whole set of settings into a runtime document at once (what the tool's import
// stores in one save), by the stores' own edits (setting_edits.h), so that the document can be
// saved once however many settings it takes and holds what the stores of the same settings
// would have made.
#pragma once

#include "store/format/settings_view.h"
#include "xml/xml_element.h"

namespace Store {
namespace Format {

// Makes every setting of `settings` answer as given in the document under `root`, as the
// library's stores of each would: the flag and each text setting as its store, the profile
// values by StoreProfileValues and the endpoints by StoreTuningFiles; every other setting of
// the document stays. The rule for an element with several attributes: an imported element
// replaces the element of its name whole, carrying every attribute that the import lists for
// it, so that an attribute the import does not list for it is dropped (as a store of one
// attribute drops the others), and a dry run shows it removed. Its texts must pass their rules
// (text_rules.h; the tool checks them first). Throws std::bad_alloc when memory runs out.
void MergeSettings(Orlo::XmlElement& root, const RuntimeSettings& settings);

}  // namespace Format
}  // namespace Store
