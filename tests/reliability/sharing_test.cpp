// Two host processes on one runtime file, through the real file system: in turns, in each
// sharing mode, and freely at the same time in merge mode; and the lock's bound against a
// holder that was killed and one that never lets go.
//
// KAVIX_SHARING_TURNS and KAVIX_SHARING_SECONDS set the length of the runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "kavix_runtime.h"
#include "reliability_support.h"

namespace Reliability {
namespace {

constexpr long kDefaultTurns = 1000;
constexpr long kDefaultWineTurns = 200;
constexpr long kDefaultSeconds = 3;

std::string Worker() {
  return SiblingProgram("sharing_worker");
}

std::optional<std::string> LastValue(const RuntimeFileSnapshot& file, const std::string& id) {
  return file.profileInfo("worker-" + id, "counter", "value");
}

struct Store {
  long turn = 0;
  std::vector<int> codes;
};

// Runs two workers in turns and returns each one's reported stores.
std::vector<std::vector<Store>> RunInTurns(const TestFolder& folder, int mode, long turns) {
  const std::string path = folder.file(kRuntimeFileName);
  const std::string turnFile = folder.file("turn");
  std::vector<std::unique_ptr<ChildProcess>> workers;
  for (const char* id : {"0", "1"}) {
    workers.push_back(std::make_unique<ChildProcess>(
        Worker(), std::vector<std::string>{"turns", path, id, std::to_string(turns),
                                           std::to_string(mode), turnFile}));
    std::string line;
    EXPECT_TRUE(workers.back()->readLine(line) && line == "opened") << line;
  }
  // Both have read the file: the first turn is worker 0's.
  std::ofstream(turnFile, std::ios::binary) << "0 0\n";
  std::vector<std::vector<Store>> stores(2);
  for (std::size_t id = 0; id < 2; ++id) {
    std::string line;
    while (workers[id]->readLine(line)) {
      Store store;
      int first = 0;
      int second = -1;
      const int read = std::sscanf(line.c_str(), "store %ld %d %d", &store.turn, &first, &second);
      EXPECT_GE(read, 2) << line;
      store.codes.push_back(first);
      if (read == 3) store.codes.push_back(second);
      stores[id].push_back(store);
    }
    EXPECT_EQ(workers[id]->wait(), 0) << "worker " << id;
  }
  return stores;
}

long Turns() {
  // Wine starts and switches processes slowly: fewer turns there, the same cases.
  return EnvironmentNumber("KAVIX_SHARING_TURNS", UnderWine() ? kDefaultWineTurns : kDefaultTurns);
}

TEST(SharingTest, MergingWorkersInTurnsKeepBothSettings) {
  TestFolder folder;
  const long turns = Turns();
  const auto stores = RunInTurns(folder, KAVIX_SHARING_MERGE, turns);
  long merged = 0;
  for (const auto& worker : stores) {
    ASSERT_EQ(static_cast<long>(worker.size()), turns);
    for (const Store& store : worker) {
      for (const int code : store.codes) {
        EXPECT_LT(code, KAVIX_RESULT_NO_DOCUMENT) << "turn " << store.turn;
        EXPECT_NE(code, KAVIX_RESULT_REPLACED_CHANGES) << "turn " << store.turn;
        EXPECT_NE(code, KAVIX_RESULT_UNLOCKED) << "turn " << store.turn;
        if (code == KAVIX_RESULT_MERGED) ++merged;
      }
    }
  }
  // Every store but worker 0's first finds the other's save before it.
  EXPECT_EQ(merged, 2 * turns - 1);
  const RuntimeFileSnapshot file(folder.file(kRuntimeFileName));
  ASSERT_TRUE(file.isRuntimeFile()) << file.problem();
  EXPECT_EQ(LastValue(file, "0"), std::to_string(turns - 1));
  EXPECT_EQ(LastValue(file, "1"), std::to_string(turns - 1));
}

TEST(SharingTest, LastWriterWorkersInTurnsReportEachReplacedSave) {
  TestFolder folder;
  const long turns = Turns();
  const auto stores = RunInTurns(folder, KAVIX_SHARING_LAST_WRITER, turns);
  for (std::size_t id = 0; id < 2; ++id) {
    ASSERT_EQ(static_cast<long>(stores[id].size()), turns);
    for (const Store& store : stores[id]) {
      // The other worker saved since this one's last save, except before worker 0's very
      // first store; a second store in a row follows this worker's own save.
      const bool otherSavedBefore = id == 1 || store.turn > 0;
      EXPECT_EQ(store.codes[0], otherSavedBefore ? KAVIX_RESULT_REPLACED_CHANGES : KAVIX_RESULT_OK)
          << "worker " << id << " turn " << store.turn;
      if (store.codes.size() == 2) {
        EXPECT_EQ(store.codes[1], KAVIX_RESULT_OK) << "worker " << id << " turn " << store.turn;
      }
    }
  }
  // The last writer wins: worker 1's document, which never read worker 0's value.
  const RuntimeFileSnapshot file(folder.file(kRuntimeFileName));
  ASSERT_TRUE(file.isRuntimeFile()) << file.problem();
  EXPECT_EQ(LastValue(file, "1"), std::to_string(turns - 1));
  EXPECT_FALSE(LastValue(file, "0").has_value());
}

TEST(SharingTest, MergingWorkersAtTheSameTimeKeepEachLastSave) {
  TestFolder folder;
  const std::string path = folder.file(kRuntimeFileName);
  const std::string seconds =
      std::to_string(EnvironmentNumber("KAVIX_SHARING_SECONDS", kDefaultSeconds));
  std::vector<std::unique_ptr<ChildProcess>> workers;
  for (const char* id : {"0", "1"}) {
    workers.push_back(std::make_unique<ChildProcess>(
        Worker(), std::vector<std::string>{"loop", path, id, seconds}));
  }
  std::vector<long> last(2, -1);
  for (std::size_t id = 0; id < 2; ++id) {
    std::string line;
    long failures = 0;
    long stores = 0;
    ASSERT_TRUE(workers[id]->readLine(line)) << "worker " << id << " ended without figures";
    ASSERT_EQ(std::sscanf(line.c_str(), "last %ld failures %ld stores %ld", &last[id], &failures,
                          &stores),
              3)
        << line;
    std::printf("[sharing figures] worker %zu: %ld stores, last saved %ld\n", id, stores, last[id]);
    EXPECT_EQ(failures, 0) << "worker " << id;
    EXPECT_GE(last[id], 0) << "worker " << id << " saved nothing";
    EXPECT_EQ(workers[id]->wait(), 0);
  }
  const RuntimeFileSnapshot file(path);
  ASSERT_TRUE(file.isRuntimeFile()) << file.problem();
  EXPECT_EQ(LastValue(file, "0"), std::to_string(last[0]));
  EXPECT_EQ(LastValue(file, "1"), std::to_string(last[1]));
}

// A holder of the lock that is killed: the system releases its lock, so the next merging
// store takes it without waiting for the bound.
TEST(SharingTest, AKilledHolderOfTheLockHoldsNobodyUp) {
  TestFolder folder;
  const std::string path = folder.file(kRuntimeFileName);
  ChildProcess holder(Worker(), {"hold", path});
  std::string line;
  ASSERT_TRUE(holder.readLine(line) && line == "holding") << line;
  holder.kill();
  holder.wait();
  ChildProcess store(Worker(), {"once", path});
  ASSERT_TRUE(store.readLine(line)) << "the store ended without figures";
  EXPECT_EQ(store.wait(), 0);
  int code = -1;
  long took = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "code %d ms %ld", &code, &took), 2) << line;
  EXPECT_EQ(code, KAVIX_RESULT_OK) << "the lock was not had";
  EXPECT_LT(took, KAVIX_RUNTIME_OPEN_WAIT_MS);
}

}  // namespace
}  // namespace Reliability
