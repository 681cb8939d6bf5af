// The diagnostic log as a support engineer and a host meet it: KAVIX_RUNTIME_LOG names a
// file that gets one line per event (every failed store, none for a successful one), a
// host's log function gets the same events, and a log that cannot be written changes
// nothing and never blocks.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#endif

#include <algorithm>
#include <csetjmp>
#include <filesystem>
#include <optional>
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
  for (const char* name : {kLogVariable, "KAVIX_RUNTIME_LOG_MAX_BYTES"}) {
#ifdef _WIN32
    SetEnvironmentVariableW(fromUtf8(name).wstring().c_str(), nullptr);
#else
    unsetenv(name);
#endif
  }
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

// A test folder's path as the log escapes it: each backslash (Windows' separator) as \x5C.
std::string AsLogged(const std::string& path) {
  std::string escaped;
  for (char c : path) {
    if (c == '\\') {
      escaped += "\\x5C";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The fields of a line as the log writes it: UTC time, process id, path, code name, text.
struct LineFields {
  std::string path;
  std::string name;
  std::string text;
};

// The fields of `line`, or nothing when it is not a whole line of that shape.
std::optional<LineFields> FieldsOf(const std::string& line) {
  static const std::regex time(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)");
  static const std::regex number("^[0-9]+$");
  static const std::regex name("^KAVIX_[A-Z_]+$");
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t space = line.find(' ', start);
    if (space == std::string::npos) return std::nullopt;
    fields.push_back(line.substr(start, space - start));
    start = space + 1;
  }
  if (!std::regex_match(fields[0], time) || !std::regex_match(fields[1], number) ||
      fields[2].empty() || !std::regex_match(fields[3], name) || start >= line.size()) {
    return std::nullopt;
  }
  for (char c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  }
  return LineFields{fields[2], fields[3], line.substr(start)};
}

void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  SetEnvironmentVariableW(fromUtf8(name).wstring().c_str(), fromUtf8(value).wstring().c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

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
    EXPECT_EQ(path, AsLogged(runtimePathIn("later")));
    EXPECT_EQ(parts[2], names[i]);
    EXPECT_NE(parts[3].str().find(AsLogged(runtimePathIn("later"))), std::string::npos);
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

// The same code for the same path within a minute is one line and a count; the handler
// still gets every event.
TEST_F(DiagnosticLogTest, RepeatsAreCollapsedIntoOneRepeatedLine) {
  SetLogVariable(logPath());
  std::vector<Event> events;
  api().KavixSetLogHandler(&Collect, &events);
  const std::string file = runtimePathIn("missing");
  api().OpenRuntimeFile(file.c_str());
  for (int i = 0; i < 50; ++i) api().SaveSelectedProfile("a");
  api().SaveSelectedProfile(nullptr);
  for (int i = 0; i < 3; ++i) api().SaveSelectedProfile("b");
  api().CloseRuntimeFile();
  EXPECT_EQ(events.size(), 54u);

  const std::vector<std::string> lines = LinesOf(fileBytes("support.log"));
  ASSERT_EQ(lines.size(), 5u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"KAVIX_RESULT_NO_FOLDER", events[0].text},
      {"KAVIX_RESULT_NO_FOLDER", "repeated 49 times"},
      {"KAVIX_RESULT_REFUSED_TEXT", events[50].text},
      {"KAVIX_RESULT_NO_FOLDER", events[51].text},
      {"KAVIX_RESULT_NO_FOLDER", "repeated 2 times"},  // written by the close
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const std::optional<LineFields> fields = FieldsOf(lines[i]);
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->path, AsLogged(file));
    EXPECT_EQ(fields->name, expected[i].first);
    EXPECT_EQ(fields->text, expected[i].second);
  }
}

// A newline, a backslash and every control, in the runtime file's path, give one line with
// each escaped, in the log, the handler's text and KavixGetLastResultText alike.
TEST_F(DiagnosticLogTest, EveryControlInAPathIsEscapedInEveryChannel) {
  struct Case {
    const char* bytes;
    const char* escaped;
  };
  std::vector<Case> cases = {
      {"new\nline", "new\\x0Aline"},
      {"back\\slash", "back\\x5Cslash"},
      {"esc\x1b[2J", "esc\\x1B[2J"},
      {"del\x7f", "del\\x7F"},
      {"csi\xc2\x9b", "csi\\xC2\\x9B"},
      {"nel\xc2\x85", "nel\\xC2\\x85"},
      {"ls\xe2\x80\xa8", "ls\\xE2\\x80\\xA8"},
      {"rlo\xe2\x80\xae", "rlo\\xE2\\x80\\xAE"},
      {"lri\xe2\x81\xa6", "lri\\xE2\\x81\\xA6"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
#ifndef _WIN32
  // Not UTF-8: a Windows path takes such bytes in its code page.
  cases.push_back({"bad\xff", "bad\\xFF"});
  cases.push_back({"cr\r", "cr\\x0D"});
#endif
  SetLogVariable(logPath());
  std::vector<Event> events;
  api().KavixSetLogHandler(&Collect, &events);
  for (const Case& one : cases) {
    SCOPED_TRACE(one.escaped);
    events.clear();
    const std::string file = runtimePathIn(std::string("missing-") + one.bytes);
    api().OpenRuntimeFile(file.c_str());
    api().SaveSelectedProfile("a");
    ASSERT_EQ(events.size(), 1u);
    const std::string text = api().KavixGetLastResultText();
    EXPECT_EQ(text, events[0].text);
    EXPECT_NE(text.find(std::string("missing-") + one.escaped), std::string::npos) << text;
    api().CloseRuntimeFile();
  }
  const std::vector<std::string> lines = LinesOf(fileBytes("support.log"));
  ASSERT_EQ(lines.size(), cases.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const std::optional<LineFields> fields = FieldsOf(lines[i]);
    ASSERT_TRUE(fields.has_value());
    EXPECT_NE(fields->path.find(std::string("missing-") + cases[i].escaped), std::string::npos);
    EXPECT_NE(fields->text.find(std::string("missing-") + cases[i].escaped), std::string::npos);
  }
}

// A store loop passes the cap: the file is renamed to "<log>.1" (an older one replaced) and
// a new one begun; each stays within the cap plus one line.
TEST_F(DiagnosticLogTest, TheLogRotatesAtItsCap) {
  constexpr std::size_t kCap = 4096;
  SetLogVariable(logPath());
  SetVariable("KAVIX_RUNTIME_LOG_MAX_BYTES", std::to_string(kCap));
  std::vector<Event> events;
  api().KavixSetLogHandler(&Collect, &events);
  api().OpenRuntimeFile(runtimePathIn("missing").c_str());
  std::size_t longest = 0;
  std::size_t rotations = 0;
  std::optional<std::string> lastRotated;
  for (int i = 0; i < 120; ++i) {
    // Two codes in turn: no repeats to collapse.
    api().SaveSelectedProfile(i % 2 == 0 ? "a" : nullptr);
    const std::optional<std::string> rotated = fileBytes("support.log.1");
    if (rotated != lastRotated) ++rotations;
    lastRotated = rotated;
  }
  for (const std::string& name : {std::string("support.log"), std::string("support.log.1")}) {
    for (const std::string& line : LinesOf(fileBytes(name))) {
      longest = std::max(longest, line.size() + 1);
      EXPECT_TRUE(FieldsOf(line).has_value()) << line;
    }
  }
  ASSERT_GT(longest, 0u);
  EXPECT_GE(rotations, 3u) << "the log was not rotated at its cap again and again";
  for (const std::string& name : {std::string("support.log"), std::string("support.log.1")}) {
    const std::optional<std::string> bytes = fileBytes(name);
    ASSERT_TRUE(bytes.has_value()) << name;
    EXPECT_LE(bytes->size(), kCap + longest) << name;
  }
  EXPECT_FALSE(fileBytes("support.log.2").has_value());
  EXPECT_FALSE(fileBytes("support.log.1.1").has_value());
  // The newest line is in the new file.
  EXPECT_EQ(events.size(), 120u);
  const std::vector<std::string> newest = LinesOf(fileBytes("support.log"));
  ASSERT_FALSE(newest.empty());
  EXPECT_NE(newest.back().find("KAVIX_RESULT_REFUSED_TEXT"), std::string::npos);
}

// A log that someone renamed or removed is reopened at the next event: the new lines go to
// the path, never to the moved file.
TEST_F(DiagnosticLogTest, ALogRenamedOrRemovedIsReopenedAtTheNextEvent) {
  SetLogVariable(logPath());
  api().OpenRuntimeFile(runtimePathIn("missing").c_str());
  api().SaveSelectedProfile("a");
  std::filesystem::rename(fromUtf8(logPath()), fromUtf8(folder().file("moved.log")));
  api().SaveSelectedProfile(nullptr);
  EXPECT_EQ(LinesOf(fileBytes("moved.log")).size(), 1u);
  ASSERT_EQ(LinesOf(fileBytes("support.log")).size(), 1u);
  EXPECT_NE(LinesOf(fileBytes("support.log"))[0].find("REFUSED_TEXT"), std::string::npos);
#ifndef _WIN32
  // On Windows a removed file open elsewhere may keep its name until it is closed (Wine
  // does not report it as pending deletion): only a rename is seen there.
  std::filesystem::remove(fromUtf8(logPath()));
  api().SaveSelectedProfile("a");
  ASSERT_EQ(LinesOf(fileBytes("support.log")).size(), 1u);
  EXPECT_NE(LinesOf(fileBytes("support.log"))[0].find("NO_FOLDER"), std::string::npos);
  EXPECT_EQ(LinesOf(fileBytes("moved.log")).size(), 1u);
#endif
}

struct Fetched {
  const RuntimeApi* api;
  std::vector<const char*> texts;
  std::vector<std::string> copies;
};

void FetchText(int, const char*, void* context) {
  auto* fetched = static_cast<Fetched*>(context);
  const char* text = fetched->api->KavixGetLastResultText();
  fetched->texts.push_back(text);
  fetched->copies.emplace_back(text);
}

// The text that a handler fetches stays valid until the host's next call (the sanitize
// preset's AddressSanitizer reads it after the call that made it).
TEST_F(DiagnosticLogTest, TheTextFetchedInsideAHandlerStaysValidUntilTheNextCall) {
  Fetched fetched{&api(), {}, {}};
  api().KavixSetLogHandler(&FetchText, &fetched);
  api().OpenRuntimeFile(runtimePathIn("missing").c_str());
  api().SaveSelectedProfile("a");
  ASSERT_EQ(fetched.texts.size(), 1u);
  EXPECT_EQ(std::string(fetched.texts[0]), fetched.copies[0]);
  EXPECT_EQ(std::string(api().KavixGetLastResultText()), fetched.copies[0]);
  EXPECT_NE(fetched.copies[0].find("folder does not exist"), std::string::npos);
}

#ifndef _WIN32
std::jmp_buf handlerExit;

[[noreturn]] void JumpOut(int, const char*, void*) {
  std::longjmp(handlerExit, 1);
}

// What the header says of a handler that leaves by longjmp: every later call does nothing,
// as from inside the handler, until the library is loaded again.
TEST_F(DiagnosticLogTest, AHandlerThatLongjmpsOutLeavesEveryLaterCallDoingNothing) {
  open();
  api().SaveSelectedProfile("kept");
  api().KavixSetLogHandler(&JumpOut, nullptr);
  if (setjmp(handlerExit) == 0) api().SaveSelectedProfile(nullptr);
  api().KavixSetLogHandler(nullptr, nullptr);
  EXPECT_EQ(api().LoadSelectedProfile(), nullptr);
  EXPECT_EQ(api().LoadKavixEnable(), 1);
  api().SaveSelectedProfile("not stored");
  EXPECT_EQ(api().KavixGetLastResult(), KAVIX_RESULT_REFUSED_TEXT);
  reloadLibrary();
  open();
  EXPECT_EQ(Text(api().LoadSelectedProfile()), "kept");
  api().CloseRuntimeFile();
}
#endif

#ifdef _WIN32
// Makes `handle` the process's standard error handle for the test's length.
class StandardErrorAs {
 public:
  explicit StandardErrorAs(HANDLE handle) : saved_(GetStdHandle(STD_ERROR_HANDLE)) {
    SetStdHandle(STD_ERROR_HANDLE, handle);
  }
  ~StandardErrorAs() { SetStdHandle(STD_ERROR_HANDLE, saved_); }
  StandardErrorAs(const StandardErrorAs&) = delete;
  StandardErrorAs& operator=(const StandardErrorAs&) = delete;

 private:
  HANDLE saved_;
};

// A pipe nobody reads as the standard error stream: no write to it could be made that
// cannot block, so it gets no line, every call returns (the test's time limit is the
// watchdog), and the handler still gets every event.
TEST_F(DiagnosticLogTest, AStderrPipeGetsNoLinesAndNeverBlocks) {
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 4096));
  std::vector<Event> events;
  {
    const StandardErrorAs redirected(writer);
    SetLogVariable("stderr");
    api().KavixSetLogHandler(&Collect, &events);
    api().OpenRuntimeFile(runtimePathIn("missing").c_str());
    for (int i = 0; i < 2000; ++i) api().SaveSelectedProfile(i % 2 == 0 ? "a" : nullptr);
    api().CloseRuntimeFile();
  }
  DWORD waiting = 1;
  EXPECT_TRUE(PeekNamedPipe(reader, nullptr, 0, nullptr, &waiting, nullptr));
  EXPECT_EQ(waiting, 0u);
  EXPECT_EQ(events.size(), 2000u);
  CloseHandle(reader);
  CloseHandle(writer);
}

// A disk file as the standard error stream gets the lines.
TEST_F(DiagnosticLogTest, AStderrDiskFileGetsTheLines) {
  const std::string captured = folder().file("stderr.txt");
  const HANDLE file = CreateFileW(fromUtf8(captured).wstring().c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  {
    const StandardErrorAs redirected(file);
    SetLogVariable("stderr");
    open();
    api().SaveSelectedProfile(nullptr);
    api().SaveSelectedProfile("fine");
    api().CloseRuntimeFile();
  }
  CloseHandle(file);
  const std::vector<std::string> lines = LinesOf(fileBytes("stderr.txt"));
  ASSERT_EQ(lines.size(), 1u);
  const std::optional<LineFields> fields = FieldsOf(lines[0]);
  ASSERT_TRUE(fields.has_value()) << lines[0];
  EXPECT_EQ(fields->name, "KAVIX_RESULT_REFUSED_TEXT");
}
#endif

#ifndef _WIN32
// Stores that fail in two ways by turns, each an event of its own (no repeat collapses).
bool FailInTurns(const RuntimeApi& runtime, int events) {
  for (int i = 0; i < events; ++i) runtime.SaveSelectedProfile(i % 2 == 0 ? "a" : nullptr);
  return runtime.KavixGetLastResult() == KAVIX_RESULT_REFUSED_TEXT;
}

// Whether `signal` is pending in this thread or process.
bool Pending(int signal) {
  sigset_t pending;
  sigemptyset(&pending);
  return ::sigpending(&pending) == 0 && sigismember(&pending, signal) == 1;
}

// The log at the process's file size limit: no line passes it, the host lives on, and a
// SIGXFSZ that the host itself had pending stays pending.
TEST_F(DiagnosticLogTest, AHostWithTheLogAtTheFileSizeLimitEndsNormally) {
  constexpr rlim_t kLimit = 64 * 1024;
  folder().write("support.log", std::string(kLimit - 300, 'x') + "\n");
  const RuntimeApi& runtime = api();
  const std::string file = runtimePathIn("missing");
  const std::string log = logPath();
  for (const bool ownPending : {false, true}) {
    SCOPED_TRACE(ownPending ? "the host's own SIGXFSZ pending" : "no signal pending");
    const TestSupport::ChildResult child = TestSupport::RunInChild([&] {
      const struct rlimit limit = {kLimit, kLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
      ::signal(SIGXFSZ, SIG_DFL);
      sigset_t only;
      sigemptyset(&only);
      sigaddset(&only, SIGXFSZ);
      if (ownPending && (::pthread_sigmask(SIG_BLOCK, &only, nullptr) != 0 ||
                         ::raise(SIGXFSZ) != 0 || !Pending(SIGXFSZ))) {
        return false;
      }
      SetLogVariable(log);
      runtime.OpenRuntimeFile(file.c_str());
      if (!FailInTurns(runtime, 400)) return false;
      return Pending(SIGXFSZ) == ownPending;
    });
    EXPECT_EQ(child, TestSupport::ChildResult::kSucceeded);
    const std::optional<std::string> bytes = fileBytes("support.log");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_LE(bytes->size(), kLimit);
    EXPECT_GT(bytes->size(), kLimit - 300) << "no line was written below the limit";
    const std::vector<std::string> lines = LinesOf(bytes);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_TRUE(FieldsOf(lines[i]).has_value()) << lines[i];
    }
  }
}

// Standard error a pipe whose reader has gone: no SIGPIPE ends the host, and neither the
// disposition of SIGPIPE, the signal mask nor the descriptor's mode changes.
TEST_F(DiagnosticLogTest, AHostWhoseStderrPipeWasClosedEndsNormally) {
  const RuntimeApi& runtime = api();
  const std::string file = runtimePathIn("missing");
  const TestSupport::ChildResult child = TestSupport::RunInChild([&] {
    int ends[2];
    if (::pipe(ends) != 0 || ::dup2(ends[1], 2) < 0) return false;
    ::close(ends[0]);
    ::close(ends[1]);
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t maskBefore;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &maskBefore);
    const int flagsBefore = ::fcntl(2, F_GETFL);
    SetLogVariable("stderr");
    runtime.OpenRuntimeFile(file.c_str());
    if (!FailInTurns(runtime, 20)) return false;
    struct sigaction action {};
    sigset_t maskAfter;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &maskAfter);
    return ::sigaction(SIGPIPE, nullptr, &action) == 0 && action.sa_handler == SIG_DFL &&
           ::fcntl(2, F_GETFL) == flagsBefore && !Pending(SIGPIPE) &&
           sigismember(&maskAfter, SIGPIPE) == sigismember(&maskBefore, SIGPIPE);
  });
  EXPECT_EQ(child, TestSupport::ChildResult::kSucceeded);
}

