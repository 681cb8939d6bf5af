// The diagnostic log as a support engineer and a host meet it: KAVIX_RUNTIME_LOG names a
// file that gets one line per event (every failed store, none for a successful one), a
// host's log function gets the same events, and a log that cannot be written changes
// nothing and never blocks.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host_fixture.h"
#ifndef _WIN32
#include "run_as_user.h"
#endif

namespace StoreTest {
namespace {

constexpr const char* kLogVariable = "KAVIX_RUNTIME_LOG";

void SetLogVariable(const std::string& value) {
#ifdef _WIN32
  SetEnvironmentVariableW(fromUtf8(kLogVariable).wstring().c_str(),
                          fromUtf8(value).wstring().c_str());
#else
  setenv(kLogVariable, value.c_str(), 1);
#endif
}

void ClearLogVariable() {
#ifdef _WIN32
  SetEnvironmentVariableW(fromUtf8(kLogVariable).wstring().c_str(), nullptr);
#else
  unsetenv(kLogVariable);
#endif
}

std::vector<std::string> LinesOf(const std::optional<std::string>& bytes) {
  std::vector<std::string> lines;
  if (!bytes) return lines;
  std::istringstream in(*bytes);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Event {
  int code;
  std::string text;
};

void Collect(int code, const char* text, void* context) {
  static_cast<std::vector<Event>*>(context)->push_back(Event{code, text});
}

class DiagnosticLogTest : public HostTest {
 protected:
  void TearDown() override {
    ClearLogVariable();
    HostTest::TearDown();
  }
  std::string logPath() const { return folder().file("support.log"); }
  std::string runtimePathIn(const std::string& sub) const {
#ifdef _WIN32
    return folder().file(sub) + "\\" + kFileName;
#else
    return folder().file(sub) + "/" + kFileName;
#endif
  }
  // Two failed stores and two refused texts, one after the other, and two successful
  // stores (the file's folder made in between).
  void storeWhileTheFolderIsMissing() const {
    const std::string file = runtimePathIn("later");
    api().OpenRuntimeFile(file.c_str());
    api().SaveSelectedProfile("a");
    api().SaveSystemID(nullptr);
    api().SaveKavixEnable(0);
    std::filesystem::create_directory(fromUtf8(folder().file("later")));
    api().SaveSelectedProfile("c");
    api().SaveSystemID("d");
    EXPECT_EQ(api().KavixGetLastResult(), KAVIX_RESULT_OK) << api().KavixGetLastResultText();
    api().SaveSelectedPeripheral(nullptr, "e");
  }
};

TEST_F(DiagnosticLogTest, TheLogFileGetsOneLinePerFailedStoreAndNoneForASuccessfulOne) {
  SetLogVariable(logPath());
  open();
  api().SaveSelectedProfile("fine");
  api().LoadSelectedPeripheral("none stored");
  EXPECT_FALSE(fileBytes("support.log").has_value()) << "successful calls were logged";

  storeWhileTheFolderIsMissing();
  const std::vector<std::string> lines = LinesOf(fileBytes("support.log"));
  ASSERT_EQ(lines.size(), 4u) << (lines.empty() ? "" : lines.back());
  // UTC time, process id, the runtime file's path, the code's name, the text.
  const std::regex shape(
      R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \d+ (.+) (KAVIX_RESULT_[A-Z_]+) (.+)$)");
  const std::vector<std::string> names = {"KAVIX_RESULT_NO_FOLDER", "KAVIX_RESULT_REFUSED_TEXT",
                                          "KAVIX_RESULT_NO_FOLDER", "KAVIX_RESULT_REFUSED_TEXT"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(lines[i], parts, shape));
    std::string path = parts[1];
    EXPECT_EQ(path, runtimePathIn("later"));
    EXPECT_EQ(parts[2], names[i]);
    EXPECT_NE(parts[3].str().find(runtimePathIn("later")), std::string::npos);
  }
#ifndef _WIN32
  struct stat status {};
  ASSERT_EQ(stat(logPath().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
#endif
}

TEST_F(DiagnosticLogTest, TheVariableIsReadOnceAtTheFirstEvent) {
  SetLogVariable(logPath());
  api().SaveSelectedProfile("no document");
  SetLogVariable(folder().file("other.log"));
  api().SaveSelectedProfile(nullptr);
  EXPECT_EQ(LinesOf(fileBytes("support.log")).size(), 2u);
  EXPECT_FALSE(fileBytes("other.log").has_value());
}

TEST_F(DiagnosticLogTest, AHandlerGetsTheSameEventsAsTheLogFile) {
  SetLogVariable(logPath());
  std::vector<Event> events;
  api().KavixSetLogHandler(&Collect, &events);
  storeWhileTheFolderIsMissing();
  const std::vector<std::string> lines = LinesOf(fileBytes("support.log"));
  ASSERT_EQ(events.size(), lines.size());
  ASSERT_EQ(events.size(), 4u);
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const std::string tail = std::string(" ") + events[i].text;
    ASSERT_GE(lines[i].size(), tail.size());
    EXPECT_EQ(lines[i].substr(lines[i].size() - tail.size()), tail);
    EXPECT_NE(lines[i].find(" KAVIX_RESULT_"), std::string::npos);
  }
  EXPECT_EQ(events[0].code, KAVIX_RESULT_NO_FOLDER);
  EXPECT_EQ(events[3].code, KAVIX_RESULT_REFUSED_TEXT);
  EXPECT_EQ(events[3].text, api().KavixGetLastResultText());

  // NULL takes the handler away; the file log goes on.
  api().KavixSetLogHandler(nullptr, nullptr);
  api().CloseRuntimeFile();
  api().SaveSelectedProfile("no document");
  EXPECT_EQ(events.size(), 4u);
  EXPECT_EQ(LinesOf(fileBytes("support.log")).size(), 5u);
}

struct Reentry {
  const RuntimeApi* api;
  int calls = 0;
  const char* loaded = "not called";
  int enable = 0;
};

void CallBack(int, const char*, void* context) {
  auto* reentry = static_cast<Reentry*>(context);
  ++reentry->calls;
  reentry->api->SaveSelectedProfile("from the handler");
  reentry->api->OpenRuntimeFile(nullptr);
  reentry->api->CloseRuntimeFile();
  reentry->api->KavixSetLogHandler(nullptr, nullptr);
  reentry->loaded = reentry->api->LoadSelectedProfile();
  reentry->enable = reentry->api->LoadKavixEnable();
}

TEST_F(DiagnosticLogTest, ACallFromInsideTheHandlerDoesNothing) {
  Reentry reentry{&api()};
  open();
  api().SaveSelectedProfile("kept");
  const std::optional<std::string> before = fileBytes();
  api().KavixSetLogHandler(&CallBack, &reentry);
  api().SaveSelectedProfile(nullptr);
  EXPECT_EQ(reentry.calls, 1);
  EXPECT_EQ(reentry.loaded, nullptr);
  EXPECT_EQ(reentry.enable, 1);
  EXPECT_EQ(api().KavixGetLastResult(), KAVIX_RESULT_REFUSED_TEXT);
  EXPECT_EQ(Text(api().LoadSelectedProfile()), "kept") << "the handler's store or close ran";
  EXPECT_EQ(fileBytes(), before);
  // The handler stayed installed: its own KavixSetLogHandler did nothing.
  api().SaveSystemID(nullptr);
  EXPECT_EQ(reentry.calls, 2);
}

// Log names that must not be written: every call behaves as without a log.
TEST_F(DiagnosticLogTest, ALogThatCannotBeWrittenChangesNothing) {
  std::vector<std::pair<std::string, std::string>> places = {
      {"a folder", folder().file("log-folder")},
      {"a missing folder", folder().file("missing") + "/support.log"},
  };
  std::filesystem::create_directory(fromUtf8(folder().file("log-folder")));
#ifndef _WIN32
  ASSERT_EQ(mkfifo(folder().file("log-fifo").c_str(), 0600), 0);
  places.emplace_back("a FIFO without a reader", folder().file("log-fifo"));
  folder().write("log-target", "");
  std::filesystem::create_symlink(fromUtf8(folder().file("log-target")),
                                  fromUtf8(folder().file("log-link")));
  places.emplace_back("a link", folder().file("log-link"));
  places.emplace_back("a device", "/dev/null");
#endif
  for (const auto& place : places) {
    SCOPED_TRACE(place.first);
    reloadLibrary();
    SetLogVariable(place.second);
    open();
    api().SaveSelectedProfile(nullptr);
    EXPECT_EQ(api().KavixGetLastResult(), KAVIX_RESULT_REFUSED_TEXT);
    api().SaveSelectedProfile("saved");
    EXPECT_EQ(api().KavixGetLastResult(), KAVIX_RESULT_OK);
    reopen();
    EXPECT_EQ(Text(api().LoadSelectedProfile()), "saved");
    api().CloseRuntimeFile();
  }
  EXPECT_TRUE(std::filesystem::is_directory(fromUtf8(folder().file("log-folder"))));
#ifndef _WIN32
  EXPECT_EQ(fileBytes("log-target"), std::string()) << "the log was written through a link";
#endif
}

#ifndef _WIN32
// A FIFO with a reader is opened, found to be no regular file, and left alone.
TEST_F(DiagnosticLogTest, AFifoWithAReaderGetsNothing) {
  const std::string fifo = folder().file("log-fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  SetLogVariable(fifo);
  open();
  api().SaveSelectedProfile(nullptr);
  EXPECT_EQ(api().KavixGetLastResult(), KAVIX_RESULT_REFUSED_TEXT);
  char byte = 0;
  EXPECT_LE(::read(reader, &byte, 1), 0);
  ::close(reader);
}

// A standard error stream that cannot take a line at once (a full pipe nobody reads) loses
// the line: the call neither blocks nor fails.
TEST_F(DiagnosticLogTest, AFullStderrPipeNeverBlocksACall) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int flags = ::fcntl(ends[1], F_GETFL);
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK), 0);
  const std::string filler(4096, 'f');
  while (::write(ends[1], filler.data(), filler.size()) > 0) {
  }
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, flags), 0);  // blocking again, as a host's stderr is
  const RuntimeApi& runtime = api();
  const std::string file = folder().file(kFileName);
  const TestSupport::ChildResult child = TestSupport::RunInChild([&] {
    if (::dup2(ends[1], 2) < 0) return false;
    SetLogVariable("stderr");
    runtime.OpenRuntimeFile(file.c_str());
    for (int i = 0; i < 100; ++i) runtime.SaveSelectedProfile(nullptr);
    if (runtime.KavixGetLastResult() != KAVIX_RESULT_REFUSED_TEXT) return false;
    runtime.SaveSelectedProfile("saved");
    return runtime.KavixGetLastResult() == KAVIX_RESULT_OK;
  });
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_EQ(child, TestSupport::ChildResult::kSucceeded);
  EXPECT_EQ(fileBytes(), ProfileRuntimeFileBytes("saved"));
}

// "stderr" writes the lines to the standard error stream.
TEST_F(DiagnosticLogTest, StderrGetsTheLines) {
  const std::string captured = folder().file("stderr.txt");
  const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  const int saved = ::dup(2);
  ::dup2(file, 2);
  SetLogVariable("stderr");
  open();
  api().SaveSelectedProfile(nullptr);
  api().SaveSelectedProfile("fine");
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  const std::vector<std::string> lines = LinesOf(fileBytes("stderr.txt"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("KAVIX_RESULT_REFUSED_TEXT"), std::string::npos);
}
#endif

}  // namespace
}  // namespace StoreTest
