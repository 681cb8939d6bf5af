// The support commands (watch, export, import, check) run as a user runs them: the built
// tool in its own process, its output, its JSON and its exit codes, and what it leaves in
// the folder of the runtime file.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "faulty_file_system.h"
#include "platform/file_system.h"
#include "run_as_user.h"
#include "test_folder.h"
#include "tool_runner.h"

namespace {

using Json = nlohmann::ordered_json;
using TestSupport::TestFolder;
using ToolTests::ToolResult;

// How long a test waits for a watching tool at most before it gives up: generous, so that a
// slow machine never fails a test, but a hang still ends. No test asserts a duration.
constexpr int kGenerousSeconds = 120;
constexpr std::chrono::milliseconds kReadyPollInterval(10);

// A runtime file as the library writes it, holding one of each kind of setting.
const char kLibraryFile[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<Runtime>\r\n"
    "    <selected_profile value=\"Movie\" />\r\n"
    "    <peripheral>\r\n"
    "        <endpoint guid=\"{0001}\" tuning_file=\"speakers.xml\" />\r\n"
    "    </peripheral>\r\n"
    "</Runtime>\r\n";

// The name that a save of `name` by process `processId` gives its temporary file.
std::string TemporaryName(const std::string& name, std::uint32_t processId,
                          const std::string& randomHex) {
  return TestSupport::TemporaryNameOf(name, processId, randomHex);
}

class SupportCommands : public ::testing::Test {
 protected:
  // Runs the tool on the runtime file `name` of the folder.
  ToolResult Tool(std::vector<std::string> arguments, const std::string& name = "runtime.xml",
                  const std::string& input = std::string()) {
    arguments.insert(arguments.begin(), {"-f", folder.file(name)});
    return ToolTests::RunTool(arguments, scratch.file("stderr.txt"), input);
  }
  void Set(std::vector<std::string> arguments, const std::string& name = "runtime.xml") {
    arguments.insert(arguments.begin(), "set");
    const ToolResult result = Tool(arguments, name);
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  // A file of the scratch folder holding `text`, by its path.
  std::string Document(const std::string& name, const std::string& text) {
    scratch.write(name, text);
    return scratch.file(name);
  }
  // Imports each document of `refusals` (from a file, with and without --replace, and from
  // standard input): each exits `exitCode`, says its reason and that the file is unchanged,
  // and leaves the runtime file and its folder as they were.
  template <typename Refusals>
  void ExpectRefused(const Refusals& refusals, int exitCode) {
    folder.write("runtime.xml", kLibraryFile);
    const std::vector<std::string> entries = folder.entries();
    for (const auto& refusal : refusals) {
      SCOPED_TRACE(refusal.name);
      const std::string document = Document("refused.json", refusal.document);
      for (const char* mode : {"", "--replace", "-"}) {
        std::vector<std::string> arguments{"import", *mode == '-' ? "-" : document};
        if (*mode != '\0' && *mode != '-') arguments.push_back(mode);
        const ToolResult result =
            Tool(arguments, "runtime.xml", *mode == '-' ? document : std::string());
        EXPECT_EQ(result.exitCode, exitCode);
        EXPECT_NE(result.err.find(refusal.reason), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("unchanged"), std::string::npos) << result.err;
        EXPECT_EQ(folder.read("runtime.xml").value_or(""), kLibraryFile);
        EXPECT_EQ(folder.entries(), entries);
      }
    }
  }
  // Starts `watch` with `options` and returns once it says it is watching.
  std::unique_ptr<Reliability::ChildProcess> StartWatch(std::vector<std::string> options) {
    std::vector<std::string> arguments{"-f", folder.file("runtime.xml"), "watch", "--timeout",
                                       std::to_string(kGenerousSeconds)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    auto watch = ToolTests::StartTool(arguments, scratch.file("watch.txt"));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(kGenerousSeconds);
    while (scratch.read("watch.txt").value_or("").find("watching") == std::string::npos) {
      if (std::chrono::steady_clock::now() > giveUp) {
        ADD_FAILURE() << "the watch never said it was watching";
        break;
      }
      std::this_thread::sleep_for(kReadyPollInterval);
    }
    return watch;
  }

  TestFolder folder;   // the runtime file's folder, where the tool's own files would go
  TestFolder scratch;  // documents and standard error, kept apart from it
};

// ---- export and import ----

TEST_F(SupportCommands, ExportImportIntoMissingFileAndExportAgainGiveTheSameJson) {
  Set({"enabled", "0"});
  Set({"profile", "Caf\xC3\xA9 \xE2\x98\x95"});  // non-ASCII text is carried as UTF-8
  Set({"system-id", "SYS-1"});
  Set({"info", "eq", "band1", "gain", "-3"});
  Set({"info", "eq", "band2", "gain", "4"});
  Set({"info", "room", "size", "value", "large"});
  Set({"peripheral", "{0001}", "speakers.xml"});
  Set({"peripheral", "{0002}", "head phones.xml"});

  const ToolResult first = Tool({"export"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string document = Document("settings.json", first.out + "\n");

  // From a file, from standard input, and with --replace: the same JSON each time.
  const ToolResult fromFile = Tool({"import", document}, "copy.xml");
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  EXPECT_EQ(Tool({"export"}, "copy.xml").out, first.out);
  const ToolResult fromInput = Tool({"import", "-"}, "piped.xml", document);
  ASSERT_EQ(fromInput.exitCode, 0) << fromInput.err;
  EXPECT_EQ(Tool({"export"}, "piped.xml").out, first.out);
  ASSERT_EQ(Tool({"import", "--replace", document}, "copy.xml").exitCode, 0);
  EXPECT_EQ(Tool({"export"}, "copy.xml").out, first.out);
  // An empty runtime file, as the library makes one for a new path.
  folder.write("empty.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Runtime/>\r\n");
  ASSERT_EQ(Tool({"import", document}, "empty.xml").exitCode, 0);
  EXPECT_EQ(Tool({"export"}, "empty.xml").out, first.out);

  // -o writes what standard output shows, and never over the runtime file.
  ASSERT_EQ(Tool({"export", "-o", scratch.file("out.json")}).exitCode, 0);
  EXPECT_EQ(scratch.read("out.json").value_or(""), first.out + "\n");
  const std::string before = folder.read("runtime.xml").value_or("");
  EXPECT_EQ(Tool({"export", "-o", folder.file("runtime.xml")}).exitCode, 3);
  EXPECT_EQ(folder.read("runtime.xml").value_or(""), before);
  const Json json = Json::parse(first.out);
  EXPECT_EQ(json["selected_profile"], "Caf\xC3\xA9 \xE2\x98\x95");
  EXPECT_EQ(json["peripherals"].size(), 2u);
}

TEST_F(SupportCommands, TextsThatAreNotUtf8RoundTripInTheirHexForm) {
  folder.write("runtime.xml",
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Runtime>\r\n"
               "    <selected_profile value=\"a\xFF"
               "b\" />\r\n</Runtime>\r\n");
  const ToolResult first = Tool({"export"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(Json::parse(first.out)["selected_profile"], Json({{"hex", "61ff62"}}));
  ASSERT_EQ(Tool({"import", Document("hex.json", first.out)}, "copy.xml").exitCode, 0);
  EXPECT_EQ(Tool({"export"}, "copy.xml").out, first.out);
}

// A file the library did not write: what no setting carries is named by the export, and the
// settings themselves come back the same.
TEST_F(SupportCommands, ExportNamesWhatAFileHoldsBesidesItsSettings) {
  folder.write("runtime.xml",
               "<Runtime>\n"
               "  <selected_profile value=\"A\" />\n"
               "  <selected_profile value=\"B\" />\n"
               "  <profile type=\"eq\"><band gain=\"1\" q=\"2\" /></profile>\n"
               "  <profile type=\"eq\"><band gain=\"9\" /><mid gain=\"3\" /></profile>\n"
               "  <notes />\n"
               "</Runtime>\n");
  const ToolResult first = Tool({"export"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.err.find("holds 3 thing(s)"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("a later <selected_profile>"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("a later <band> in the profile of type \"eq\""), std::string::npos)
      << first.err;
  EXPECT_NE(first.err.find("<notes>"), std::string::npos) << first.err;

  ASSERT_EQ(Tool({"import", Document("foreign.json", first.out)}, "copy.xml").exitCode, 0);
  const ToolResult again = Tool({"export"}, "copy.xml");
  EXPECT_EQ(again.out, first.out);
  EXPECT_EQ(again.err, "");
}

// Comments and the other markup that no document holds are named too, with their counts; the
// declaration and markup-like text inside a quoted value are not.
TEST_F(SupportCommands, ExportNamesTheCommentsAndMarkupThatASaveDrops) {
  folder.write("runtime.xml",
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<!-- written by hand -->\n"
               "<?editor keep?>\n"
               "<Runtime>\n"
               "  <!-- the profile -->\n"
               "  <selected_profile value=\"<!-- not a comment -->\" />\n"
               "</Runtime>\n");
  const ToolResult first = Tool({"export"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(Json::parse(first.out)["selected_profile"], "<!-- not a comment -->");
  EXPECT_NE(first.err.find("holds 2 thing(s)"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("2 comments, which no save keeps"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("1 processing instruction, which no save keeps"), std::string::npos)
      << first.err;

  folder.write("plain.xml", kLibraryFile);
  EXPECT_EQ(Tool({"export"}, "plain.xml").err, "");
}

TEST_F(SupportCommands, ImportMergesAndReplaceKeepsOnlyTheImportedSettings) {
  folder.write("runtime.xml", kLibraryFile);
  const std::string document = Document("more.json", R"({"system_id": "S2", "peripherals":
                                 [{"guid": "{0002}", "tuning_file": "b.xml"}]})");
  ASSERT_EQ(Tool({"import", document}).exitCode, 0);
  const Json merged = Json::parse(Tool({"export"}).out);
  EXPECT_EQ(merged["selected_profile"], "Movie");
  EXPECT_EQ(merged["system_id"], "S2");
  EXPECT_EQ(merged["peripherals"].size(), 2u);

  ASSERT_EQ(Tool({"import", "--replace", document}).exitCode, 0);
  const Json replaced = Json::parse(Tool({"export"}).out);
  EXPECT_TRUE(replaced["selected_profile"].is_null());
  EXPECT_EQ(replaced["system_id"], "S2");
  ASSERT_EQ(replaced["peripherals"].size(), 1u);
  EXPECT_EQ(replaced["peripherals"][0]["guid"], "{0002}");
}

// Each document holds one thing the import must refuse, among settings it could store.
struct Refusal {
  const char* name;
  const char* document;
  const char* reason;  // part of what standard error must say
};

const Refusal kRefusals[] = {
    {"both quotes", R"({"system_id": "ok", "selected_profile": "say \"it's\""})",
     "both a double quote and an apostrophe"},
    {"one bad endpoint among good ones",
     R"({"peripherals": [{"guid": "{1}", "tuning_file": "a.xml"},
                         {"guid": "{2}", "tuning_file": "\"'"},
                         {"guid": "{3}", "tuning_file": "c.xml"}]})",
     "tuning file"},
    {"element name", R"({"profiles": [{"type": "eq", "values":
        [{"element": "1band", "attribute": "gain", "value": "1"}]}]})",
     "element name"},
    {"attribute name", R"({"profiles": [{"type": "eq", "values":
        [{"element": "band", "attribute": "ga=in", "value": "1"}]}]})",
     "attribute name"},
    {"NUL byte", R"({"system_id": "a\u0000b"})", "NUL"},
};

// Each document is not of the import's shape, refused at its first token that the shape does
// not hold, with exit 2 (bad input, as bad arguments are) before the runtime file is opened.
const Refusal kShapeRefusals[] = {
    {"unknown member", R"({"selected_profile": "x", "selectedprofile": "y"})", "unknown member"},
    {"unknown member of a profile",
     R"({"profiles": [{"type": "eq", "values": [], "extra": [[[[]]]]}]})", "unknown member"},
    {"wrong shape", R"({"peripherals": {"guid": "{1}"}})", "not a list"},
    {"a member missing", R"({"peripherals": [{"guid": "{1}"}]})", "has no \"tuning_file\""},
    {"not JSON", R"({"selected_profile": )", "not JSON"},
    {"flag out of range", R"({"enabled": 99999999999})", "enabled"},
    {"a fraction for the flag", R"({"enabled": 1.5})", "enabled"},
    {"a list for the document", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
     "not a JSON object"},
    {"lists in a profile's values", R"({"profiles": [{"type": "eq", "values": [[[[[[[[[[[[[)",
     "a profile value is not an object"},
    {"numbers for profiles", R"({"profiles": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
     "a profile is not an object"},
};

TEST_F(SupportCommands, ImportWithOneRefusedValueExits3AndLeavesTheFileUnchanged) {
  ExpectRefused(kRefusals, 3);
}

TEST_F(SupportCommands, ImportOfADocumentOfAnotherShapeExits2AndLeavesTheFileUnchanged) {
  ExpectRefused(kShapeRefusals, 2);
}

TEST_F(SupportCommands, ImportLeavesAnUnreadableFileAloneAndAMissingInputIsNotThere) {
  const std::string torn = std::string(kLibraryFile).substr(0, 60);
  folder.write("runtime.xml", torn);
  const ToolResult result = Tool({"import", Document("ok.json", R"({"system_id": "S"})")});
  EXPECT_EQ(result.exitCode, 4);
  EXPECT_NE(result.err.find("not parseable"), std::string::npos) << result.err;
  EXPECT_EQ(folder.read("runtime.xml").value_or(""), torn);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"runtime.xml"});
  // A file of no bytes is no runtime file either: the library would set it aside.
  folder.write("zero.xml", "");
  EXPECT_EQ(Tool({"import", scratch.file("ok.json")}, "zero.xml").exitCode, 4);
  EXPECT_EQ(folder.read("zero.xml").value_or("?"), "");

  EXPECT_EQ(Tool({"import", scratch.file("absent.json")}, "other.xml").exitCode, 1);
  EXPECT_FALSE(folder.read("other.xml"));
}

