// Several host processes that store in loops while several others open the runtime file in
// loops, all at once: no reader may find the file unreadable or missing (it would write a
// fresh document over everyone's settings), no file may be set aside as unreadable, and the
// settings stored before the run must survive it.
//
// KAVIX_CONCURRENCY_SECONDS sets how long the processes run (the long run: 60).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "reliability_support.h"
#include "worker_protocol.h"

namespace Reliability {
namespace {

constexpr long kDefaultSeconds = 3;
constexpr int kWriters = 3;
constexpr int kReaders = 3;

struct Figures {
  long seconds = 0;
  long writerStores = 0;
  long seedlessWriterOpens = 0;
  long readerOpens = 0;
  long readerFailures = 0;
  long rejectedFiles = 0;

  ~Figures() {
    std::printf(
        "[concurrency figures] %ld s, %d writers: stores %ld, opens without the seed %ld; "
        "%d readers: opens %ld, failures %ld; files set aside as unreadable %ld\n",
        seconds, kWriters, writerStores, seedlessWriterOpens, kReaders, readerOpens,
        readerFailures, rejectedFiles);
    std::fflush(stdout);
  }
};

void ExpectSeed(const RuntimeFileSnapshot& file) {
  using namespace Protocol;
  ASSERT_TRUE(file.isRuntimeFile()) << file.problem();
  EXPECT_EQ(file.profileInfo(kSeedInfoType, kInfoElement, kInfoAttribute),
            std::optional<std::string>(kSeedInfoValue));
  EXPECT_EQ(file.selectedPeripheral(kSeedGuid), std::optional<std::string>(kSeedTuning));
}

TEST(RuntimeConcurrency, WritersAndReadersKeepEverySetting) {
  Figures figures;
  figures.seconds = EnvironmentNumber("KAVIX_CONCURRENCY_SECONDS", kDefaultSeconds);
  const std::string worker = SiblingProgram("runtime_worker");
  ScratchFolder folder;
  const std::string path = folder.file(kRuntimeFileName);

  {
    ChildProcess seeder(worker, {"seed", path});
    std::string line;
    ASSERT_TRUE(seeder.readLine(line) && line == "seeded") << "the seed was not stored";
    ASSERT_EQ(seeder.wait(), 0);
  }
  ExpectSeed(RuntimeFileSnapshot(path));

  const std::string seconds = std::to_string(figures.seconds);
  std::vector<std::unique_ptr<ChildProcess>> writers;
  std::vector<std::unique_ptr<ChildProcess>> readers;
  for (int i = 0; i < kWriters || i < kReaders; ++i) {
    if (i < kWriters) {
      writers.push_back(std::make_unique<ChildProcess>(
          worker, std::vector<std::string>{"writer", path, std::to_string(i + 1), seconds}));
    }
    if (i < kReaders) {
      readers.push_back(std::make_unique<ChildProcess>(
          worker, std::vector<std::string>{"reader", path, seconds}));
    }
  }

  for (auto& writer : writers) {
    std::string line;
    long stores = 0;
    long seedless = 0;
    ASSERT_TRUE(writer->readLine(line)) << "a writer ended without its figures";
    ASSERT_EQ(std::sscanf(line.c_str(), "writer stores %ld seedless-opens %ld", &stores,
                          &seedless),
              2)
        << line;
    figures.writerStores += stores;
    figures.seedlessWriterOpens += seedless;
    EXPECT_GT(stores, 0) << "a writer stored nothing";
    EXPECT_EQ(writer->wait(), seedless == 0 ? 0 : 1);
  }
  for (auto& reader : readers) {
    std::string line;
    long opens = 0;
    long failures = 0;
    ASSERT_TRUE(reader->readLine(line)) << "a reader ended without its figures";
    ASSERT_EQ(std::sscanf(line.c_str(), "reader opens %ld failures %ld", &opens, &failures), 2)
        << line;
    figures.readerOpens += opens;
    figures.readerFailures += failures;
    EXPECT_GT(opens, 0) << "a reader opened nothing";
    EXPECT_EQ(reader->wait(), failures == 0 ? 0 : 1);
  }

  for (const std::string& entry : folder.entries()) {
    if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, kRejectedSuffix) == 0) {
      ++figures.rejectedFiles;
    }
  }
  EXPECT_EQ(figures.seedlessWriterOpens, 0) << "a writer opened a fresh document";
  EXPECT_EQ(figures.readerFailures, 0) << "readers opened a document without the seed";
  EXPECT_EQ(figures.rejectedFiles, 0) << "a file was set aside as unreadable";
  // Every process ended normally, so none may have left a temporary file.
  EXPECT_EQ(folder.entries(), std::vector<std::string>{kRuntimeFileName});
  ExpectSeed(RuntimeFileSnapshot(path));
}

}  // namespace
}  // namespace Reliability
