// Opening, closing, loading and unloading, seen by a host through the exported functions.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace StoreTest {
namespace {

using LifecycleTest = HostTest;

const std::string kForeignBytes =
    RuntimeFileBytes({"<Runtime>", "<written_elsewhere/>", "</Runtime>"});

TEST_F(LifecycleTest, OpeningAMissingFileCreatesTheFreshTwoLineFile) {
  open();
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<Runtime/>\r\n";
  EXPECT_EQ(expected.size(), 52u);
  EXPECT_EQ(fileBytes(), expected);
  EXPECT_EQ(folder().entries(), std::vector<std::string>{kFileName});
  EXPECT_EQ(Text(api().LoadSelectedProfile()), std::nullopt);
  EXPECT_EQ(Text(api().LoadSelectedPeripheral("any")), std::nullopt);
}

TEST_F(LifecycleTest, OpeningAValidFileDoesNotWriteIt) {
  // Not in the writer's form (LF line ends, no indentation): any write would show.
  const std::string bytes = "<Runtime>\n<system_id value=\"s\"/></Runtime>\n";
  openWith(bytes);
  EXPECT_EQ(fileBytes(), bytes);
  api().SaveKavixEnable(1);
  EXPECT_EQ(fileBytes(), RuntimeFileBytes({"<Runtime>", "    <system_id value=\"s\"/>",
                                           "    <kavix_enabled value=\"1\"/>", "</Runtime>"}));
}

TEST_F(LifecycleTest, NullPathKeepsTheOpenDocumentAndItsPath) {
  open();
  api().SaveSystemID("first");
  api().OpenRuntimeFile(nullptr);
  api().SaveSelectedProfile("second");
  EXPECT_EQ(Text(api().LoadSelectedProfile()), "second");
  EXPECT_EQ(fileBytes(),
            RuntimeFileBytes({"<Runtime>", "    <system_id value=\"first\"/>",
                              "    <selected_profile value=\"second\"/>", "</Runtime>"}));
}

TEST_F(LifecycleTest, NullPathBeforeAnyOpenLeavesNoDocument) {
  api().OpenRuntimeFile(nullptr);
  api().SaveSelectedProfile("p");
  EXPECT_EQ(Text(api().LoadSelectedProfile()), std::nullopt);
  EXPECT_TRUE(folder().entries().empty());
}

TEST_F(LifecycleTest, OpeningAnotherPathDropsTheFirstDocumentUnwritten) {
  open("first.xml");
  api().SaveSelectedProfile("only in first");
  folder().write("first.xml", kForeignBytes);

  open("second.xml");
  EXPECT_EQ(Text(api().LoadSelectedProfile()), std::nullopt);
  api().SaveSystemID("id");
  EXPECT_EQ(fileBytes("first.xml"), kForeignBytes);
  EXPECT_EQ(fileBytes("second.xml"),
            RuntimeFileBytes({"<Runtime>", "    <system_id value=\"id\"/>", "</Runtime>"}));
}

TEST_F(LifecycleTest, EmptyPathKeepsAFreshDocumentInMemoryOnly) {
  // Run from the empty test folder, where anything written by an empty path would show.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder().path());
  api().OpenRuntimeFile("");
  api().SaveSelectedProfile("in memory");
  api().SaveSelectedPeripheral("{A}", "a.tun");
  const auto profile = Text(api().LoadSelectedProfile());
  const auto tuningFile = Text(api().LoadSelectedPeripheral("{A}"));
  std::filesystem::current_path(previous);

  EXPECT_EQ(profile, "in memory");
  EXPECT_EQ(tuningFile, "a.tun");
  EXPECT_TRUE(folder().entries().empty());
}

TEST_F(LifecycleTest, ClosingWithoutADocumentOrTwiceDoesNothing) {
  api().CloseRuntimeFile();
  open();
  api().SaveSelectedProfile("kept");
  const auto saved = fileBytes();
  api().CloseRuntimeFile();
  api().CloseRuntimeFile();
  EXPECT_EQ(fileBytes(), saved);
  EXPECT_EQ(Text(api().LoadSelectedProfile()), std::nullopt);
  open();
  EXPECT_EQ(Text(api().LoadSelectedProfile()), "kept");
}

// Every store and load, as a host might call them with no document open.
struct Call {
  const char* name;
  std::function<void(const RuntimeApi&)> run;
};

const std::vector<Call>& StoresAndLoads() {
  static const std::vector<Call> calls = {
      {"SaveKavixEnable", [](const RuntimeApi& api) { api.SaveKavixEnable(0); }},
      {"SaveSelectedProfile", [](const RuntimeApi& api) { api.SaveSelectedProfile("p"); }},
      {"SaveSystemID", [](const RuntimeApi& api) { api.SaveSystemID("s"); }},
      {"SaveProfileInfo", [](const RuntimeApi& api) { api.SaveProfileInfo("t", "e", "a", "v"); }},
      {"SaveSelectedPeripheral",
       [](const RuntimeApi& api) { api.SaveSelectedPeripheral("{A}", "a.tun"); }},
      {"LoadKavixEnable", [](const RuntimeApi& api) { EXPECT_EQ(api.LoadKavixEnable(), 1); }},
      {"LoadSelectedProfile",
       [](const RuntimeApi& api) { EXPECT_EQ(api.LoadSelectedProfile(), nullptr); }},
      {"LoadProfileInfo",
       [](const RuntimeApi& api) { EXPECT_EQ(api.LoadProfileInfo("t", "e", "a"), nullptr); }},
      {"LoadSelectedPeripheral",
       [](const RuntimeApi& api) { EXPECT_EQ(api.LoadSelectedPeripheral("{A}"), nullptr); }},
  };
  return calls;
}

TEST_F(LifecycleTest, BeforeTheFirstOpenNothingIsStoredOrWritten) {
  for (const Call& call : StoresAndLoads()) {
    SCOPED_TRACE(call.name);
    call.run(api());
    call.run(api());
  }
  EXPECT_TRUE(folder().entries().empty());
}

TEST_F(LifecycleTest, AfterCloseNothingIsStoredOrWritten) {
  openWith(kForeignBytes);
  api().CloseRuntimeFile();
  for (const Call& call : StoresAndLoads()) {
    SCOPED_TRACE(call.name);
    call.run(api());
    call.run(api());
    EXPECT_EQ(fileBytes(), kForeignBytes);
  }
  EXPECT_EQ(folder().entries(), std::vector<std::string>{kFileName});
}

TEST_F(LifecycleTest, UnloadingWritesNothingAndAReloadStartsWithNoDocument) {
  open();
  api().SaveSelectedProfile("stored");
  // What the file holds now differs from the open document: a write at unload would show.
  folder().write(kFileName, kForeignBytes);

  const std::string library = SharedLibrary::runtimeLibraryPath();
  unloadLibrary();
  EXPECT_FALSE(SharedLibrary::isLoaded(library)) << "the library stayed in memory";
  EXPECT_EQ(fileBytes(), kForeignBytes);

  reloadLibrary();
  EXPECT_EQ(Text(api().LoadSelectedProfile()), std::nullopt);
  EXPECT_EQ(api().LoadKavixEnable(), 1);
  api().SaveSystemID("no document, no write");
  EXPECT_EQ(fileBytes(), kForeignBytes);
}

TEST_F(LifecycleTest, EverySettingSurvivesReopeningAndReloading) {
  open();
  api().SaveKavixEnable(0);
  api().SaveSelectedProfile("music");
  api().SaveSystemID("system-7");
  api().SaveProfileInfo("speaker", "bass", "level", "4");
  api().SaveSelectedPeripheral("{B-1}", "b1.tun");
  const auto saved = fileBytes();
  EXPECT_EQ(saved,
            RuntimeFileBytes(
                {"<Runtime>", "    <kavix_enabled value=\"0\"/>",
                 "    <selected_profile value=\"music\"/>", "    <system_id value=\"system-7\"/>",
                 "    <profile type=\"speaker\">", "        <bass level=\"4\"/>", "    </profile>",
                 "    <peripheral>", "        <endpoint guid=\"{B-1}\" tuning_file=\"b1.tun\"/>",
                 "    </peripheral>", "</Runtime>"}));

  for (const bool reloadFirst : {false, true}) {
    SCOPED_TRACE(reloadFirst ? "after reloading the library" : "after reopening");
    if (reloadFirst) reloadLibrary();
    reopen();
    EXPECT_EQ(api().LoadKavixEnable(), 0);
    EXPECT_EQ(Text(api().LoadSelectedProfile()), "music");
    EXPECT_EQ(Text(api().LoadProfileInfo("speaker", "bass", "level")), "4");
    EXPECT_EQ(Text(api().LoadSelectedPeripheral("{B-1}")), "b1.tun");
    EXPECT_EQ(fileBytes(), saved);
  }
}

}  // namespace
}  // namespace StoreTest