// ---- watch ----

class WatchModes : public SupportCommands, public ::testing::WithParamInterface<const char*> {
 protected:
  std::vector<std::string> Options(std::vector<std::string> options) {
    if (*GetParam() != '\0') options.push_back(GetParam());
    return options;
  }
};

TEST_P(WatchModes, OncePrintsTheChangeOfAStoreByAnotherProcessAndExits0) {
  folder.write("runtime.xml", kLibraryFile);
  auto watch = StartWatch(Options({"--once"}));
  Set({"profile", "Music"});  // another process: the tool's own set, through the exports

  std::string line;
  ASSERT_TRUE(watch->readLine(line)) << scratch.read("watch.txt").value_or("");
  const Json printed = Json::parse(line);
  const std::string time = printed["time"];
  EXPECT_EQ(time.size(), std::string("2026-01-31T12:00:00.123Z").size());
  EXPECT_EQ(time.back(), 'Z');
  EXPECT_EQ(printed["changes"],
            Json::parse(R"([{"key": "selected_profile", "old": "Movie", "new": "Music"}])"));
  EXPECT_FALSE(watch->readLine(line));
  EXPECT_EQ(watch->wait(), 0);
}

TEST_P(WatchModes, FollowsDeletionUnreadableVersionsAndTheFileComingBack) {
  folder.write("runtime.xml", kLibraryFile);
  auto watch = StartWatch(Options({}));
  std::string line;

  ASSERT_TRUE(Platform::fileSystem().remove(folder.file("runtime.xml")));
  ASSERT_TRUE(watch->readLine(line));
  EXPECT_EQ(Json::parse(line)["changes"], Json::parse(R"([
      {"key": "selected_profile", "old": "Movie", "new": null},
      {"key": "peripherals", "guid": "{0001}", "old": "speakers.xml", "new": null}])"));

  folder.write("runtime.xml", "<Runtime><selected_profile value=\"Mov");
  ASSERT_TRUE(watch->readLine(line));
  const Json error = Json::parse(line);
  EXPECT_FALSE(error.contains("changes"));
  EXPECT_NE(error["error"].get<std::string>().find("not parseable"), std::string::npos) << line;

  // The next readable version is compared with the last readable one: the missing file.
  folder.write("runtime.xml", kLibraryFile);
  ASSERT_TRUE(watch->readLine(line));
  EXPECT_EQ(Json::parse(line)["changes"], Json::parse(R"([
      {"key": "selected_profile", "old": null, "new": "Movie"},
      {"key": "peripherals", "guid": "{0001}", "old": null, "new": "speakers.xml"}])"));
  watch->kill();
}

