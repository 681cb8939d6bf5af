// The document is walked by the rules the loads follow (the first element and the first
// attribute of a name answer), and whatever they never reach is named.
#include "tools/unexported_content.h"

#include <map>
#include <set>

#include "tools/runtime_file_names.h"
#include "tools/setting_refusals.h"
#include "tools/settings_json.h"

namespace Tool {
namespace {

using Orlo::XmlAttribute;
using Orlo::XmlElement;

using namespace FileNames;

std::string Tag(const XmlElement& element) {
  const std::string prefix(element.prefix);
  return "<" + (prefix.empty() ? prefix : prefix + ":") + std::string(element.name) + ">";
}

class Finder {
 public:
  explicit Finder(std::vector<std::string>& found) : found_(found) {}

  // What an element holds besides the attributes named in `read` (first of each name).
  void Extras(const XmlElement& element, const std::string& where,
              std::initializer_list<const char*> read, bool childrenRead) {
    if (!element.prefix.empty()) found_.push_back("the prefix of " + where);
    if (!element.text.empty())
      found_.push_back("the text " + ShownText(element.text) + " in " + where);
    for (const XmlAttribute* attribute : element.attributes) {
      bool answers = false;
      for (const char* name : read) {
        answers = answers || (attribute->name == name && element.findAttribute(name) == attribute);
      }
      if (!answers) {
        found_.push_back("the attribute " + ShownText(attribute->name) + " of " + where);
      }
    }
    if (childrenRead) return;
    for (const XmlElement* child : element.children) {
      found_.push_back("the element " + Tag(*child) + " in " + where);
    }
  }

  void Profiles(const XmlElement& root) {
    std::map<std::string, std::set<std::string>> reached;  // type -> element names answered
    for (const XmlElement* profile : root.children) {
      if (profile->name != kProfileElement) continue;
      const XmlAttribute* type = profile->findAttribute(kTypeAttribute);
      if (type == nullptr) {
        found_.push_back("a " + Tag(*profile) + " element without a type");
        continue;
      }
      const std::string where = "the profile of type " + ShownText(type->value);
      Extras(*profile, where, {kTypeAttribute}, true);
      std::set<std::string>& names = reached[std::string(type->value)];
      for (const XmlElement* info : profile->children) {
        const std::string what = Tag(*info) + " in " + where;
        if (!names.emplace(info->name).second) {
          found_.push_back("a later " + what + ", shadowed by an earlier one");
          continue;
        }
        if (!info->prefix.empty()) found_.push_back("the prefix of " + what);
        if (!info->text.empty())
          found_.push_back("the text " + ShownText(info->text) + " in " + what);
        for (const XmlAttribute* attribute : info->attributes) {
          if (info->findAttribute(attribute->name) != attribute) {
            found_.push_back("a second attribute " + ShownText(attribute->name) + " of " + what);
          }
        }
        for (const XmlElement* child : info->children) {
          found_.push_back("the element " + Tag(*child) + " in " + what);
        }
      }
    }
  }

  void Peripheral(const XmlElement& peripheral) {
    Extras(peripheral, Tag(peripheral), {}, true);
    std::set<std::string> guids;
    for (const XmlElement* endpoint : peripheral.children) {
      if (endpoint->name != kEndpointElement) {
        found_.push_back("the element " + Tag(*endpoint) + " in " + Tag(peripheral));
        continue;
      }
      const XmlAttribute* guid = endpoint->findAttribute(kGuidAttribute);
      if (guid == nullptr) {
        found_.push_back("an " + Tag(*endpoint) + " without a guid");
        continue;
      }
      const std::string named = "endpoint " + ShownText(guid->value);
      if (!guids.emplace(guid->value).second) {
        found_.push_back("a later " + named + ", shadowed by an earlier one");
        continue;
      }
      const std::string where = "the " + named;
      if (endpoint->findAttribute(kTuningFileAttribute) == nullptr) {
        found_.push_back(where + ", which has no tuning file");
      }
      Extras(*endpoint, where, {kGuidAttribute, kTuningFileAttribute}, false);
    }
  }

 private:
  std::vector<std::string>& found_;
};

bool IsScalar(std::string_view name) {
  for (const char* scalar : kScalarElements) {
    if (name == scalar) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> UnexportedContent(const XmlElement& root) {
  std::vector<std::string> found;
  Finder finder(found);
  finder.Extras(root, "the root", {}, true);
  std::set<std::string> seen;
  bool peripheralSeen = false;
  for (const XmlElement* child : root.children) {
    if (IsScalar(child->name)) {
      if (!seen.emplace(child->name).second) {
        found.push_back("a later " + Tag(*child) + ", shadowed by an earlier one");
      } else {
        if (child->findAttribute(kValueAttribute) == nullptr) {
          found.push_back("a " + Tag(*child) + " without a value");
        }
        finder.Extras(*child, Tag(*child), {kValueAttribute}, false);
      }
    } else if (child->name == kPeripheralElement) {
      if (peripheralSeen) {
        found.push_back("a later " + Tag(*child) + ", shadowed by an earlier one");
      } else {
        finder.Peripheral(*child);
      }
      peripheralSeen = true;
    } else if (child->name != kProfileElement) {
      found.push_back("the element " + Tag(*child) + ", which holds no setting");
    }
  }
  finder.Profiles(root);
  return found;
}

}  // namespace Tool
