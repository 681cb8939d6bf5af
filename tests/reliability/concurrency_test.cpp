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
// KAVIX_CONCURRENCY_WRITERS and KAVIX_CONCURRENCY_READERS change these for a long run.
constexpr long kDefaultWriters = 3;
constexpr long kDefaultReaders = 3;

// Printed when the test ends, passed or not, so that every run shows what it proved.
struct Figures {
  long seconds = 0;
  long writers = 0;
  long readers = 0;
  long writerStores = 0;
  long inPlaceSaves = 0;  // a replace refused while others held the file: written in place
  long seedlessWriterOpens = 0;
  long readerOpens = 0;
  long readerFailures = 0;
  long rejectedFiles = 0;
  bool seedKept = false;
  long strayFiles = 0;

  ~Figures() {
    std::printf(
        "[concurrency figures] %ld s, %ld writers: stores %ld (written in place %ld), opens "
        "without the seed %ld; %ld readers: opens %ld, failures %ld; files set aside as "
        "unreadable %ld; stray files %ld; seed kept at the end %s\n",
        seconds, writers, writerStores, inPlaceSaves, seedlessWriterOpens, readers, readerOpens,
        readerFailures, rejectedFiles, strayFiles, seedKept ? "yes" : "no");
    std::fflush(stdout);
  }
};

bool HoldsSeed(const RuntimeFileSnapshot& file) {
  using namespace Protocol;
  return file.profileInfo(kSeedInfoType, kInfoElement, kInfoAttribute) == kSeedInfoValue &&
         file.selectedPeripheral(kSeedGuid) == kSeedTuning;
}

TEST(RuntimeConcurrency, WritersAndReadersKeepEverySetting) {
  Figures figures;
  figures.seconds = EnvironmentNumber("KAVIX_CONCURRENCY_SECONDS", kDefaultSeconds);
  figures.writers = EnvironmentNumber("KAVIX_CONCURRENCY_WRITERS", kDefaultWriters);
  figures.readers = EnvironmentNumber("KAVIX_CONCURRENCY_READERS", kDefaultReaders);
  const long writerCount = figures.writers;
  const long readerCount = figures.readers;
  const std::string worker = SiblingProgram("runtime_worker");
  TestFolder folder;
  const std::string path = folder.file(kRuntimeFileName);

  {
    ChildProcess seeder(worker, {"seed", path});
    std::string line;
    ASSERT_TRUE(seeder.readLine(line) && line == "seeded") << "the seed was not stored";
    ASSERT_EQ(seeder.wait(), 0);
  }
  {
    const RuntimeFileSnapshot seeded(path);
    ASSERT_TRUE(seeded.isRuntimeFile()) << seeded.problem();
    ASSERT_TRUE(HoldsSeed(seeded)) << "the seed is not in the file";
  }

  const std::string seconds = std::to_string(figures.seconds);
  std::vector<std::unique_ptr<ChildProcess>> writers;
  std::vector<std::unique_ptr<ChildProcess>> readers;
  for (long i = 0; i < writerCount || i < readerCount; ++i) {
    if (i < writerCount) {
      writers.push_back(std::make_unique<ChildProcess>(
          worker, std::vector<std::string>{"writer", path, std::to_string(i + 1), seconds}));
    }
    if (i < readerCount) {
      readers.push_back(std::make_unique<ChildProcess>(
          worker, std::vector<std::string>{"reader", path, seconds}));
    }
  }

  for (auto& writer : writers) {
    std::string line;
    long stores = 0;
    long seedless = 0;
    long inPlace = 0;
    ASSERT_TRUE(writer->readLine(line)) << "a writer ended without its figures";
    ASSERT_EQ(std::sscanf(line.c_str(), "writer stores %ld seedless-opens %ld in-place %ld",
                          &stores, &seedless, &inPlace),
              3)
        << line;
    figures.writerStores += stores;
    figures.inPlaceSaves += inPlace;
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

  // Every process ended normally, so none may have left a temporary file.
  std::vector<std::string> strays;
  for (const std::string& entry : folder.entries()) {
    if (entry == kRuntimeFileName) continue;
    if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, kRejectedSuffix) == 0) {
      ++figures.rejectedFiles;
    } else {
      strays.push_back(entry);
    }
  }
  figures.strayFiles = static_cast<long>(strays.size());
  EXPECT_TRUE(strays.empty()) << "the folder holds " << strays.size() << " stray files, first "
                              << (strays.empty() ? std::string() : strays.front());
  const RuntimeFileSnapshot file(path);
  ASSERT_TRUE(file.isRuntimeFile()) << file.problem();
  figures.seedKept = HoldsSeed(file);

  EXPECT_EQ(figures.seedlessWriterOpens, 0) << "a writer opened a fresh document";
  EXPECT_EQ(figures.readerFailures, 0) << "readers opened a document without the seed";
  EXPECT_EQ(figures.rejectedFiles, 0) << "a file was set aside as unreadable";
  EXPECT_TRUE(figures.seedKept) << "the seed is gone from the file";
}

}  // namespace
}  // namespace Reliability