// A pipe that nobody reads, with lines longer than the pipe's atomic size among them: every
// call returns (the child's time limit is the watchdog), no line arrives in part, and the
// first line after the reader drains the pipe says how many were dropped.
TEST_F(DiagnosticLogTest, APipeNobodyReadsGetsNoPartialLine) {
  const RuntimeApi& runtime = api();
  std::string longFile = folder().file("missing");
  for (int i = 0; i < 12; ++i) longFile += "/" + std::string(200, 'p');
  longFile += std::string("/") + kFileName;
  const std::string shortFile = runtimePathIn("missing");
  const std::string captured = folder().file("captured.txt");
  const TestSupport::ChildResult child = TestSupport::RunInChild([&] {
    int ends[2];
    if (::pipe(ends) != 0 || ::dup2(ends[1], 2) < 0) return false;
    SetLogVariable("stderr");
    for (int round = 0; round < 100; ++round) {
      runtime.OpenRuntimeFile((round % 2 == 0 ? longFile : shortFile).c_str());
      if (!FailInTurns(runtime, 6)) return false;
    }
    // The pipe is full: read all it holds, then one more event gets through.
    std::string bytes;
    if (::fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0) return false;
    char buffer[65536];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    bytes += "--- drained\n";
    runtime.OpenRuntimeFile(shortFile.c_str());
    runtime.SaveSelectedProfile("a");
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    FILE* out = std::fopen(captured.c_str(), "wb");
    const bool written =
        out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out != nullptr) std::fclose(out);
    return written;
  });
  ASSERT_EQ(child, TestSupport::ChildResult::kSucceeded);
  const std::optional<std::string> bytes = fileBytes("captured.txt");
  ASSERT_TRUE(bytes.has_value());
  const std::vector<std::string> lines = LinesOf(bytes);
  const auto drained = std::find(lines.begin(), lines.end(), "--- drained");
  ASSERT_NE(drained, lines.end());
  const std::size_t before = static_cast<std::size_t>(drained - lines.begin());
  EXPECT_GT(before, 0u);
  EXPECT_LT(before, 600u) << "the pipe took every line: it never filled";
  // Every event either arrived whole or is counted by a "dropped" line after it.
  std::size_t longLines = 0;
  std::size_t arrived = 0;
  std::size_t counted = 0;
  for (const std::string& line : lines) {
    if (line == "--- drained") continue;
    const std::optional<LineFields> fields = FieldsOf(line);
    ASSERT_TRUE(fields.has_value()) << line.substr(0, 200);
    if (fields->name == "KAVIX_LOG_DROPPED") {
      EXPECT_EQ(fields->path, "-");
      ASSERT_EQ(fields->text.rfind("dropped ", 0), 0u) << fields->text;
      counted += std::stoul(fields->text.substr(8));
      EXPECT_EQ(fields->text.substr(fields->text.size() - 6), " lines");
    } else {
      ++arrived;
      if (line.size() > PIPE_BUF) ++longLines;
    }
  }
  EXPECT_GT(longLines, 0u);
  EXPECT_EQ(arrived + counted, 601u);
  ASSERT_EQ(lines.size(), before + 3);
  const std::optional<LineFields> dropped = FieldsOf(lines[before + 1]);
  ASSERT_TRUE(dropped.has_value()) << lines[before + 1];
  EXPECT_EQ(dropped->name, "KAVIX_LOG_DROPPED");
  EXPECT_NE(lines[before + 2].find("KAVIX_RESULT_NO_FOLDER"), std::string::npos);
}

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
