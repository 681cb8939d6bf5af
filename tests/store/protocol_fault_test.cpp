// Each file operation of a save fails in turn, once or every time, with the errors that
// matter: the file always holds exactly the old or the new bytes, and no temporary is left.
#include <gtest/gtest.h>

#include <iostream>
#include <set>

#include "faulty_file_system.h"
#include "platform/file_system.h"
#include "store/protocol/runtime_file_protocol.h"
#include "test_folder.h"

namespace {

using TestSupport::FaultyFileSystem;
using TestSupport::InstalledFileSystem;
using TestSupport::readFile;
using TestSupport::writeFile;
using Operation = TestSupport::FileOperation;

using Platform::FileError;

enum class Outcome { kOldContent, kNewContent };

struct Case {
  std::set<Operation> failing;
  FileError error;  // what the failing operations report
  Outcome outcome;  // the same whether the faults happen once or every time
  bool reached;     // whether a save without other faults calls the failing operation
};

// No temporary file: written in place. A failed replace: written in place, the complete
// temporary kept until then. A failed write, flush or close of the temporary file, and a
// disk or quota full at the temporary's creation: nothing is touched.
const std::vector<Case> kCases = {
    {{Operation::kCreateNew}, FileError::kNoPermission, Outcome::kNewContent, true},
    {{Operation::kCreateNew}, FileError::kNoSpace, Outcome::kOldContent, true},
    {{Operation::kWrite}, FileError::kNoSpace, Outcome::kOldContent, true},
    {{Operation::kWrite}, FileError::kOther, Outcome::kOldContent, true},
    {{Operation::kFlush}, FileError::kOther, Outcome::kOldContent, true},
    {{Operation::kClose}, FileError::kOther, Outcome::kOldContent, true},
    {{Operation::kReplace}, FileError::kBusy, Outcome::kNewContent, true},
    {{Operation::kReplace}, FileError::kOther, Outcome::kNewContent, true},
    {{Operation::kSyncFolder}, FileError::kOther, Outcome::kNewContent, true},
    {{Operation::kOpenForWriting}, FileError::kOther, Outcome::kNewContent, false},
    {{Operation::kCreateNew, Operation::kOpenForWriting},
     FileError::kNoPermission,
     Outcome::kOldContent,
     true},
    {{Operation::kReplace, Operation::kOpenForWriting},
     FileError::kBusy,
     Outcome::kOldContent,
     true},
};

const char* NameOf(FileError error) {
  switch (error) {
    case FileError::kNoPermission:
      return "no permission";
    case FileError::kNoSpace:
      return "disk or quota full";
    case FileError::kBusy:
      return "busy";
    default:
      return "error";
  }
}

std::string describe(const Case& c, bool persistent, bool existed) {
  std::string text;
  for (Operation operation : c.failing) text += std::string(TestSupport::NameOf(operation)) + " ";
  return text + "(" + NameOf(c.error) + ") " + (persistent ? "every time" : "once") +
         (existed ? ", file existed" : ", no file");
}

TEST(ProtocolFaults, AFaultAtAnyStepOfASaveLeavesTheOldOrTheNewFileAndNoTemporary) {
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
        TestSupport::TestFolder folder;
        const std::string file = folder.file("settings.xml");
        if (existed) {
          ASSERT_TRUE(writeFile(TestSupport::fromUtf8(file), oldBytes));
        }

        FaultyFileSystem faulty(c.failing, persistent, c.error);
        bool saved = false;
        {
          InstalledFileSystem installed(faulty);
          saved = Store::SaveFile(file, newBytes).saved();
        }
        const bool wantNew = c.outcome == Outcome::kNewContent;
        EXPECT_EQ(saved, wantNew) << what;
        EXPECT_EQ(faulty.injected() > 0, c.reached) << what;
        if (wantNew || existed) {
          EXPECT_EQ(readFile(TestSupport::fromUtf8(file)), wantNew ? newBytes : oldBytes) << what;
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