TEST_P(WatchModes, WaitsForAMissingFileAndTimesOutWith1WhenNothingChanged) {
  const ToolResult quiet = Tool(Options({"watch", "--timeout", "1"}));
  EXPECT_EQ(quiet.exitCode, 1) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_FALSE(folder.read("runtime.xml"));

  auto watch = StartWatch(Options({"--once"}));
  Set({"system-id", "S"});  // creates the file
  std::string line;
  ASSERT_TRUE(watch->readLine(line));
  EXPECT_EQ(Json::parse(line)["changes"],
            Json::parse(R"([{"key": "system_id", "old": null, "new": "S"}])"));
  EXPECT_EQ(watch->wait(), 0);
}

TEST_P(WatchModes, OnceGoesOnPastAnUnreadableVersionToTheFirstChange) {
  folder.write("runtime.xml", kLibraryFile);
  auto watch = StartWatch(Options({"--once"}));
  folder.write("runtime.xml", "<Runtime><selected_profile value=\"Mov");
  std::string line;
  ASSERT_TRUE(watch->readLine(line));
  EXPECT_TRUE(Json::parse(line).contains("error")) << line;

  // Mended by hand (the settings as before: no line), then stored by another process.
  folder.write("runtime.xml", kLibraryFile);
  Set({"system-id", "S"});
  ASSERT_TRUE(watch->readLine(line));
  EXPECT_EQ(Json::parse(line)["changes"],
            Json::parse(R"([{"key": "system_id", "old": null, "new": "S"}])"));
  EXPECT_EQ(watch->wait(), 0);
}

