// Each file operation of a save fails in turn, once or every time: the file always holds
// exactly the old or the new bytes, and no temporary file is left.
#include <gtest/gtest.h>

#include <iostream>
#include <set>

#include "platform/durable_write.h"
#include "platform/file_system.h"
#include "test_folder.h"

namespace {

using Platform::FileHandle;
using Platform::FileSystem;
using Platform::kInvalidFile;

enum class Operation { createNew, write, flush, close, replace, syncFolder, openTruncated };

const char* nameOf(Operation operation) {
  switch (operation) {
    case Operation::createNew:
      return "createNew";
    case Operation::write:
      return "write";
    case Operation::flush:
      return "flush";
    case Operation::close:
      return "close";
    case Operation::replace:
      return "replace";
    case Operation::syncFolder:
      return "syncFolder";
    case Operation::openTruncated:
      return "openTruncated";
  }
  return "?";
}

// The real file system, except that the chosen operations fail: only their first call, or
// every call. A failing write first writes half of its bytes, as on a full disk; a failing
// close still releases the file.
class FaultyFileSystem : public FileSystem {
 public:
  FaultyFileSystem(std::set<Operation> failing, bool persistent)
      : failing_(std::move(failing)), persistent_(persistent) {}

  int injected() const { return injected_; }

  FileHandle createNew(const std::string& path) override {
    return fails(Operation::createNew) ? kInvalidFile : FileSystem::createNew(path);
  }
  FileHandle openTruncated(const std::string& path) override {
    return fails(Operation::openTruncated) ? kInvalidFile : FileSystem::openTruncated(path);
  }
  bool write(FileHandle file, const char* data, std::size_t size) override {
    if (!fails(Operation::write)) return FileSystem::write(file, data, size);
    FileSystem::write(file, data, size / 2);
    return false;
  }
  bool flush(FileHandle file) override {
    return !fails(Operation::flush) && FileSystem::flush(file);
  }
  bool close(FileHandle file) override {
    const bool closed = FileSystem::close(file);
    return !fails(Operation::close) && closed;
  }
  bool replace(const std::string& from, const std::string& to) override {
    return !fails(Operation::replace) && FileSystem::replace(from, to);
  }
  bool syncFolder(const std::string& folder) override {
    return !fails(Operation::syncFolder) && FileSystem::syncFolder(folder);
  }

 private:
  bool fails(Operation operation) {
    if (failing_.count(operation) == 0) return false;
    if (!persistent_) failing_.erase(operation);
    ++injected_;
    return true;
  }

  std::set<Operation> failing_;
  bool persistent_;
  int injected_ = 0;
};

// Installs a file system for the length of a scope.
class Installed {
 public:
  explicit Installed(FileSystem& files) : previous_(Platform::setFileSystem(&files)) {}
  ~Installed() { Platform::setFileSystem(previous_); }
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;

 private:
  FileSystem* previous_;
};

enum class Outcome { oldContent, newContent };

struct Case {
  std::set<Operation> failing;
  Outcome outcome;  // the same whether the faults happen once or every time
  bool reached;     // whether a save without other faults calls the failing operation
};

// No temporary file: written in place. A failed replace: written in place. A failed write,
// flush or close of the temporary file: nothing is touched.
const std::vector<Case> kCases = {
    {{Operation::createNew}, Outcome::newContent, true},
    {{Operation::write}, Outcome::oldContent, true},
    {{Operation::flush}, Outcome::oldContent, true},
    {{Operation::close}, Outcome::oldContent, true},
    {{Operation::replace}, Outcome::newContent, true},
    {{Operation::syncFolder}, Outcome::newContent, true},
    {{Operation::openTruncated}, Outcome::newContent, false},
    {{Operation::createNew, Operation::openTruncated}, Outcome::oldContent, true},
    {{Operation::replace, Operation::openTruncated}, Outcome::oldContent, true},
};

std::string describe(const Case& c, bool persistent, bool existed) {
  std::string text;
  for (Operation operation : c.failing) text += std::string(nameOf(operation)) + " ";
  return text + (persistent ? "every time" : "once") + (existed ? ", file existed" : ", no file");
}

TEST(FaultInjection, SaveKeepsOldOrNewContent) {
  const std::string oldBytes = "<Runtime>\r\n    <old/>\r\n</Runtime>\r\n";
  const std::string newBytes = "<Runtime>\r\n    <new value=\"1\"/>\r\n</Runtime>\r\n";
  int runs = 0;
  int faults = 0;
  int keptOld = 0;
  int wroteNew = 0;
  for (const Case& c : kCases) {
    for (bool persistent : {false, true}) {
      for (bool existed : {true, false}) {
        const std::string what = describe(c, persistent, existed);
        PlatformTest::TestFolder folder;
        const std::string file = folder.file("settings.xml");
        if (existed) PlatformTest::writeBytes(file, oldBytes);

        FaultyFileSystem faulty(c.failing, persistent);
        bool saved = false;
        {
          Installed installed(faulty);
          saved = Platform::replaceFileContents(file, newBytes);
        }
        const bool wantNew = c.outcome == Outcome::newContent;
        EXPECT_EQ(saved, wantNew) << what;
        EXPECT_EQ(faulty.injected() > 0, c.reached) << what;
        if (wantNew || existed) {
          EXPECT_EQ(PlatformTest::readBytes(file), wantNew ? newBytes : oldBytes) << what;
          EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.xml"}) << what;
        } else {
          EXPECT_TRUE(folder.entries().empty()) << what;
        }
        ++runs;
        faults += faulty.injected();
        (wantNew ? wroteNew : keptOld) += 1;
      }
    }
  }
  std::cout << "fault injection: " << runs << " saves, " << faults << " faults injected, "
            << wroteNew << " wrote the new content, " << keptOld << " kept the old\n";
}

}  // namespace
