// Each file operation of a save fails in turn, once or every time: the file always holds
// exactly the old or the new bytes, and no temporary file is left.
#include <gtest/gtest.h>

#include <iostream>
#include <set>

#include "faulty_file_system.h"
#include "file_helpers.h"
#include "platform/durable_write.h"
#include "platform/file_system.h"

namespace {

using TestSupport::FaultyFileSystem;
using TestSupport::InstalledFileSystem;
using Operation = TestSupport::FileOperation;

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
  for (Operation operation : c.failing) text += std::string(TestSupport::NameOf(operation)) + " ";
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
          InstalledFileSystem installed(faulty);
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
