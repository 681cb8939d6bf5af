// The generator of benchmark runtime files.
#include "bench/runtime_file_generator.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "store/runtime_store.h"

namespace Bench {
namespace {

// Profile types and the named values each holds, as a product writes them.
const char* const kProfileTypes[] = {"Music", "Movie", "Game", "Voice", "Custom"};
const char* const kInfoNames[] = {"bass_enhancer", "dialog_enhancer", "volume_leveler",
                                  "surround_virtualizer", "graphic_equalizer"};

// One step of a 64-bit linear congruential generator (Knuth's MMIX constants).
std::uint64_t nextRandom(std::uint64_t& state) {
  // Unsigned overflow wraps modulo 2^64, which is the generator's modulus, so no reduction is
  // written.
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return state;
}

// The unique_ptr guards the element only until it is attached; release() then leaves it to the
// parent.
void addValueElement(Orlo::XmlElement& parent, const char* name, const std::string& value) {
  std::unique_ptr<Orlo::XmlElement> element(new Orlo::XmlElement(name, ""));
  element->appendAttribute(new Orlo::XmlAttribute("value", value, ""));
  parent.appendChild(element.release());
}

}  // namespace

// Depends on the index alone, so a smaller file's endpoints are the first ones of a larger file.
// Distinct indexes give distinct identifiers: the XOR and the odd multiplier map each state to a
// different a, and all 64 bits of a are printed.
std::string endpointId(std::size_t index) {
  // A Windows audio endpoint identifier: a device part and a GUID, 55 bytes.
  std::uint64_t state = 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(index);
  const std::uint64_t a = nextRandom(state);
  const std::uint64_t b = nextRandom(state);
  char text[64];
  // The fixed prefix takes 17 characters and the braced GUID 38, so the 55 and the terminator fit
  // in text.
  std::snprintf(text, sizeof text, "{0.0.0.00000000}.{%08x-%04x-%04x-%04x-%012llx}",
                static_cast<unsigned>(a >> 32), static_cast<unsigned>((a >> 16) & 0xFFFF),
                static_cast<unsigned>(a & 0xFFFF), static_cast<unsigned>(b >> 48),
                static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
  return text;
}

// The caller owns the returned tree. With zero endpoints the peripheral element is still there,
// only empty.
Orlo::XmlElement* generateRuntimeDocument(std::size_t endpoints) {
  std::unique_ptr<Orlo::XmlElement> root(new Orlo::XmlElement(Store::kRootName, ""));
  addValueElement(*root, "kavix_enabled", "1");
  addValueElement(*root, "selected_profile", "Music");
  addValueElement(*root, "system_id", "HOST-7F3A-0042");
  // A fixed seed makes the levels the same in every run and for every endpoint count.
  std::uint64_t state = 42;
  for (const char* type : kProfileTypes) {
    std::unique_ptr<Orlo::XmlElement> profile(new Orlo::XmlElement("profile", ""));
    profile->appendAttribute(new Orlo::XmlAttribute("type", type, ""));
    for (const char* info : kInfoNames) {
      std::unique_ptr<Orlo::XmlElement> element(new Orlo::XmlElement(info, ""));
      // The remainder keeps levels within 0 to 99.
      element->appendAttribute(
          new Orlo::XmlAttribute("level", std::to_string(nextRandom(state) % 100), ""));
      profile->appendChild(element.release());
    }
    root->appendChild(profile.release());
  }
  std::unique_ptr<Orlo::XmlElement> peripheral(new Orlo::XmlElement("peripheral", ""));
  for (std::size_t i = 0; i < endpoints; ++i) {
    char tuning[32];
    // Index 7 gives tunings/ep000007.xml. The remainder holds the number to six digits, so each
    // name has the same length; index 1000000 would reuse the name of index 0, while its guid
    // stays distinct.
    std::snprintf(tuning, sizeof tuning, "tunings/ep%06zu.xml", i % 1000000);
    std::unique_ptr<Orlo::XmlElement> endpoint(new Orlo::XmlElement("endpoint", ""));
    endpoint->appendAttribute(new Orlo::XmlAttribute("guid", endpointId(i), ""));
    endpoint->appendAttribute(new Orlo::XmlAttribute("tuning_file", tuning, ""));
    peripheral->appendChild(endpoint.release());
  }
  root->appendChild(peripheral.release());
  return root.release();
}

std::string generateRuntimeFile(std::size_t endpoints) {
  // Owning the tree here frees it on return, even if rendering throws.
  std::unique_ptr<Orlo::XmlElement> root(generateRuntimeDocument(endpoints));
  return Store::RenderRuntimeFile(*root);
}

}  // namespace Bench
