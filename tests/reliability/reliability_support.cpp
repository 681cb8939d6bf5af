/*
 * Checks what a run left on disk and tells the tests how to run. A snapshot parses the file once
 * in its constructor, and the lookups then search that tree, so a later save shows only in a new
 * snapshot. A null root_ stands for every failed read: the lookups answer it with nullopt, and
 * problem_ holds the reason. The other functions match temporary file names, read run lengths from
 * the environment and detect Wine.
 */
#include "reliability_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace Reliability {

namespace fs = std::filesystem;

namespace {

// Passes a null element through as a null attribute, so a findChild that found nothing needs no
// check of its own.
const Orlo::XmlAttribute* attributeOf(const Orlo::XmlElement* element, const std::string& name) {
  return element == nullptr ? nullptr : element->findAttribute(name);
}

// Keeps a missing attribute (nullopt) apart from one that is present but empty.
std::optional<std::string> valueOf(const Orlo::XmlAttribute* attribute) {
  if (attribute == nullptr) return std::nullopt;
  return std::string(attribute->value);
}

bool allDigits(const std::string& text, std::size_t from, std::size_t to) {
  // all_of is true for an empty range, so a name without a process id must be refused here.
  if (from >= to) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                     text.begin() + static_cast<std::ptrdiff_t>(to),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool IsTemporaryOf(const std::string& entry, const std::string& fileName, std::uint32_t& owner) {
  const std::string suffix = ".tmp";
  const std::size_t start = fileName.size() + 1;
  // The length test comes first: it keeps the index and the suffix offset below within the entry.
  if (entry.size() <= start + suffix.size() || entry.compare(0, fileName.size(), fileName) != 0 ||
      entry[fileName.size()] != '.' ||
      entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const std::size_t dot = entry.find('.', start);
  if (dot == std::string::npos || !allDigits(entry, start, dot)) return false;
  // For "runtime.xml.12.tmp" the dot found at 14 is the suffix's own, and 15 >= 14 refuses it.
  if (dot + 1 >= entry.size() - suffix.size()) return false;  // no random part
  owner = static_cast<std::uint32_t>(std::stoul(entry.substr(start, dot - start)));
  return true;
}

RuntimeFileSnapshot::RuntimeFileSnapshot(const std::string& path) {
  std::error_code error;
  if (!fs::exists(fs::u8path(path), error)) {
    problem_ = "the file does not exist";
    return;
  }
  exists_ = true;
  try {
    root_.reset(Orlo::XmlElement::parseFile(path));
  } catch (const std::exception& e) {
    problem_ = std::string("the file does not parse: ") + e.what();
    return;
  }
  if (root_->name != "Runtime") {
    problem_ = "the root element is <" + std::string(root_->name) + ">";
    // Dropped only after the message has copied the name out of the tree.
    root_.reset();
  }
}

RuntimeFileSnapshot::~RuntimeFileSnapshot() = default;

bool RuntimeFileSnapshot::isEmptyDocument() const {
  return root_ != nullptr && root_->children.empty();
}

std::optional<std::string> RuntimeFileSnapshot::selectedProfile() const {
  if (root_ == nullptr) return std::nullopt;
  return valueOf(attributeOf(root_->findChild("selected_profile"), "value"));
}

std::optional<std::string> RuntimeFileSnapshot::profileInfo(const std::string& type,
                                                            const std::string& element,
                                                            const std::string& attribute) const {
  if (root_ == nullptr) return std::nullopt;
  for (const Orlo::XmlElement* profile : root_->children) {
    const Orlo::XmlAttribute* profileType = attributeOf(profile, "type");
    if (profile->name != "profile" || profileType == nullptr ||
        std::string_view(profileType->value) != type) {
      continue;
    }
    if (const Orlo::XmlElement* info = profile->findChild(element)) {
      // The first profile of this type that has the element decides, even when the attribute is
      // missing; those without the element are passed over.
      return valueOf(info->findAttribute(attribute));
    }
  }
  return std::nullopt;
}

std::optional<std::string> RuntimeFileSnapshot::selectedPeripheral(const std::string& guid) const {
  if (root_ == nullptr) return std::nullopt;
  const Orlo::XmlElement* peripheral = root_->findChild("peripheral");
  if (peripheral == nullptr) return std::nullopt;
  for (const Orlo::XmlElement* endpoint : peripheral->children) {
    const Orlo::XmlAttribute* id = attributeOf(endpoint, "guid");
    if (endpoint->name == "endpoint" && id != nullptr && std::string_view(id->value) == guid) {
      return valueOf(endpoint->findAttribute("tuning_file"));
    }
  }
  return std::nullopt;
}

long EnvironmentNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // Text such as "12x" stops before its end, and text without digits gives 0, so both yield the
  // fallback.
  return (*end == '\0' && value > 0) ? value : fallback;
}

bool UnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace Reliability
