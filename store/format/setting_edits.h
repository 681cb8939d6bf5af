// The one writer of the runtime file's format: each edit makes one setting answer as given in
// a document, by the rules the loads read with (lookup.h). The exports' stores make them in
// the process's document, the tool's import (through the merge, settings_merge.h) for each
// setting it imports, and `set --dry-run` in the tree it read; removals are
// setting_removal.h's.
//
// The duplicates rule: an edit leaves no entry of its key that would answer in the stored
// one's place, now or once an earlier one is gone. So a setting is one "value" attribute of
// the first element of its name, a profile value one element of its name in the first profile
// of its type, an endpoint one "endpoint" of its identifier in the first "peripheral".
//
// Every text must pass its rule (text_rules.h); the callers check them first. Each edit may
// throw std::bad_alloc part way; what it did then stays, and the document stays one that the
// loads read.
#pragma once

#include <string>
#include <vector>

#include "store/format/settings_view.h"
#include "xml/xml_element.h"

namespace Store {
namespace Format {

// Gives the first direct child of `root` named `element` (made last where none is) a "value"
// attribute holding `value`, last in its attribute list and the only one of that name.
void StoreScalar(Orlo::XmlElement& root, const char* element, const std::string& value);

// Stores every value of `profiles` (the view's shape, as the import lists them). Per type, in the
// first profile of the type (made last where none is), every element of a listed name is replaced
// by one such element, last, carrying every attribute listed for that name, in the order listed (an
// attribute listed twice: its last value); elements come in the order their names are first listed.
// Later profiles of the type are left as they are: this one now answers first. One walk of the
// document finds every type's first profile, and one walk of each such profile removes what
// the new elements replace, however many values are listed.
void StoreProfileValues(Orlo::XmlElement& root, const std::vector<Profile>& profiles);
// StoreProfileValues with the one value: what SaveProfileInfo stores. A store of one
// attribute replaces the whole element, so the element's other attributes go with it.
void StoreProfileValue(Orlo::XmlElement& root, const std::string& type, const std::string& element,
                       const std::string& attribute, const std::string& value);

// Stores every tuning file of `peripherals`: every endpoint of a listed identifier in the first
// "peripheral" of `root` (made last where none is) is removed, in one walk, and one endpoint
// per identifier appended, carrying "guid" and then "tuning_file" (an identifier listed
// twice: its last tuning file, in the place of its first).
void StoreTuningFiles(Orlo::XmlElement& root, const std::vector<Peripheral>& peripherals);
// StoreTuningFiles with the one endpoint: what SaveSelectedPeripheral stores.
void StoreTuningFile(Orlo::XmlElement& root, const std::string& guid,
                     const std::string& tuningFile);

}  // namespace Format
}  // namespace Store
