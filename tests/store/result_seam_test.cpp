// The results that neither platform produces on demand, made by the file system seam: each
// save fault gives its own code, the file keeps its content wherever nothing was saved, and
// the next successful store is KAVIX_RESULT_OK again. Also the open's notes (a repair, a
// leftover removed, a wait) and the mapping of every protocol outcome to a code.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "faulty_file_system.h"
#include "platform/diagnostics.h"
#include "runtime_file.h"
#include "store/call_result.h"
#include "store/log_text.h"
#include "store/protocol/protocol_steps.h"
#include "store/runtime_store.h"

namespace StoreTest {
namespace {

using Platform::FileError;
using TestSupport::FaultyFileSystem;
using TestSupport::FileOperation;
using TestSupport::InstalledFileSystem;

// Calls the store's own functions, with a FaultyFileSystem installed where a chosen operation has
// to fail, and checks the result together with the file and the folder. The exported functions are
// bypassed, so open() and store() must call Store::BeginCall themselves; without it, a failure of
// an earlier call would stay the result. The mapping tests further down need no file: they hand
// outcomes and codes straight to ResultOf and SetResult, and check which of several results a call
// keeps and how long its texts live.
class ResultSeamTest : public ::testing::Test {
 protected:
  // The open document belongs to the Store functions and not to the fixture, so it would outlive a
  // test that stops at a failed ASSERT.
  void TearDown() override { Store::CloseRuntimeFile(); }
  std::string path(const std::string& name = "runtime.xml") const { return folder_.file(name); }
  // An exported call as the host makes it: the result begins afresh.
  void open() const {
    Store::BeginCall();
    Store::OpenRuntimeFile(path().c_str());
  }
  void store(const char* profile) const {
    Store::BeginCall();
    Store::SaveSelectedProfile(profile);
  }
  TestFolder folder_;
};

TEST_F(ResultSeamTest, EachSaveFaultHasItsOwnCode) {
  struct Case {
    const char* what;
    // These operations all fail in the same save; failing two of them blocks the way round the
    // first.
    std::set<FileOperation> failing;
    FileError error;
    bool fileMissing;  // the file was removed after the open
    int code;
    // Whether the file must hold the new profile afterwards; if not, it must be just as it was
    // before the store.
    bool saved;
  };
  // The error matters as much as the step. When kCreateNew fails with kNoPermission, the store
  // writes in place and saves; when it fails with kNoSpace, the store gives up and the old file
  // stays. Where the file is missing as well, kOpenForWriting has to fail too, or it could be made
  // in place.
  const std::vector<Case> cases = {
      {"disk full while writing",
       {FileOperation::kWrite},
       FileError::kNoSpace,
       false,
       KAVIX_RESULT_NO_SPACE,
       false},
      {"quota full making the temporary",
       {FileOperation::kCreateNew},
       FileError::kNoSpace,
       false,
       KAVIX_RESULT_NO_SPACE,
       false},
      {"file size limit",
       {FileOperation::kWrite},
       FileError::kFileSizeLimit,
       false,
       KAVIX_RESULT_FILE_SIZE_LIMIT,
       false},
      {"input/output error",
       {FileOperation::kWrite},
       FileError::kIo,
       false,
       KAVIX_RESULT_IO_ERROR,
       false},
      {"flush fails",
       {FileOperation::kFlush},
       FileError::kOther,
       false,
       KAVIX_RESULT_IO_ERROR,
       false},
      {"close fails",
       {FileOperation::kClose},
       FileError::kOther,
       false,
       KAVIX_RESULT_IO_ERROR,
       false},
      {"no temporary and no file can be made",
       {FileOperation::kCreateNew, FileOperation::kOpenForWriting},
       FileError::kOther,
       true,
       KAVIX_RESULT_CANNOT_CREATE,
       false},
      {"a name too long for both",
       {FileOperation::kCreateNew, FileOperation::kOpenForWriting},
       FileError::kNameTooLong,
       true,
       KAVIX_RESULT_CANNOT_CREATE,
       false},
      {"a folder that may not be written, a file that may not be made",
       {FileOperation::kCreateNew, FileOperation::kOpenForWriting},
       FileError::kNoPermission,
       true,
       KAVIX_RESULT_NO_PERMISSION,
       false},
      {"no temporary: written in place",
       {FileOperation::kCreateNew},
       FileError::kNoPermission,
       false,
       KAVIX_RESULT_SAVED_IN_PLACE,
       true},
      {"a replace that another handle refuses: written in place",
       {FileOperation::kReplace},
       FileError::kBusy,
       false,
       KAVIX_RESULT_SAVED_IN_PLACE,
       true},
      {"the folder's flush after the replace fails (an input/output error): saved, a note",
       {FileOperation::kSyncFolder},
       FileError::kIo,
       false,
       KAVIX_RESULT_SAVED_NOT_FLUSHED,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a file with "old", whatever the case before it left there.
    folder_.write("runtime.xml", ProfileRuntimeFileBytes("old"));
    open();
    ASSERT_EQ(Store::LastResult(), KAVIX_RESULT_OK) << Store::LastResultText();
    // Removed only after the open, so the document is in memory while the save finds no file to
    // fall back on.
    if (c.fileMissing) std::filesystem::remove(folder_.filePath("runtime.xml"));
    // Empty when the file was just removed, so the comparison below also demands that a failed
    // save has not made one.
    const std::optional<std::string> before = folder_.read("runtime.xml");
    {
      // The fault lasts only to the end of this block; the checks and the next store use the real
      // file system again.
      FaultyFileSystem faulty(c.failing, true, c.error);
      InstalledFileSystem installed(faulty);
      store("new");
    }
    EXPECT_EQ(Store::LastResult(), c.code) << Store::LastResultText();
    const std::string text = Store::LastResultText();
    EXPECT_NE(text.find(Store::Escaped(path())), std::string::npos) << text;
    // The document keeps the new value in each case, saved or not, which is why a later store can
    // still write it.
    EXPECT_STREQ(Store::LoadSelectedProfile(), "new");
    if (c.saved) {
      EXPECT_EQ(folder_.read("runtime.xml"), ProfileRuntimeFileBytes("new"));
    } else {
      EXPECT_EQ(folder_.read("runtime.xml"), before) << "a failed save changed the file";
    }
    // No temporary stays behind a failed save.
    for (const std::string& entry : folder_.entries()) {
      EXPECT_TRUE(entry == "runtime.xml") << entry;
    }
    // Shows that a failure leaves nothing behind that blocks the next store, even where the file
    // itself is gone.
    store("again");
    EXPECT_EQ(Store::LastResult(), KAVIX_RESULT_OK) << Store::LastResultText();
    EXPECT_EQ(folder_.read("runtime.xml"), ProfileRuntimeFileBytes("again"));
    Store::CloseRuntimeFile();
  }
}

// A replace whose folder cannot be flushed (EIO) landed all the same: the store and the open
// that creates a fresh file each say so with the note and the system's text, never OK.
TEST_F(ResultSeamTest, AFolderThatCouldNotBeFlushedAfterTheReplaceIsANote) {
  // Asked from the platform instead of written out, since the wording depends on the system and
  // its language.
  const std::string ioText = Platform::systemErrorText(
#ifdef _WIN32
      ERROR_IO_DEVICE
#else
      EIO
#endif
  );
  for (const bool fresh : {false, true}) {
    SCOPED_TRACE(fresh ? "an open that creates the file" : "a store");
    // Both rounds start without a file; only the store's round then writes one and opens it.
    std::filesystem::remove(folder_.filePath("runtime.xml"));
    if (!fresh) {
      folder_.write("runtime.xml", ProfileRuntimeFileBytes("old"));
      open();
    }
    {
      FaultyFileSystem faulty({FileOperation::kSyncFolder}, true, FileError::kIo);
      InstalledFileSystem installed(faulty);
      // Creating a fresh file ends in the same replace and folder flush as a store, so the open
      // meets the same fault.
      fresh ? open() : store("new");
      // Exactly one injected fault shows that the folder flush was reached, and that it was not
      // tried a second time.
      EXPECT_EQ(faulty.injected(), 1);
    }
    EXPECT_EQ(Store::LastResult(), KAVIX_RESULT_SAVED_NOT_FLUSHED) << Store::LastResultText();
    const std::string text = Store::LastResultText();
    EXPECT_NE(text.find(Store::Escaped(path())), std::string::npos) << text;
    EXPECT_NE(text.find(ioText), std::string::npos) << text;
    // The new content is in place despite the failed flush, which makes this a note and not a
    // failure.
    EXPECT_EQ(folder_.read("runtime.xml"),
              fresh ? FreshRuntimeFileBytes() : ProfileRuntimeFileBytes("new"));
    EXPECT_EQ(folder_.entries(), std::vector<std::string>{"runtime.xml"});
    Store::CloseRuntimeFile();
  }
}

TEST_F(ResultSeamTest, AnOpenRepairsATornFileFromADeadSavesCopy) {
  const std::string whole = ProfileRuntimeFileBytes("whole");
  // Half of the bytes leaves a document without its end, which cannot be read as it stands.
  folder_.write("runtime.xml", whole.substr(0, whole.size() / 2));
  // The temporary's name carries the id of a process that is no longer running, so no one will
  // finish that save.
  const std::string leftover =
      TestSupport::TemporaryNameOf("runtime.xml", TestSupport::kDeadProcessId);
  folder_.write(leftover, whole);
  TestSupport::MakePrivate(folder_.file(leftover));
  open();
  EXPECT_EQ(Store::LastResult(), KAVIX_RESULT_REPAIRED) << Store::LastResultText();
  // The whole content came from the leftover; without it, this file would have been set aside as
  // unreadable.
  EXPECT_EQ(folder_.read("runtime.xml"), whole);
}

TEST_F(ResultSeamTest, AnOpenThatRemovesALeftoverSaysSo) {
  // The runtime file is whole here, so there is nothing to take from the leftover and it is only
  // removed.
  folder_.write("runtime.xml", ProfileRuntimeFileBytes("kept"));
  const std::string leftover =
      TestSupport::TemporaryNameOf("runtime.xml", TestSupport::kDeadProcessId);
  folder_.write(leftover, "half a save");
  open();
  EXPECT_EQ(Store::LastResult(), KAVIX_RESULT_LEFTOVER_REMOVED) << Store::LastResultText();
  EXPECT_FALSE(folder_.read(leftover).has_value());
  // The leftover is gone by now, so the second open has nothing to report.
  open();
  EXPECT_EQ(Store::LastResult(), KAVIX_RESULT_OK) << Store::LastResultText();
}

TEST_F(ResultSeamTest, AnOpenThatWaitedForAnotherProcessSaysSo) {
  // The id must belong to a running process other than this one; 0 means that none could be found.
  const std::uint32_t live = TestSupport::LiveOtherProcessId();
  if (live == 0) GTEST_SKIP() << "no other running process id is known here";
  // Under a running process's id, the temporary looks like a save still under way, so the open
  // gives it time before going on.
  folder_.write(TestSupport::TemporaryNameOf("runtime.xml", live), "being written");
  open();
  // The same open also creates the missing file, yet the wait is the note that stays as its
  // result.
  EXPECT_EQ(Store::LastResult(), KAVIX_RESULT_WAITED) << Store::LastResultText();
  EXPECT_EQ(folder_.read("runtime.xml"), FreshRuntimeFileBytes());
}

// Every protocol outcome and file error has a code, and each failure kind reaches a failure.
TEST(ResultMapping, EveryOutcomeHasItsCode) {
  using Kind = Store::FileOutcome::Kind;
  struct Case {
    Kind kind;
    FileError error;
    KavixResult code;
  };
  // For kFailed the error chooses the code, and several errors may share one: kBusy and
  // kNoPermission both give KAVIX_RESULT_NO_PERMISSION, kIo and kOther both KAVIX_RESULT_IO_ERROR.
  // For kCannotCreate the three errors listed make no difference.
  const Case cases[] = {
      {Kind::kSaved, FileError::kNone, KAVIX_RESULT_OK},
      {Kind::kSavedInPlace, FileError::kNone, KAVIX_RESULT_SAVED_IN_PLACE},
      {Kind::kNotFlushed, FileError::kIo, KAVIX_RESULT_SAVED_NOT_FLUSHED},
      {Kind::kNoFile, FileError::kNone, KAVIX_RESULT_NO_FILE},
      {Kind::kKeptAsItIs, FileError::kNone, KAVIX_RESULT_UNREADABLE_KEPT},
      {Kind::kNotAFile, FileError::kNone, KAVIX_RESULT_NOT_A_FILE},
      {Kind::kTooLarge, FileError::kNone, KAVIX_RESULT_TOO_LARGE},
      {Kind::kReadOnly, FileError::kNone, KAVIX_RESULT_NO_PERMISSION},
      {Kind::kOutOfMemory, FileError::kNone, KAVIX_RESULT_OUT_OF_MEMORY},
      {Kind::kFailed, FileError::kNoSpace, KAVIX_RESULT_NO_SPACE},
      {Kind::kFailed, FileError::kNoPermission, KAVIX_RESULT_NO_PERMISSION},
      {Kind::kFailed, FileError::kBusy, KAVIX_RESULT_NO_PERMISSION},
      {Kind::kFailed, FileError::kMissing, KAVIX_RESULT_NO_FOLDER},
      {Kind::kFailed, FileError::kNotRegularFile, KAVIX_RESULT_NOT_A_FILE},
      {Kind::kFailed, FileError::kFileSizeLimit, KAVIX_RESULT_FILE_SIZE_LIMIT},
      {Kind::kFailed, FileError::kIo, KAVIX_RESULT_IO_ERROR},
      {Kind::kFailed, FileError::kOther, KAVIX_RESULT_IO_ERROR},
      {Kind::kCannotCreate, FileError::kOther, KAVIX_RESULT_CANNOT_CREATE},
      {Kind::kCannotCreate, FileError::kNameTooLong, KAVIX_RESULT_CANNOT_CREATE},
      {Kind::kCannotCreate, FileError::kExists, KAVIX_RESULT_CANNOT_CREATE},
  };
  for (const Case& c : cases) {
    Store::FileOutcome outcome;
    outcome.kind = c.kind;
    outcome.error = c.error;
    EXPECT_EQ(Store::ResultOf(outcome), c.code)
        << static_cast<int>(c.kind) << " " << static_cast<int>(c.error);
    EXPECT_NE(Store::ResultName(c.code), nullptr);
  }
}

// A target that MayBeSaved rejects gets the refusal that names its cause.
TEST(ResultMapping, ARefusedTargetNamesItsCause) {
  using Platform::FileType;
  struct Case {
    FileType type;
    std::uint64_t size;
    FileError error;
    KavixResult code;
  };
  // A regular file is refused for its size, here one byte past the limit, and a folder or other
  // object for its type. For kMissing the error decides: it tells why the target could not be
  // looked at.
  const Case cases[] = {
      {FileType::kRegular, Store::kMaxRuntimeFileBytes + 1, FileError::kNone,
       KAVIX_RESULT_TOO_LARGE},
      {FileType::kFolder, 0, FileError::kNone, KAVIX_RESULT_NOT_A_FILE},
      {FileType::kOther, 0, FileError::kNone, KAVIX_RESULT_NOT_A_FILE},
      {FileType::kMissing, 0, FileError::kNoPermission, KAVIX_RESULT_NO_PERMISSION},
      {FileType::kMissing, 0, FileError::kIo, KAVIX_RESULT_IO_ERROR},
  };
  for (const Case& c : cases) {
    Store::Protocol::Target target;
    target.info.type = c.type;
    target.info.size = c.size;
    target.info.error = c.error;
    // Goes through both steps, from target to outcome and from outcome to code, so a mistake in
    // either shows up here.
    EXPECT_EQ(Store::ResultOf(Store::Protocol::RefusalOf(target)), c.code)
        << static_cast<int>(c.type) << " " << static_cast<int>(c.error);
  }
}

// Every code of the header has a name and a text, and the texts are one line.
TEST(ResultMapping, EveryCodeHasANameAndOneLineOfText) {
  // Written as plain numbers, so that a code renumbered in the header is noticed here; hosts see
  // these numbers.
  const int codes[] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13, 14,
                       100, 101, 102, 103, 104, 105, 110, 111, 112, 113, 114, 115, 116, 117};
  for (int code : codes) {
    ASSERT_NE(Store::ResultName(code), nullptr) << code;
    // Needed in each round: once a failure is set, it stays the result, and the codes after it
    // would not show.
    Store::BeginCall();
    Store::SetResult(static_cast<KavixResult>(code));
    EXPECT_EQ(Store::LastResult(), code);
    const std::string text = Store::LastResultText();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  }
  // 15 and 99 lie just outside the runs listed above, and a number without a code must give null
  // instead of a made-up name.
  EXPECT_EQ(Store::ResultName(15), nullptr);
  EXPECT_EQ(Store::ResultName(99), nullptr);
}

// A failure is the call's result whatever notes come after it; a note gives way to a more
// telling one.
TEST(ResultMapping, TheFirstFailureStaysTheCallsResult) {
  Store::BeginCall();
  Store::SetResult(KAVIX_RESULT_WAITED);
  Store::SetResult(KAVIX_RESULT_KEPT_BAD);
  EXPECT_EQ(Store::LastResult(), KAVIX_RESULT_KEPT_BAD);
  // Notes are ranked and not simply replaced by the latest: KAVIX_RESULT_KEPT_BAD took the place
  // of the wait, but the removed leftover does not take its place.
  Store::SetResult(KAVIX_RESULT_LEFTOVER_REMOVED);
  EXPECT_EQ(Store::LastResult(), KAVIX_RESULT_KEPT_BAD);
  // The first failure displaces the note; neither the second failure nor the note after it changes
  // the result again.
  Store::SetResult(KAVIX_RESULT_NO_SPACE);
  Store::SetResult(KAVIX_RESULT_IO_ERROR);
  Store::SetResult(KAVIX_RESULT_REPAIRED);
  EXPECT_EQ(Store::LastResult(), KAVIX_RESULT_NO_SPACE);
  // Only a new call clears a failure.
  Store::BeginCall();
  EXPECT_EQ(Store::LastResult(), KAVIX_RESULT_OK);
}

// Holds each text twice, as the pointer handed out and as a copy made at the same moment, so that
// a later change behind the pointer can be seen.
struct FetchedTexts {
  std::vector<const char*> pointers;
  std::vector<std::string> copies;
};

// Runs as the log handler, in the middle of SetResult, and asks for the text from there. The
// context is the FetchedTexts given to SetLogHandler.
void FetchResultText(int, const char*, void* context) {
  auto* fetched = static_cast<FetchedTexts*>(context);
  const char* text = Store::LastResultText();
  fetched->pointers.push_back(text);
  fetched->copies.emplace_back(text);
}

// Each text a handler fetches during a call stays valid and unchanged until the next call,
// though later events of the same call replace the call's text (the sanitize preset's
// AddressSanitizer reads every one after them).
TEST(ResultMapping, TextsFetchedInsideAHandlerOutliveTheRestOfTheCall) {
  FetchedTexts fetched;
  Store::SetLogHandler(&FetchResultText, &fetched);
  Store::BeginCall();
  for (const KavixResult code :
       {KAVIX_RESULT_LEFTOVER_REMOVED, KAVIX_RESULT_WAITED, KAVIX_RESULT_REPAIRED,
        KAVIX_RESULT_KEPT_BAD, KAVIX_RESULT_NO_SPACE, KAVIX_RESULT_IO_ERROR}) {
    // Each code calls the handler once, the last one too, although it does not become the result;
    // hence the six pointers below.
    Store::SetResult(code);
  }
  // The handler holds the address of a local variable, so it must be removed before this test
  // returns.
  Store::SetLogHandler(nullptr, nullptr);
  ASSERT_EQ(fetched.pointers.size(), 6u);
  for (std::size_t i = 0; i < fetched.pointers.size(); ++i) {
    // Reads through the old pointers after all later events, which would fail if the texts shared
    // one buffer that is written over.
    EXPECT_EQ(std::string(fetched.pointers[i]), fetched.copies[i]);
  }
  EXPECT_NE(fetched.copies[0], fetched.copies[4]);
  // Index 4 is KAVIX_RESULT_NO_SPACE, the first failure; the KAVIX_RESULT_IO_ERROR after it left
  // the call's text alone.
  EXPECT_EQ(std::string(Store::LastResultText()), fetched.copies[4]);
  // Comes last because the fetched pointers are good only until the next call begins.
  Store::BeginCall();
}

}  // namespace
}  // namespace StoreTest
