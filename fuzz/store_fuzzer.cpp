// Runs arbitrary sequences of the store's operations with arbitrary texts and checks every
// load against a small model of what must be stored. After each sequence the runtime file
// is closed and opened again, and every stored setting must read back the same.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "platform/file_system.h"
#include "store/runtime_store.h"

namespace {

// Saves need not reach the device here: what is checked is what the file holds.
class UnsyncedFileSystem : public Platform::FileSystem {
 public:
  bool flush(Platform::FileHandle) override { return true; }
  bool syncFolder(const std::string&) override { return true; }
};

// Texts that exercise the writer's and parser's special characters.
const char* const kTexts[] = {"",
                              "a",
                              "Music",
                              "value",
                              "say \"hi\"",
                              "it's",
                              "both \" and '",
                              "x:y",
                              "a b",
                              "tab\there",
                              "line\nfeed",
                              "cr\r",
                              "crlf\r\n",
                              "<tag>",
                              "a=b",
                              "/",
                              ">",
                              "&amp;",
                              "\xc3\xa9t\xc3\xa9",
                              "\xff\xfe",
                              "{GUID-1}",
                              "{guid-1}",
                              "1",
                              "_",
                              ":",
                              "9lives",
                              " lead",
                              "trail "};

std::string pickText(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) {
    return kTexts[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kTexts) - 1)];
  }
  // What a host can pass: bytes up to the first NUL.
  std::string raw = input.ConsumeRandomLengthString(24);
  return raw.substr(0, raw.find('\0'));
}

// The round-trip rules as the public header states them, written out here rather than taken
// from the library, so that a fault in the library's own checks shows as a mismatch.

// A value (a profile type, an endpoint identifier, a tuning file) is stored unless it holds
// both a double quote and an apostrophe.
bool storableValue(const std::string& text) {
  return text.find('"') == std::string::npos || text.find('\'') == std::string::npos;
}

// An element name starts with an ASCII letter, '_' or a byte of 0x80 or above, and holds no
// space, tab, CR, LF, ':', '/' or '>'.
bool storableElementName(const std::string& name) {
  if (name.empty()) return false;
  const unsigned char first = static_cast<unsigned char>(name[0]);
  const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
  if (!letter && first != '_' && first < 0x80) return false;
  return name.find_first_of(" \t\r\n:/>") == std::string::npos;
}

// An attribute name, empty or not, holds no space, tab, CR, LF, '=', '/' or '>'.
bool storableAttributeName(const std::string& name) {
  return name.find_first_of(" \t\r\n=/>") == std::string::npos;
}

struct Model {
  bool open = false;
  std::optional<int> flag;
  std::optional<std::string> profile;
  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> info;
  std::map<std::string, std::string> endpoints;
};

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "store model mismatch: %s\n", what);
    std::abort();
  }
}

void checkText(const char* loaded, const std::optional<std::string>& expected, const char* what) {
  check((loaded != nullptr) == expected.has_value(), what);
  if (loaded != nullptr) check(*expected == loaded, what);
}

// Every setting the model holds must load as the model says.
void checkAll(const Model& model) {
  checkText(Store::LoadSelectedProfile(), model.profile, "selected profile");
  for (const auto& [keys, stored] : model.info) {
    checkText(Store::LoadProfileInfo(keys.first.c_str(), keys.second.c_str(), stored.first.c_str()),
              stored.second, "profile info");
  }
  for (const auto& [guid, tuning] : model.endpoints) {
    checkText(Store::LoadSelectedPeripheral(guid.c_str()), tuning, "peripheral");
  }
  if (model.flag) check(Store::LoadKavixEnable() == *model.flag, "effect flag");
}

// The fuzzer's own folder under TMPDIR (else /tmp), made at the first use and removed with its
// content when the process exits normally, so that long runs of many processes leave nothing.
const std::string& scratchFolder() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kavix-store-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror(pattern.c_str());
      std::abort();
    }
    return pattern;
  }();
  return folder;
}

void removeScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchFolder(), ignored);
}

const std::string& runtimePath() {
  static const std::string path = [] {
    const std::string& folder = scratchFolder();
    std::atexit(removeScratchFolder);
    return folder + "/runtime.xml";
  }();
  return path;
}

void runOperation(FuzzedDataProvider& input, Model& model) {
  switch (input.ConsumeIntegralInRange(0, 10)) {
    case 0:
      if (input.ConsumeBool()) {
        Store::OpenRuntimeFile(nullptr);
      } else {
        Store::OpenRuntimeFile(runtimePath().c_str());
        model.open = true;
      }
      break;
    case 1:
      Store::CloseRuntimeFile();
      model.open = false;
      break;
    case 2: {
      int enable = input.ConsumeIntegral<int>();
      Store::SaveKavixEnable(enable);
      if (model.open) model.flag = enable == 1 ? 1 : 0;
      break;
    }
    case 3: {
      int loaded = Store::LoadKavixEnable();
      check(loaded == (model.open && model.flag ? *model.flag : 1), "LoadKavixEnable");
      if (model.open && !model.flag) model.flag = 1;
      break;
    }
    case 4: {
      std::string profile = pickText(input);
      Store::SaveSelectedProfile(profile.c_str());
      if (model.open && storableValue(profile)) model.profile = profile;
      break;
    }
    case 5:
      checkText(Store::LoadSelectedProfile(), model.open ? model.profile : std::nullopt,
                "LoadSelectedProfile");
      break;
    case 6:
      Store::SaveSystemID(pickText(input).c_str());
      break;
    case 7: {
      std::string type = pickText(input), element = pickText(input);
      std::string attribute = pickText(input), value = pickText(input);
      Store::SaveProfileInfo(type.c_str(), element.c_str(), attribute.c_str(), value.c_str());
      bool accepted = storableElementName(element) && storableAttributeName(attribute) &&
                      storableValue(type) && storableValue(value);
      if (model.open && accepted) model.info[{type, element}] = {attribute, value};
      break;
    }
    case 8: {
      std::string type = pickText(input), element = pickText(input), attribute = pickText(input);
      std::optional<std::string> expected;
      auto found = model.info.find({type, element});
      if (model.open && found != model.info.end() && found->second.first == attribute) {
        expected = found->second.second;
      }
      checkText(Store::LoadProfileInfo(type.c_str(), element.c_str(), attribute.c_str()), expected,
                "LoadProfileInfo");
      break;
    }
    case 9: {
      std::string guid = pickText(input), tuning = pickText(input);
      Store::SaveSelectedPeripheral(guid.c_str(), tuning.c_str());
      if (model.open && storableValue(guid) && storableValue(tuning)) {
        model.endpoints[guid] = tuning;
      }
      break;
    }
    default: {
      std::string guid = pickText(input);
      std::optional<std::string> expected;
      auto found = model.endpoints.find(guid);
      if (model.open && found != model.endpoints.end()) expected = found->second;
      checkText(Store::LoadSelectedPeripheral(guid.c_str()), expected, "LoadSelectedPeripheral");
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static UnsyncedFileSystem fileSystem;
  Platform::setFileSystem(&fileSystem);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Every sequence starts from a fresh runtime file.
  std::remove(runtimePath().c_str());
  std::remove((runtimePath() + ".bad").c_str());
  Store::OpenRuntimeFile(runtimePath().c_str());
  Model model;
  model.open = true;

  FuzzedDataProvider input(data, size);
  for (int operations = 0; operations < 64 && input.remaining_bytes() > 0; ++operations) {
    runOperation(input, model);
  }

  // The round trip: what was stored is what the file gives back.
  Store::CloseRuntimeFile();
  Store::OpenRuntimeFile(runtimePath().c_str());
  model.open = true;
  checkAll(model);
  check(access((runtimePath() + ".bad").c_str(), F_OK) != 0, "no unreadable runtime file");
  Store::CloseRuntimeFile();
  return 0;
}
