// Four host processes appending their events to one diagnostic log at once: every line that
// arrives is whole (one write per line, the file opened for appending only). On Linux every
// line arrives; under Wine the figure of lines that arrived is printed, since Wine's own
// appends may lose some.
#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "reliability_support.h"

namespace Reliability {
namespace {

constexpr int kHosts = 4;
constexpr long kEventsPerHost = 2000;

void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  SetEnvironmentVariableW(
      std::filesystem::u8path(name).wstring().c_str(),
      value.empty() ? nullptr : std::filesystem::u8path(value).wstring().c_str());
#else
  if (value.empty()) {
    unsetenv(name);
  } else {
    setenv(name, value.c_str(), 1);
  }
#endif
}

TEST(LogAppends, EveryLineThatArrivesFromFourHostsIsWhole) {
  TestFolder folder;
  const std::string log = folder.file("support.log");
  const std::string worker = SiblingProgram("runtime_worker");
  SetVariable("KAVIX_RUNTIME_LOG", log);
  std::vector<std::unique_ptr<ChildProcess>> hosts;
  for (int i = 0; i < kHosts; ++i) {
    const std::string path = folder.file("missing-" + std::to_string(i)) + "/runtime.xml";
    hosts.push_back(std::make_unique<ChildProcess>(
        worker, std::vector<std::string>{"log-loop", path, std::to_string(kEventsPerHost)}));
  }
  SetVariable("KAVIX_RUNTIME_LOG", "");
  for (auto& host : hosts) {
    std::string line;
    ASSERT_TRUE(host->readLine(line));
    EXPECT_EQ(line, "logged " + std::to_string(kEventsPerHost));
    EXPECT_EQ(host->wait(), 0);
  }

  std::ifstream in(std::filesystem::u8path(log), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string all = bytes.str();
  const std::regex whole(
      R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \d+ \S+missing-\d\S+ )"
      R"(KAVIX_RESULT_(NO_FOLDER|REFUSED_TEXT) (Not saved|Refused)[^\x00-\x1f]+$)");
  long arrived = 0;
  long torn = 0;
  std::istringstream lines(all);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (std::regex_match(line, whole)) {
      ++arrived;
    } else {
      ++torn;
      ADD_FAILURE() << "a torn line: " << line.substr(0, 300);
    }
  }
  std::printf("[log append figures] %s: %ld of %ld lines arrived, %ld torn, %zu bytes\n",
              UnderWine() ? "Wine" : "native", arrived, kHosts * kEventsPerHost, torn, all.size());
  std::fflush(stdout);
  EXPECT_EQ(torn, 0);
  EXPECT_TRUE(all.empty() || all.back() == '\n');
  if (!UnderWine()) {
    EXPECT_EQ(arrived, kHosts * kEventsPerHost);
  }
}

}  // namespace
}  // namespace Reliability
