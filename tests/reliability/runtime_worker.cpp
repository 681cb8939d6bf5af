// A host process for the reliability tests: it loads the runtime library as any host does and
// stores or reads settings in a loop, reporting each step on its standard output, one line at
// a time and flushed at once, so that a test that kills it knows what it had begun and done.
//
//   runtime_worker store-loop PATH FIRST   opens, reports "opened PROFILE INFO TUNING" (the
//       loads, "-" for none), then for i = FIRST, FIRST+1, ... forever: "begin i", stores
//       profile-i, value-i and tuning-i, "done i"
//   runtime_worker seed PATH               stores the seed settings, reports "seeded"
//   runtime_worker writer PATH ID SECONDS  opens once, stores its own settings in a loop for
//       the time, reports "writer stores N seedless-opens S in-place I" (I: the saves that
//       were written in place because the replace was refused)
//   runtime_worker reader PATH SECONDS     opens and closes in a loop for the time, checking
//       the seed after each open; reports "reader opens N failures F"
//   runtime_worker log-loop PATH COUNT     opens PATH (in a folder that does not exist) and
//       makes COUNT logged events, two codes by turns so that none is a repeat; reports
//       "logged COUNT"
// Exit code 0 when the mode ran, 1 when a check failed, 2 for a wrong command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kavix_runtime.h"
#include "worker_protocol.h"

