// The one writer of the format: for each starting file and one change, the export's store and
// the merge of the same change (what the tool's import makes) render the same bytes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/call_result.h"
#include "store/format/settings_merge.h"
#include "store/runtime_store.h"
#include "xml/xml_element.h"

namespace {

using Orlo::XmlElement;
using Store::Format::Peripheral;
using Store::Format::Profile;
using Store::Format::ProfileValue;
using Store::Format::RuntimeSettings;

// Each file is one literal, split over lines in parentheses.
const char* const kStartingFiles[] = {
    "<Runtime/>",
    // As the library writes a file.
    ("<Runtime><kavix_enabled value=\"1\"/><selected_profile value=\"Movie\"/>"
     "<system_id value=\"S\"/><profile type=\"Movie\"><eq gain=\"3\"/><bass x=\"1\"/></profile>"
     "<peripheral><endpoint guid=\"{A}\" tuning_file=\"a.bin\"/>"
     "<endpoint guid=\"{B}\" tuning_file=\"b.bin\"/></peripheral></Runtime>"),
    // Written elsewhere: several attributes on one element, duplicates of every kind, later
    // elements of a name that no load reaches.
    ("<Runtime><system_id value=\"a\" value=\"b\"/><system_id value=\"z\"/>"
     "<kavix_enabled other=\"o\" value=\"0\" value=\"1\"/>"
     "<profile type=\"Movie\"><eq gain=\"3\" q=\"1\"/><eq gain=\"4\"/></profile>"
     "<profile type=\"Movie\"><eq gain=\"9\"/><mid f=\"2\"/></profile>"
     "<peripheral note=\"n\"><endpoint guid=\"{A}\" tuning_file=\"a.bin\"/><other/>"
     "<endpoint guid=\"{A}\" tuning_file=\"old.bin\"/><endpoint tuning_file=\"none\"/></peripheral>"
     "<peripheral><endpoint guid=\"{C}\" tuning_file=\"c.bin\"/></peripheral></Runtime>"),
    // A profile without a type, and one whose type is given twice.
    ("<Runtime><profile><eq gain=\"1\"/></profile><profile type=\"Music\" type=\"Movie\">"
     "<eq gain=\"2\"/></profile></Runtime>"),
};

// One change: made by the export's store, and as the settings a merge takes.
struct Change {
  const char* name;
  std::function<void()> store;
  RuntimeSettings merged;
};

RuntimeSettings WithEnabled(int enabled) {
  RuntimeSettings settings;
  settings.enabled = enabled;
  return settings;
}
RuntimeSettings WithProfile(const char* profile) {
  RuntimeSettings settings;
  settings.selected_profile = profile;
  return settings;
}
RuntimeSettings WithSystemId(const char* systemId) {
  RuntimeSettings settings;
  settings.system_id = systemId;
  return settings;
}
RuntimeSettings WithValue(const char* type, const char* element, const char* attribute,
                          const char* value) {
  RuntimeSettings settings;
  settings.profiles.push_back(Profile{type, {ProfileValue{element, attribute, value}}});
  return settings;
}
RuntimeSettings WithEndpoint(const char* guid, const char* tuningFile) {
  RuntimeSettings settings;
  settings.peripherals.push_back(Peripheral{guid, tuningFile});
  return settings;
}

std::vector<Change> Changes() {
  return {
      {"flag off", [] { Store::SaveKavixEnable(0); }, WithEnabled(0)},
      {"flag on", [] { Store::SaveKavixEnable(1); }, WithEnabled(1)},
      {"profile", [] { Store::SaveSelectedProfile("Music"); }, WithProfile("Music")},
      {"system id", [] { Store::SaveSystemID("c"); }, WithSystemId("c")},
      {"another attribute of a stored element",
       [] { Store::SaveProfileInfo("Movie", "eq", "q", "1"); }, WithValue("Movie", "eq", "q", "1")},
      {"the stored attribute", [] { Store::SaveProfileInfo("Movie", "eq", "gain", "5"); },
       WithValue("Movie", "eq", "gain", "5")},
      {"a new element", [] { Store::SaveProfileInfo("Movie", "treble", "x", "2"); },
       WithValue("Movie", "treble", "x", "2")},
      {"a new type", [] { Store::SaveProfileInfo("Game", "eq", "gain", "7"); },
       WithValue("Game", "eq", "gain", "7")},
      {"a stored endpoint", [] { Store::SaveSelectedPeripheral("{A}", "new.bin"); },
       WithEndpoint("{A}", "new.bin")},
      {"a new endpoint", [] { Store::SaveSelectedPeripheral("{D}", "d.bin"); },
       WithEndpoint("{D}", "d.bin")},
  };
}

// The bytes the export's store leaves in the document of `text`, with no file open.
std::string Stored(const std::string& text, const std::function<void()>& store) {
  Store::OpenRuntimeFile("");  // memory only: nothing is written anywhere
  Store::SetRuntimeDocument(XmlElement::parseText(text));
  Store::BeginCall();
  store();
  // Stored, then the save found no file to write: the store was not refused.
  EXPECT_EQ(Store::LastResult(), KAVIX_RESULT_NO_FILE) << Store::LastResultText();
  const std::string bytes = Store::RenderRuntimeFile(*Store::RuntimeRoot());
  Store::CloseRuntimeFile();
  return bytes;
}

std::string Merged(const std::string& text, const RuntimeSettings& settings) {
  std::unique_ptr<XmlElement> root(XmlElement::parseText(text));
  Store::Format::MergeSettings(*root, settings);
  return Store::RenderRuntimeFile(*root);
}

TEST(MergeVersusStore, TheMergeOfOneChangeRendersWhatItsStoreRenders) {
  for (const char* start : kStartingFiles) {
    for (const Change& change : Changes()) {
      SCOPED_TRACE(std::string(change.name) + " in " + start);
      const std::string stored = Stored(start, change.store);
      EXPECT_EQ(Merged(start, change.merged), stored);
    }
  }
}

// The merge's rule for an element of several attributes: it replaces the element whole,
// carrying every attribute listed for it (a store of one attribute drops the others), and a
// duplicated "value" leaves one.
TEST(MergeVersusStore, AnImportedElementReplacesTheElementWhole) {
  const std::string stored =
      "<Runtime><profile type=\"Movie\"><eq gain=\"3\"/></profile></Runtime>";
  EXPECT_NE(Merged(stored, WithValue("Movie", "eq", "q", "1")).find("<eq q=\"1\"/>"),
            std::string::npos);
  RuntimeSettings both;
  both.profiles.push_back(Profile{"Movie", {{"eq", "gain", "3"}, {"eq", "q", "1"}}});
  const std::string written = Merged("<Runtime/>", both);
  EXPECT_NE(written.find("<eq gain=\"3\" q=\"1\"/>"), std::string::npos) << written;
  EXPECT_EQ(Merged(written, both), written);
  const std::string single =
      Merged("<Runtime><system_id value=\"a\" value=\"b\"/></Runtime>", WithSystemId("c"));
  EXPECT_NE(single.find("<system_id value=\"c\"/>"), std::string::npos) << single;
}

}  // namespace
