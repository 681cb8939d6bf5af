// A host killed without warning in the middle of its stores, hundreds of times: after every
// kill the runtime file must hold the last completed store or the one in flight, never a
// fresh document, no file may have been set aside as unreadable, and a temporary file that
// the killed process left must be gone once the next process has completed a store.
//
// KAVIX_CRASH_KILLS sets the number of kills (the long run: KAVIX_CRASH_KILLS=5000) and
// KAVIX_CRASH_SEED replays the random delays of an earlier run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "reliability_support.h"
#include "worker_protocol.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#endif

namespace Reliability {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// Every round starts a process, which costs Windows, and Wine even more, tens of milliseconds.
constexpr long kDefaultKills = 200;
#else
constexpr long kDefaultKills = 300;
#endif
// Under Wine a refused replace is retried for a while before each in-place write: fewer.
constexpr long kDefaultInPlaceKills = 100;
// How long a child stores before it is killed, after its first completed store: long enough
// for many saves, random so that the kill lands at any step of a save.
constexpr int kShortestDelayMicroseconds = 2000;
constexpr int kLongestDelayMicroseconds = 30000;
// How often a long run says how far it has come.
constexpr std::chrono::seconds kProgressInterval{30};

// The number in a setting stored as "<prefix><number>"; 0 when nothing is stored, -1 when the
// text has another form.
long StoredNumber(const std::optional<std::string>& text, const std::string& prefix) {
  if (!text) return 0;
  if (text->compare(0, prefix.size(), prefix) != 0 || text->size() == prefix.size()) return -1;
  long number = 0;
  for (std::size_t i = prefix.size(); i < text->size(); ++i) {
    const char c = (*text)[i];
    if (c < '0' || c > '9' || number > 100000000) return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

// The iteration numbers of the three settings that one store-loop iteration stores, in the
// order it stores them; 0 for a setting never stored.
struct Settings {
  long profile = 0;
  long info = 0;
  long tuning = 0;

  bool operator==(const Settings& other) const {
    return profile == other.profile && info == other.info && tuning == other.tuning;
  }
  std::string shown() const {
    return "(profile " + std::to_string(profile) + ", value " + std::to_string(info) + ", tuning " +
           std::to_string(tuning) + ")";
  }
};

Settings SettingsIn(const RuntimeFileSnapshot& file) {
  using namespace Protocol;
  return {StoredNumber(file.selectedProfile(), "profile-"),
          StoredNumber(file.profileInfo(kInfoType, kInfoElement, kInfoAttribute), "value-"),
          StoredNumber(file.selectedPeripheral(kPeripheralGuid), "tuning-")};
}

// What a child reported after its open: the three loads, "-" for none.
Settings SettingsOpened(const std::string& line, bool& wellFormed) {
  char profile[64], info[64], tuning[64];
  wellFormed = std::sscanf(line.c_str(), "opened %63s %63s %63s", profile, info, tuning) == 3;
  if (!wellFormed) return {};
  const auto text = [](const char* shown) {
    return std::string(shown) == "-" ? std::optional<std::string>() : std::string(shown);
  };
  return {StoredNumber(text(profile), "profile-"), StoredNumber(text(info), "value-"),
          StoredNumber(text(tuning), "tuning-")};
}

// Whether `found` is a state that the saves may leave: the last completed iteration, or
// each of the in-flight iteration's three saves done in turn.
bool IsPossibleState(const Settings& found, long lastDone, long inFlight) {
  const std::vector<Settings> states{{lastDone, lastDone, lastDone},
                                     {inFlight, lastDone, lastDone},
                                     {inFlight, inFlight, lastDone},
                                     {inFlight, inFlight, inFlight}};
  for (const Settings& state : states) {
    if (found == state) return true;
  }
  return false;
}

// Printed when the test ends, passed or not, so that every run shows what it proved.
struct Figures {
  unsigned seed = 0;
  long kills = 0;
  long killedMidIteration = 0;  // a "begin" without its "done"
  long partialIterationsFound = 0;
  long brokenFiles = 0;
  long staleTemporariesSeen = 0;
  long staleTemporariesCleaned = 0;
  // Saves written in place: a kill left the file torn, and its complete temporary beside it.
  long tornAfterKill = 0;
  long recoveredFromTemporary = 0;
  // Opens that did not find what the file held after the kill (or, torn, its temporary).
  long settingsLost = 0;

  ~Figures() {
    std::printf(
        "[crash figures] seed %u: kills %ld (mid-iteration %ld), files found broken %ld, "
        "files holding a partly stored iteration %ld, stale temporary files seen %ld, "
        "cleaned by the next store %ld; torn by an in-place write %ld (repaired from the "
        "temporary %ld); settings lost %ld\n",
        seed, kills, killedMidIteration, brokenFiles, partialIterationsFound, staleTemporariesSeen,
        staleTemporariesCleaned, tornAfterKill, recoveredFromTemporary, settingsLost);
    std::fflush(stdout);
  }
};

// Makes every save of the file at `path` fall back to writing in place, for as long as it
// lives: on Linux the file is bind-mounted over itself (a rename onto a mount point fails);
// on Windows a handle holds it open without delete sharing, as fopen does.
class ReplaceRefusal {
 public:
  explicit ReplaceRefusal(const std::string& path) : path_(path) {
#ifdef _WIN32
    held_ = CreateFileW(fs::u8path(path).wstring().c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    active_ = held_ != INVALID_HANDLE_VALUE;
    if (!active_) error_ = "the file could not be held open";
#else
    active_ = ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (!active_) error_ = std::string("no bind mount: ") + std::strerror(errno);
#endif
  }
  ~ReplaceRefusal() {
    if (!active_) return;
#ifdef _WIN32
    CloseHandle(held_);
#else
    ::umount2(path_.c_str(), MNT_DETACH);
#endif
  }
  ReplaceRefusal(const ReplaceRefusal&) = delete;
  ReplaceRefusal& operator=(const ReplaceRefusal&) = delete;
  bool active() const {
    return active_;
  }
  const std::string& error() const {
    return error_;
  }

 private:
  std::string path_;
  bool active_ = false;
  std::string error_;
#ifdef _WIN32
  HANDLE held_ = INVALID_HANDLE_VALUE;
#endif
};

// The kill loop; with `inPlace`, every save is refused its replace and writes in place.
void RunKills(bool inPlace, long kills);

TEST(RuntimeCrash, KilledHostLeavesTheLastOrTheInFlightStore) {
  RunKills(false, EnvironmentNumber("KAVIX_CRASH_KILLS", kDefaultKills));
}

// A kill at any moment of an in-place write leaves the file torn and the complete temporary
// beside it, or the file whole: the next open finds the last or the in-flight store.
TEST(RuntimeCrash, AKillDuringAnInPlaceWriteLeavesACompleteTemporaryTheNextOpenAdopts) {
  RunKills(true, EnvironmentNumber("KAVIX_CRASH_IN_PLACE_KILLS", kDefaultInPlaceKills));
}

void RunKills(bool inPlace, long kills) {
  // A positive seed that fits a 32-bit long, so that KAVIX_CRASH_SEED can give it back.
  const long randomSeed = static_cast<long>((std::random_device()() >> 1) | 1u);
  const auto seed = static_cast<unsigned>(EnvironmentNumber("KAVIX_CRASH_SEED", randomSeed));
  std::printf("[crash] %ld kills, seed %u (KAVIX_CRASH_SEED=%u replays the delays)\n", kills, seed,
              seed);
  std::fflush(stdout);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay(kShortestDelayMicroseconds, kLongestDelayMicroseconds);

  const std::string worker = SiblingProgram("runtime_worker");
  TestFolder folder;
  const std::string path = folder.file(kRuntimeFileName);
  std::unique_ptr<ReplaceRefusal> refusal;
  if (inPlace) {
    folder.write(kRuntimeFileName, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Runtime/>\r\n");
    refusal.reset(new ReplaceRefusal(path));
    if (!refusal->active()) GTEST_SKIP() << refusal->error();
  }
  Figures figures;
  figures.seed = seed;
  Settings stored;  // what the next open must find: the file's content after the last kill
  // The in-flight document, found in the killed process's temporary file when the kill tore
  // the runtime file during an in-place write.
  bool unplacedPending = false;
  Settings unplaced;
  long staleLeft = 0;
  std::uint32_t killedId = 0;
  auto nextProgress = std::chrono::steady_clock::now() + kProgressInterval;

  // One round more than kills: its child's first store shows the last kill's leftovers gone.
  for (long round = 1; round <= kills + 1; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round) + ", seed " + std::to_string(seed));
    const long first = std::max(stored.profile, unplacedPending ? unplaced.profile : 0) + 1;
    ChildProcess child(worker, {"store-loop", path, std::to_string(first)});

    // The store reads back what the XML library read from the file after the last kill.
    std::string line;
    ASSERT_TRUE(child.readLine(line)) << "the worker ended before opening";
    bool wellFormed = false;
    const Settings opened = SettingsOpened(line, wellFormed);
    ASSERT_TRUE(wellFormed) << line;
    if (unplacedPending) {
      if (opened == unplaced) {
        ++figures.recoveredFromTemporary;
      } else {
        ++figures.settingsLost;
      }
      ASSERT_EQ(opened, unplaced) << "opened " << opened.shown() << ", the temporary held "
                                  << unplaced.shown();
      unplacedPending = false;
    } else {
      if (!(opened == stored)) ++figures.settingsLost;
      ASSERT_EQ(opened, stored) << "opened " << opened.shown() << ", file held " << stored.shown();
    }

    // Once the first store is done, leftovers of the killed process must be gone; only this
    // child's own temporary file of the store it has begun next may be there.
    const std::string firstDone = "done " + std::to_string(first);
    while (line != firstDone) {
      ASSERT_TRUE(child.readLine(line)) << "the worker ended before " << firstDone;
    }
    for (const std::string& entry : folder.entries()) {
      std::uint32_t owner = 0;
      const bool own = IsTemporaryOf(entry, kRuntimeFileName, owner) && owner == child.id();
      ASSERT_TRUE(entry == kRuntimeFileName || own)
          << "after the first store of the next process the folder holds " << entry
          << (owner == killedId && killedId != 0 ? " (left by the killed process)" : "");
    }
    figures.staleTemporariesCleaned += staleLeft;
    if (round > kills) break;

    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    child.kill();
    ASSERT_EQ(child.wait(), ChildProcess::kKilledExitCode);
    ++figures.kills;
    killedId = child.id();
    if (std::chrono::steady_clock::now() >= nextProgress) {
      std::printf("[crash progress] %ld of %ld kills, partly stored iterations %ld\n",
                  figures.kills, kills, figures.partialIterationsFound);
      std::fflush(stdout);
      nextProgress += kProgressInterval;
    }

    long lastDone = first;
    long lastBegun = first;
    while (child.readLine(line)) {
      long number = 0;
      if (std::sscanf(line.c_str(), "begin %ld", &number) == 1) lastBegun = number;
      if (std::sscanf(line.c_str(), "done %ld", &number) == 1) lastDone = number;
    }
    if (lastBegun > lastDone) ++figures.killedMidIteration;

    std::vector<std::string> stale;
    for (const std::string& entry : folder.entries()) {
      if (entry == kRuntimeFileName) continue;
      std::uint32_t owner = 0;
      ASSERT_TRUE(IsTemporaryOf(entry, kRuntimeFileName, owner) && owner == killedId)
          << "after the kill the folder holds " << entry;
      stale.push_back(entry);
    }
    staleLeft = static_cast<long>(stale.size());
    figures.staleTemporariesSeen += staleLeft;

    // Takes the last or in-flight store from the killed process's temporary files, if one
    // holds it: where the kill left the file itself without it.
    const auto takeFromTemporaries = [&] {
      for (const std::string& entry : stale) {
        const RuntimeFileSnapshot temporary(folder.file(entry));
        if (temporary.isRuntimeFile() &&
            IsPossibleState(SettingsIn(temporary), lastDone, lastBegun)) {
          unplaced = SettingsIn(temporary);
          unplacedPending = true;
        }
      }
    };
    const RuntimeFileSnapshot file(path);
    if (inPlace && !file.isRuntimeFile()) {
      // Killed during the in-place write: the new document is whole in the temporary.
      ++figures.tornAfterKill;
      takeFromTemporaries();
      if (!unplacedPending) ++figures.brokenFiles;
      ASSERT_TRUE(unplacedPending) << "the file is torn (" << file.problem()
                                   << "), and no temporary file holds the last or the "
                                      "in-flight store";
      stored = unplaced;
      continue;
    }
    if (!file.isRuntimeFile() || file.isEmptyDocument()) ++figures.brokenFiles;
    ASSERT_TRUE(file.isRuntimeFile()) << file.problem();
    ASSERT_FALSE(file.isEmptyDocument()) << "the file is a fresh document";
    const Settings found = SettingsIn(file);
    ASSERT_TRUE(IsPossibleState(found, lastDone, lastBegun))
        << "the file holds " << found.shown() << " after \"done " << lastDone << "\" and \"begin "
        << lastBegun << "\"";
    if (found.profile != found.tuning) ++figures.partialIterationsFound;
    stored = found;
  }
}

}  // namespace
}  // namespace Reliability