namespace {

using Reliability::Protocol::kInfoAttribute;
using Reliability::Protocol::kInfoElement;
using Reliability::Protocol::kInfoType;
using Reliability::Protocol::kPeripheralGuid;
using Reliability::Protocol::kSeedGuid;
using Reliability::Protocol::kSeedInfoType;
using Reliability::Protocol::kSeedInfoValue;
using Reliability::Protocol::kSeedProfile;
using Reliability::Protocol::kSeedTuning;

// Reports failures in detail only for the first few, so a bad run stays readable.
constexpr long kDetailedFailures = 5;

// One line on standard output, written through at once: a kill right after it cannot lose it.
void Report(const std::string& line) {
  const std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::string Shown(const char* text) {
  return text == nullptr ? std::string("-") : text;
}

bool Equals(const char* text, const char* expected) {
  return text != nullptr && std::strcmp(text, expected) == 0;
}

// Whether the open document holds every seed setting; `why` names what is missing.
bool HoldsSeed(std::string& why) {
  const char* profile = LoadSelectedProfile();
  const char* info = LoadProfileInfo(kSeedInfoType, kInfoElement, kInfoAttribute);
  const char* tuning = LoadSelectedPeripheral(kSeedGuid);
  if (Equals(info, kSeedInfoValue) && Equals(tuning, kSeedTuning) && profile != nullptr) {
    return true;
  }
  why = "selected profile " + Shown(profile) + ", seed info " + Shown(info) + ", seed tuning " +
        Shown(tuning);
  return false;
}

class Deadline {
 public:
  explicit Deadline(double seconds)
      : end_(std::chrono::steady_clock::now() +
             std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                 std::chrono::duration<double>(seconds))) {}
  bool passed() const { return std::chrono::steady_clock::now() >= end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

int StoreLoop(const char* path, long first) {
  OpenRuntimeFile(path);
  Report("opened " + Shown(LoadSelectedProfile()) + " " +
         Shown(LoadProfileInfo(kInfoType, kInfoElement, kInfoAttribute)) + " " +
         Shown(LoadSelectedPeripheral(kPeripheralGuid)));
  for (long i = first;; ++i) {
    const std::string number = std::to_string(i);
    Report("begin " + number);
    SaveSelectedProfile(("profile-" + number).c_str());
    SaveProfileInfo(kInfoType, kInfoElement, kInfoAttribute, ("value-" + number).c_str());
    SaveSelectedPeripheral(kPeripheralGuid, ("tuning-" + number).c_str());
    Report("done " + number);
  }
}

int Seed(const char* path) {
  OpenRuntimeFile(path);
  SaveKavixEnable(1);
  SaveSelectedProfile(kSeedProfile);
  SaveSystemID("seed-system");
  SaveProfileInfo(kSeedInfoType, kInfoElement, kInfoAttribute, kSeedInfoValue);
  SaveSelectedPeripheral(kSeedGuid, kSeedTuning);
  std::string why;
  const bool seeded = HoldsSeed(why);
  CloseRuntimeFile();
  if (!seeded) {
    std::fprintf(stderr, "seed: the document lacks its own stores: %s\n", why.c_str());
    return 1;
  }
  Report("seeded");
  return 0;
}

int Writer(const char* path, const std::string& id, double seconds) {
  const Deadline deadline(seconds);
  OpenRuntimeFile(path);
  // A writer that opened a fresh document would write every later store without the seed.
  std::string why;
  const long seedlessOpens = HoldsSeed(why) ? 0 : 1;
  if (seedlessOpens != 0)
    std::fprintf(stderr, "writer %s opened without the seed: %s\n", id.c_str(), why.c_str());
  const std::string type = "writer-" + id;
  const std::string guid = "{writer-" + id + "}";
  long stores = 0;
  long inPlace = 0;
  const auto countInPlace = [&inPlace] {
    if (KavixGetLastResult() == KAVIX_RESULT_SAVED_IN_PLACE) ++inPlace;
  };
  while (!deadline.passed()) {
    const std::string number = std::to_string(stores);
    SaveSelectedProfile((type + "-" + number).c_str());
    countInPlace();
    SaveProfileInfo(type.c_str(), kInfoElement, kInfoAttribute, number.c_str());
    countInPlace();
    SaveSelectedPeripheral(guid.c_str(), ("tuning-" + number).c_str());
    countInPlace();
    SaveKavixEnable(static_cast<int>(stores % 2));
    countInPlace();
    stores += 4;
  }
  CloseRuntimeFile();
  Report("writer stores " + std::to_string(stores) + " seedless-opens " +
         std::to_string(seedlessOpens) + " in-place " + std::to_string(inPlace));
  return seedlessOpens == 0 ? 0 : 1;
}

int Reader(const char* path, double seconds) {
  const Deadline deadline(seconds);
  long opens = 0;
  long failures = 0;
  while (!deadline.passed()) {
    OpenRuntimeFile(path);
    ++opens;
    std::string why;
    if (!HoldsSeed(why)) {
      ++failures;
      if (failures <= kDetailedFailures) {
        std::fprintf(stderr, "reader: open %ld found no seed: %s\n", opens, why.c_str());
      }
    }
    CloseRuntimeFile();
  }
  Report("reader opens " + std::to_string(opens) + " failures " + std::to_string(failures));
  return failures == 0 ? 0 : 1;
}

int LogLoop(const char* path, long count) {
  OpenRuntimeFile(path);
  for (long i = 0; i < count; ++i) SaveSelectedProfile(i % 2 == 0 ? "logged" : nullptr);
  CloseRuntimeFile();
  Report("logged " + std::to_string(count));
  return 0;
}

bool ParseNumber(const char* text, double& number) {
  char* end = nullptr;
  number = std::strtod(text, &end);
  return end != text && *end == '\0' && number >= 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: runtime_worker store-loop PATH FIRST | seed PATH | "
               "writer PATH ID SECONDS | reader PATH SECONDS | log-loop PATH COUNT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  const char* path = argv[2];
  double number = 0;
  if (mode == "store-loop" && argc == 4 && ParseNumber(argv[3], number)) {
    return StoreLoop(path, static_cast<long>(number));
  }
  if (mode == "seed" && argc == 3) return Seed(path);
  if (mode == "writer" && argc == 5 && ParseNumber(argv[4], number)) {
    return Writer(path, argv[3], number);
  }
  if (mode == "reader" && argc == 4 && ParseNumber(argv[3], number)) return Reader(path, number);
  if (mode == "log-loop" && argc == 4 && ParseNumber(argv[3], number)) {
    return LogLoop(path, static_cast<long>(number));
  }
  return Usage();
}
