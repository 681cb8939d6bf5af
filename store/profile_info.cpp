// Named values per profile type: root > "profile" (attribute "type") > one info element per
// element name, carrying a single attribute with the stored value.
#include <memory>
#include <string>
#include <string_view>

#include "store/call_result.h"
#include "store/format/lookup.h"
#include "store/format/names.h"
#include "store/runtime_store.h"
#include "store/store_calls.h"
#include "xml/xml_names.h"

namespace Store {
namespace {

using Format::kProfileElement;
using Format::kTypeAttribute;

bool IsProfileOfType(const Orlo::XmlElement* element, std::string_view type) {
  const std::pmr::string* found = Format::ProfileType(*element);
  return found != nullptr && std::string_view(*found) == type;
}

// Whether every text of a save reads back from the runtime file as it was given. An empty
// element name is refused as well: such an element is never written.
bool IsWritableProfileInfo(const std::string& type, const std::string& elementName,
                           const std::string& attributeName, const std::string& value) {
  return !elementName.empty() && Orlo::isWritableElementName(elementName) &&
         Orlo::isWritableAttributeName(attributeName) && Orlo::isWritableAttributeValue(type) &&
         Orlo::isWritableAttributeValue(value);
}

}  // namespace

void ApplyProfileInfo(const char* typeText, const char* elementNameText,
                     const char* attributeNameText, const char* valueText) {
  if (typeText == nullptr || elementNameText == nullptr || attributeNameText == nullptr ||
      valueText == nullptr) {
    return SetResult(KAVIX_RESULT_REFUSED_TEXT);
  }
  Orlo::XmlElement* root = RuntimeRoot();
  if (root == nullptr) return SetResult(KAVIX_RESULT_NO_DOCUMENT);
  try {
    // Copied first: a text may live inside the info element that this save replaces.
    const std::string type(typeText);
    const std::string elementName(elementNameText);
    const std::string attributeName(attributeNameText);
    const std::string value(valueText);
    if (!IsWritableProfileInfo(type, elementName, attributeName, value)) {
      return SetResult(KAVIX_RESULT_REFUSED_TEXT);
    }
    if (WouldPassSizeLimit({&type, &elementName, &attributeName, &value})) {
      return SetResult(KAVIX_RESULT_TOO_LARGE);
    }

    Orlo::XmlElement* profile = nullptr;
    for (Orlo::XmlElement* child : root->children) {
      if (IsProfileOfType(child, type)) {
        profile = child;
        break;
      }
    }
    if (profile != nullptr) {
      // Every info element of the name goes, not only the first: a later one would answer
      // the next load in place of the stored value. Later profiles of the type are left as
      // they are, since this profile now answers first.
      for (auto at = profile->children.begin(); at != profile->children.end();) {
        Orlo::XmlElement* old = *at;
        if (std::string_view(old->name) != std::string_view(elementName)) {
          ++at;
          continue;
        }
        at = profile->children.erase(at);
        delete old;
      }
    } else {
      std::unique_ptr<Orlo::XmlElement> created(root->makeElement(kProfileElement));
      std::unique_ptr<Orlo::XmlAttribute> typeAttribute(
          created->makeAttribute(kTypeAttribute, type));
      created->appendAttribute(typeAttribute.get());
      typeAttribute.release();
      root->appendChild(created.get());
      profile = created.release();
    }

    std::unique_ptr<Orlo::XmlElement> info(root->makeElement(elementName));
    std::unique_ptr<Orlo::XmlAttribute> attribute(info->makeAttribute(attributeName, value));
    info->appendAttribute(attribute.get());
    attribute.release();
    profile->appendChild(info.get());
    info.release();

    SaveDocument();
  } catch (...) {
    // Out of memory: the save ends unwritten; what it had done stays for the next save.
    SetResult(KAVIX_RESULT_OUT_OF_MEMORY);
  }
}

const char* LoadProfileInfo(const char* typeText, const char* elementNameText,
                            const char* attributeNameText) {
  if (typeText == nullptr || elementNameText == nullptr || attributeNameText == nullptr) {
    SetResult(KAVIX_RESULT_REFUSED_TEXT);
    return nullptr;
  }
  const Orlo::XmlElement* root = RuntimeRoot();
  if (root == nullptr) {
    SetResult(KAVIX_RESULT_NO_DOCUMENT);
    return nullptr;
  }
  try {
    const std::string type(typeText);
    const std::string elementName(elementNameText);
    const Orlo::XmlElement* info = Format::ProfileInfo(*root, type, elementName);
    const Orlo::XmlAttribute* attribute =
        info == nullptr ? nullptr : info->findAttribute(attributeNameText);
    if (attribute != nullptr) return attribute->value.c_str();
  } catch (...) {
    // Out of memory: nothing can be answered.
    SetResult(KAVIX_RESULT_OUT_OF_MEMORY);
    return nullptr;
  }
  SetResult(KAVIX_RESULT_NOT_STORED);
  return nullptr;
}

}  // namespace Store
