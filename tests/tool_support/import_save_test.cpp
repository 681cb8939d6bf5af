// An import is one save, however many settings it carries: counted at the platform seam,
// where every save of the library ends in exactly one replace (or one write in place).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "faulty_file_system.h"
#include "test_folder.h"
#include "tools/runtime_settings.h"
#include "tools/settings_file.h"
#include "tools/transfer_commands.h"

namespace {

using TestSupport::TestFolder;

// A hundred thousand endpoints: far more than any host keeps, so that a save per setting
// would show as 100,000 replaces.
constexpr int kEndpoints = 100000;

TEST(ImportSave, OneHundredThousandEndpointsAreOneSave) {
  TestFolder folder;
  std::ostringstream document;
  document << "{\"selected_profile\": \"Movie\", \"peripherals\": [";
  for (int i = 0; i < kEndpoints; ++i) {
    document << (i == 0 ? "" : ",") << "{\"guid\": \"{" << i << "}\", \"tuning_file\": \"t" << i
             << ".xml\"}";
  }
  document << "]}";
  folder.write("settings.json", document.str());

  TestSupport::CountingFileSystem counting;
  std::ostringstream out;
  std::ostringstream err;
  {
    TestSupport::InstalledFileSystem installed(counting);
    const Tool::Invocation invocation{folder.file("runtime.xml"), out, err};
    EXPECT_EQ(Tool::RunImport(invocation, Tool::ImportRequest{folder.file("settings.json"), false}),
              Tool::ExitCode::kSuccess)
        << err.str();
  }
  EXPECT_EQ(counting.replaces, 1);
  EXPECT_EQ(counting.inPlace, 0);
  EXPECT_EQ(err.str(), "");

  const Tool::SettingsReading read = Tool::ReadSettingsFile(folder.file("runtime.xml"));
  ASSERT_EQ(read.outcome, Tool::ExitCode::kSuccess) << read.reason;
  const Tool::RuntimeSettings& settings = read.settings;
  ASSERT_EQ(settings.peripherals.size(), static_cast<std::size_t>(kEndpoints));
  EXPECT_EQ(settings.peripherals.back().guid, "{" + std::to_string(kEndpoints - 1) + "}");
  EXPECT_EQ(settings.selected_profile.value_or(""), "Movie");
}

// A save that cannot land leaves the file as it was and says so: exit 3.
TEST(ImportSave, AFailedSaveLeavesTheFileAsItWas) {
  TestFolder folder;
  const std::string before = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Runtime />\r\n";
  folder.write("runtime.xml", before);
  folder.write("settings.json", R"({"system_id": "S"})");
  TestSupport::FaultyFileSystem faulty({TestSupport::FileOperation::kWrite}, true);
  std::ostringstream out;
  std::ostringstream err;
  {
    TestSupport::InstalledFileSystem installed(faulty);
    const Tool::Invocation invocation{folder.file("runtime.xml"), out, err};
    EXPECT_EQ(Tool::RunImport(invocation, Tool::ImportRequest{folder.file("settings.json"), false}),
              Tool::ExitCode::kRefused);
  }
  EXPECT_NE(err.str().find("not saved"), std::string::npos) << err.str();
  EXPECT_EQ(folder.read("runtime.xml").value_or(""), before);
  // Beside the file, only the lock file that the import's merging save keeps for good.
  EXPECT_EQ(folder.entries(),
            (std::vector<std::string>{"runtime.xml", "runtime.xml.lock", "settings.json"}));
}

}  // namespace