TEST_P(WatchModes, ATimeoutWithOnlyUnreadableVersionsExits4) {
  folder.write("runtime.xml", kLibraryFile);
  auto watch =
      ToolTests::StartTool(Options({"-f", folder.file("runtime.xml"), "watch", "--timeout", "3"}),
                           scratch.file("watch.txt"));
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(kGenerousSeconds);
  while (scratch.read("watch.txt").value_or("").find("watching") == std::string::npos &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(kReadyPollInterval);
  }
  folder.write("runtime.xml", "<Settings />");
  std::string line;
  ASSERT_TRUE(watch->readLine(line));
  EXPECT_NE(line.find("another root"), std::string::npos) << line;
  EXPECT_EQ(watch->wait(), 4);
}

INSTANTIATE_TEST_SUITE_P(NotificationAndPolling, WatchModes, ::testing::Values("", "--poll"),
                         [](const ::testing::TestParamInfo<const char*>& mode) {
                           return std::string(*mode.param == '\0' ? "Notification" : "Polling");
                         });

// ---- check ----

struct CheckCase {
  const char* name;
  const char* content;  // null: no file
  int exitCode;
  const char* state;
};

const CheckCase kCheckCases[] = {
    {"good", kLibraryFile, 0, "state: readable runtime file"},
    {"missing", nullptr, 1, "state: missing"},
    {"torn", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Runtime>\r\n    <selec", 4,
     "state: unreadable: not parseable"},
    {"another root", "<Settings><selected_profile value=\"x\" /></Settings>", 4,
     "state: unreadable: another root"},
};

