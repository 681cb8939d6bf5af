// The tool's settings model against the store's own loads: for every document of the table,
// each listed entry is what the load answers, and every key that the document holds but the
// model leaves out is one the loads answer from a listed entry or not at all.
#include "tools/runtime_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "store/runtime_store.h"
#include "xml/xml_element.h"

namespace {

using Orlo::XmlElement;
using Tool::RuntimeSettings;

// Gives the store the document of `text` (no file is involved) and takes it back at the end.
class StoreDocument {
 public:
  explicit StoreDocument(const std::string& text) {
    Store::SetRuntimeDocument(XmlElement::parseText(text));
  }
  ~StoreDocument() { Store::DropRuntimeDocument(); }
  StoreDocument(const StoreDocument&) = delete;
  StoreDocument& operator=(const StoreDocument&) = delete;
};

std::string Text(const char* text) {
  return text == nullptr ? "(null)" : text;
}

const std::vector<std::string> kDocuments = {
    "<Runtime/>",
    "<Runtime><kavix_enabled value=\"0\"/><selected_profile value=\"Movie\"/>"
    "<system_id value=\"S\"/></Runtime>",
    // Later elements and attributes of a name are never reached.
    "<Runtime><kavix_enabled value=\" 7x\"/><kavix_enabled value=\"1\"/>"
    "<selected_profile other=\"x\"/><selected_profile value=\"second\"/></Runtime>",
    // Flags that parse like atoi, saturated at the 32-bit limits.
    "<Runtime><kavix_enabled value=\"-99999999999\"/></Runtime>",
    "<Runtime><kavix_enabled value=\"\"/></Runtime>",
    // Profiles: the first profile of a type holding the element answers, with or without
    // the attribute; a profile without a type, and other elements, are never read.
    "<Runtime><profile type=\"A\"><eq gain=\"1\" gain=\"2\" bass=\"3\"/><eq gain=\"4\"/>"
    "</profile><profile type=\"B\"><eq gain=\"5\"/></profile>"
    "<profile type=\"A\"><eq treble=\"6\"/><room size=\"7\"/></profile>"
    "<profile><eq gain=\"8\"/></profile><other type=\"A\"><x y=\"9\"/></other></Runtime>",
    // A type whose every element is shadowed lists nothing.
    "<Runtime><profile type=\"A\"><eq gain=\"1\"/></profile>"
    "<profile type=\"A\"><eq gain=\"2\"/></profile></Runtime>",
    // Endpoints: the first "peripheral" only, the first endpoint of an identifier answers,
    // even without a tuning file.
    "<Runtime><peripheral><endpoint guid=\"{A}\"/><endpoint guid=\"{A}\" tuning_file=\"a\"/>"
    "<endpoint guid=\"{B}\" tuning_file=\"b\" tuning_file=\"b2\"/><endpoint tuning_file=\"c\"/>"
    "<device guid=\"{C}\" tuning_file=\"c\"/></peripheral>"
    "<peripheral><endpoint guid=\"{D}\" tuning_file=\"d\"/></peripheral></Runtime>",
};

// Every (type, element, attribute) key and endpoint identifier that the document names.
struct DocumentKeys {
  std::vector<std::vector<std::string>> infoKeys;
  std::vector<std::string> guids;
};

DocumentKeys KeysOf(const XmlElement& root) {
  DocumentKeys keys;
  for (const XmlElement* child : root.children) {
    for (const Orlo::XmlAttribute* type : child->attributes) {
      for (const XmlElement* info : child->children) {
        for (const Orlo::XmlAttribute* attribute : info->attributes) {
          keys.infoKeys.push_back(
              {std::string(type->value), std::string(info->name), std::string(attribute->name)});
        }
      }
    }
    for (const XmlElement* endpoint : child->children) {
      for (const Orlo::XmlAttribute* attribute : endpoint->attributes) {
        keys.guids.emplace_back(attribute->value);
      }
    }
  }
  return keys;
}

TEST(RuntimeSettingsTest, ListsExactlyWhatTheLoadsAnswer) {
  for (const std::string& document : kDocuments) {
    SCOPED_TRACE(document);
    std::unique_ptr<XmlElement> root(XmlElement::parseText(document));
    const RuntimeSettings settings = Tool::SettingsFromDocument(*root);
    StoreDocument open(document);

    const Orlo::XmlElement* flag = root->findChild("kavix_enabled");
    if (flag != nullptr && flag->findAttribute("value") != nullptr) {
      ASSERT_TRUE(settings.enabled.has_value());
      EXPECT_EQ(*settings.enabled, Store::LoadKavixEnable());
    } else {
      // The load would store a default here; the model says nothing is stored.
      EXPECT_FALSE(settings.enabled.has_value());
    }
    EXPECT_EQ(settings.selected_profile.value_or("(null)"), Text(Store::LoadSelectedProfile()));

    for (const Tool::Profile& profile : settings.profiles) {
      EXPECT_FALSE(profile.values.empty()) << profile.type;
      for (const Tool::ProfileValue& value : profile.values) {
        EXPECT_EQ(value.value,
                  Text(Store::LoadProfileInfo(profile.type.c_str(), value.element.c_str(),
                                              value.attribute.c_str())))
            << profile.type << " " << value.element << " " << value.attribute;
      }
    }
    for (const Tool::Peripheral& peripheral : settings.peripherals) {
      EXPECT_EQ(peripheral.tuning_file,
                Text(Store::LoadSelectedPeripheral(peripheral.guid.c_str())));
    }

    // Nothing the loads answer is missing from the model.
    const DocumentKeys keys = KeysOf(*root);
    for (const std::vector<std::string>& key : keys.infoKeys) {
      const char* loaded = Store::LoadProfileInfo(key[0].c_str(), key[1].c_str(), key[2].c_str());
      const std::string* listed = Tool::FindProfileValue(settings, key[0], key[1], key[2]);
      EXPECT_EQ(Text(loaded), listed == nullptr ? "(null)" : *listed)
          << key[0] << " " << key[1] << " " << key[2];
    }
    for (const std::string& guid : keys.guids) {
      const std::string* listed = Tool::FindTuningFile(settings, guid);
      EXPECT_EQ(Text(Store::LoadSelectedPeripheral(guid.c_str())),
                listed == nullptr ? "(null)" : *listed)
          << guid;
    }
  }
}

TEST(RuntimeSettingsTest, KeepsFileOrderAndGathersATypeAcrossProfiles) {
  std::unique_ptr<XmlElement> root(XmlElement::parseText(kDocuments[5]));
  const RuntimeSettings settings = Tool::SettingsFromDocument(*root);
  ASSERT_EQ(settings.profiles.size(), 2u);
  EXPECT_EQ(settings.profiles[0].type, "A");
  EXPECT_EQ(settings.profiles[1].type, "B");
  std::vector<std::string> listed;
  for (const Tool::ProfileValue& value : settings.profiles[0].values) {
    listed.push_back(value.element + "." + value.attribute + "=" + value.value);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"eq.gain=1", "eq.bass=3", "room.size=7"}));

  root.reset(XmlElement::parseText(kDocuments[7]));
  const RuntimeSettings endpoints = Tool::SettingsFromDocument(*root);
  ASSERT_EQ(endpoints.peripherals.size(), 1u);
  EXPECT_EQ(endpoints.peripherals[0].guid, "{B}");
  EXPECT_EQ(endpoints.peripherals[0].tuning_file, "b");
}

}  // namespace
