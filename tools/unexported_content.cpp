// The document is walked by the rules the loads follow (the first element and the first
// attribute of a name answer), and whatever they never reach is named.
#include "tools/unexported_content.h"

#include <cstring>
#include <map>
#include <set>

#include "store/format/lookup.h"
#include "store/format/names.h"
#include "tools/setting_refusals.h"
#include "tools/settings_json.h"

namespace Tool {
namespace {

using Orlo::XmlAttribute;
using Orlo::XmlElement;

using namespace Store::Format;

// An element `name` with prefix `p` gives "<p:name>", and without a prefix "<name>", with no stray
// colon.
std::string Tag(const XmlElement& element) {
  const std::string prefix(element.prefix);
  return "<" + (prefix.empty() ? prefix : prefix + ":") + std::string(element.name) + ">";
}

// Lines are appended to the caller's vector in the order of the walk. The class holds only a
// reference, so the vector has to outlive it.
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
        // Two conditions make an attribute one that is read: its name is in the list, and it is
        // the very object findAttribute returns, which is the first of that name. With value="1"
        // value="1" the second is still reported, because addresses are compared and not contents.
        answers = answers || (attribute->name == name && element.findAttribute(name) == attribute);
      }
      if (!answers) {
        found_.push_back("the attribute " + ShownText(attribute->name) + " of " + where);
      }
    }
    // True means that the caller goes through the children itself. Passing false for such an
    // element would report each child here as well.
    if (childrenRead) return;
    for (const XmlElement* child : element.children) {
      found_.push_back("the element " + Tag(*child) + " in " + where);
    }
  }

  void Profiles(const XmlElement& root) {
    // The map spans all profile elements, so several of one type are treated as a single profile.
    // If the first of type A holds X and a second of type A holds X and Y, the second X is
    // reported as shadowed and Y is not.
    std::map<std::string, std::set<std::string>> reached;  // type -> element names answered
    for (const XmlElement* profile : root.children) {
      if (profile->name != kProfileElement) continue;
      const Orlo::ByteString* type = ProfileType(*profile);
      // Without a type nothing inside can be addressed, so the element gets one line and its
      // children are not listed.
      if (type == nullptr) {
        found_.push_back("a " + Tag(*profile) + " element without a type");
        continue;
      }
      const std::string where = "the profile of type " + ShownText(*type);
      Extras(*profile, where, {kTypeAttribute}, true);
      std::set<std::string>& names = reached[std::string(*type)];
      for (const XmlElement* info : profile->children) {
        const std::string what = Tag(*info) + " in " + where;
        // emplace reports false when the name was already there. The shadowed element gets one
        // line for all of it, and its attributes and children are passed over.
        if (!names.emplace(info->name).second) {
          found_.push_back("a later " + what + ", shadowed by an earlier one");
          continue;
        }
        if (!info->prefix.empty()) found_.push_back("the prefix of " + what);
        if (!info->text.empty())
          found_.push_back("the text " + ShownText(info->text) + " in " + what);
        for (const XmlAttribute* attribute : info->attributes) {
          // Every attribute name may be a profile value here, so there is no list of known names
          // as in Extras. Only a repeat is reported, recognised by findAttribute returning another
          // object than this one.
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
    // No attribute of this element is read, so the list is empty and each one is reported. The
    // children are handled by the loop below, hence true.
    Extras(peripheral, Tag(peripheral), {}, true);
    std::set<std::string> guids;
    for (const XmlElement* endpoint : peripheral.children) {
      if (endpoint->name != kEndpointElement) {
        found_.push_back("the element " + Tag(*endpoint) + " in " + Tag(peripheral));
        continue;
      }
      const Orlo::ByteString* guid = Store::Format::EndpointGuid(*endpoint);
      if (guid == nullptr) {
        found_.push_back("an " + Tag(*endpoint) + " without a guid");
        continue;
      }
      const std::string named = "endpoint " + ShownText(*guid);
      // The guid is claimed before the tuning file is looked at. An endpoint without a tuning file
      // therefore still shadows a later one of the same guid that has one, and both get a line.
      if (!guids.emplace(*guid).second) {
        found_.push_back("a later " + named + ", shadowed by an earlier one");
        continue;
      }
      const std::string where = "the " + named;
      // There is no `continue` here: the endpoint is still searched for other attributes, text and
      // children.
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
  // Comparing a string_view with a C string compares the characters, not the pointers.
  for (const char* scalar : kScalarElements) {
    if (name == scalar) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> UnexportedContent(const XmlElement& root) {
  std::vector<std::string> found;
  Finder finder(found);
  // The root has no attribute that is read, so all of them are reported. Its children are sorted
  // by kind in the loop below.
  finder.Extras(root, "the root", {}, true);
  std::set<std::string> seen;
  bool peripheralSeen = false;
  for (const XmlElement* child : root.children) {
    if (IsScalar(child->name)) {
      // The first element of a name claims it even when it has no value attribute, so a later one
      // that has a value is still reported as shadowed.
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

std::vector<std::string> DroppedMarkup(const std::string& bytes) {
  struct Kind {
    const char* opening;
    const char* closing;
    const char* name;  // singular, plural
    const char* names;
    std::size_t count;
  };
  // The order matters, since the first opening that matches wins: "<!--" and "<![CDATA[" both
  // begin with "<!", so that shorter opening has to come after them, or comments would be counted
  // as document type declarations.
  Kind kinds[] = {
      {"<!--", "-->", "comment", "comments", 0},
      {"<![CDATA[", "]]>", "CDATA section", "CDATA sections", 0},
      {"<!", ">", "document type declaration", "document type declarations", 0},
      {"<?", "?>", "processing instruction", "processing instructions", 0},
  };
  bool declarationSeen = false;
  std::size_t at = 0;
  while ((at = bytes.find('<', at)) != std::string::npos) {
    Kind* met = nullptr;
    for (Kind& kind : kinds) {
      if (bytes.compare(at, std::strlen(kind.opening), kind.opening) == 0) {
        met = &kind;
        break;
      }
    }
    if (met == nullptr) {
      // A tag: its quoted values may hold any of the openings, so it is passed quote by quote.
      char quote = '\0';
      // Example: in <a b="<!-- x -->"> the comment opening lies between quotes, so the scan runs
      // on to the final '>' and counts nothing. A quote that is never closed takes `at` to the end
      // of the bytes, where the next find ends the outer loop.
      for (++at; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (quote != '\0') {
          if (c == quote) quote = '\0';
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      continue;
    }
    // Only the first "<?" can be the XML declaration, and the byte after "<?xml" has to be a space
    // or '?'. That way "<?xml-stylesheet" is counted as a processing instruction. The length test
    // keeps bytes[at + 5] in range when the file stops right after "<?xml".
    const bool declaration =
        !declarationSeen && std::strcmp(met->opening, "<?") == 0 &&
        bytes.compare(at, 5, "<?xml") == 0 &&
        (at + 5 < bytes.size() && (bytes[at + 5] == ' ' || bytes[at + 5] == '?'));
    if (std::strcmp(met->opening, "<?") == 0) declarationSeen = true;
    if (!declaration) ++met->count;
    // The search starts after the opening, so the dashes of "<!--" cannot serve as part of "-->".
    // Markup that is never closed has already been counted, and the scan stops there.
    const std::size_t end = bytes.find(met->closing, at + std::strlen(met->opening));
    if (end == std::string::npos) break;
    at = end + std::strlen(met->closing);
  }
  std::vector<std::string> found;
  for (const Kind& kind : kinds) {
    // Kinds that were not met give no line, so a file without such markup returns an empty list.
    // Otherwise the wording follows the count: "1 comment", "2 comments".
    if (kind.count == 0) continue;
    found.push_back(std::to_string(kind.count) + " " + (kind.count == 1 ? kind.name : kind.names) +
                    ", which no save keeps");
  }
  return found;
}

}  // namespace Tool