TEST_F(SupportCommands, CheckGives0ForAGoodFile1ForAMissingOne4ForATornOne) {
  for (const CheckCase& check : kCheckCases) {
    SCOPED_TRACE(check.name);
    TestFolder place;
    if (check.content != nullptr) place.write("runtime.xml", check.content);
    const std::vector<std::string> entries = place.entries();
    const ToolResult result =
        ToolTests::RunTool({"-f", place.file("runtime.xml"), "check"}, scratch.file("stderr.txt"));
    EXPECT_EQ(result.exitCode, check.exitCode);
    EXPECT_NE(result.out.find(check.state), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("saves: land in one step"), std::string::npos) << result.out;
    // Failures are one line on standard error.
    EXPECT_EQ(result.err.empty(), check.exitCode == 0) << result.err;
    if (!result.err.empty()) {
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1);
    }
    EXPECT_EQ(place.entries(), entries);
    if (check.content != nullptr) {
      EXPECT_EQ(place.read("runtime.xml").value_or(""), check.content);
    }
  }
}

TEST_F(SupportCommands, CheckListsTheRejectedCopyAndSaveTemporariesWithTheirProcess) {
  folder.write("runtime.xml", kLibraryFile);
  folder.write("runtime.xml.bad", "<broken");
  const std::uint32_t runningId = Platform::fileSystem().processId();
  const std::uint32_t goneId = TestSupport::kDeadProcessId;
  const std::string running = std::to_string(runningId);
  const std::string gone = std::to_string(goneId);
  folder.write(TemporaryName("runtime.xml", runningId, "0123456789abcdef"), "");
  folder.write(TemporaryName("runtime.xml", goneId, "fedcba9876543210"), "");
  folder.write("runtime.xml.12.notatemporary.tmp", "");
  const std::vector<std::string> entries = folder.entries();

  const ToolResult result = Tool({"check"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("runtime.xml.bad (the bytes of a file that could not be read"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("0123456789abcdef.tmp (a save's temporary file; process " + running +
                            " still runs"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("fedcba9876543210.tmp (a save's temporary file; process " + gone +
                            " no longer runs"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("notatemporary"), std::string::npos) << result.out;
  EXPECT_EQ(folder.entries(), entries);
}

TEST_F(SupportCommands, CheckCallsAFolderNotARegularFile) {
  std::filesystem::create_directory(folder.filePath("runtime.xml"));
  const ToolResult result = Tool({"check"});
  EXPECT_EQ(result.exitCode, 4);
  EXPECT_NE(result.out.find("state: unreadable: not a regular file"), std::string::npos)
      << result.out;
  EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << result.err;
}

#ifndef _WIN32
// Saves through a symbolic link replace its target: check says so, and watch sees them.
TEST_F(SupportCommands, ALinkIsFollowedByCheckAndByWatch) {
  TestFolder elsewhere;
  elsewhere.write("target.xml", kLibraryFile);
  std::filesystem::create_symlink(elsewhere.filePath("target.xml"), folder.filePath("runtime.xml"));

  const ToolResult check = Tool({"check"});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_NE(check.out.find("link: followed to " + elsewhere.file("target.xml")), std::string::npos)
      << check.out;

  auto watch = StartWatch({"--once"});
  Set({"system-id", "through the link"});
  std::string line;
  ASSERT_TRUE(watch->readLine(line));
  EXPECT_EQ(Json::parse(line)["changes"],
            Json::parse(R"([{"key": "system_id", "old": null, "new": "through the link"}])"));
  EXPECT_EQ(watch->wait(), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(folder.filePath("runtime.xml")));
}

// What check says about saves where this user may not write: run as "nobody", since root
// may write anything.
struct DeniedCase {
  const char* name;
  bool folderWritable;  // whether nobody may make files in the folder
  mode_t fileMode;      // of the runtime file, which nobody owns
  const char* writable;
  const char* temporary;
  const char* saves;
};

const DeniedCase kDeniedCases[] = {
    {"read-only file", true, 0444, "writable: no", "temporary in folder: possible",
     "saves: never land: Not saved or not read: the file or its folder may not be written"},
    {"closed folder", false, 0644, "writable: yes", "temporary in folder: not possible",
     "saves: land by writing the file in place"},
};

TEST_F(SupportCommands, CheckSaysWhetherSavesLandForAUserWhoMayNotWrite) {
  const char* setpriv = "/usr/bin/setpriv";
  if (geteuid() != 0 || !std::filesystem::exists(setpriv)) {
    GTEST_SKIP() << "needs root and setpriv, to run the tool as nobody";
  }
  constexpr uid_t kNobody = TestSupport::kOtherUser.uid;
  constexpr gid_t kNogroup = TestSupport::kOtherUser.gid;
  for (const DeniedCase& denied : kDeniedCases) {
    SCOPED_TRACE(denied.name);
    TestFolder place;
    place.write("runtime.xml", kLibraryFile);
    const std::string file = place.file("runtime.xml");
    ASSERT_EQ(chmod(place.path().c_str(), 0755), 0);
    ASSERT_EQ(chown(file.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(chmod(file.c_str(), denied.fileMode), 0);
    if (denied.folderWritable) {
      ASSERT_EQ(chown(place.path().c_str(), kNobody, kNogroup), 0);
    }

    const ToolResult result =
        ToolTests::RunToolAs(setpriv, {"--reuid=nobody", "--regid=nogroup", "--clear-groups"},
                             {"-f", file, "check"}, scratch.file("stderr.txt"));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    for (const char* line : {denied.writable, denied.temporary, denied.saves}) {
      EXPECT_NE(result.out.find(line), std::string::npos) << result.out;
    }
    EXPECT_EQ(place.read("runtime.xml").value_or(""), kLibraryFile);
  }
}
#endif

}  // namespace
