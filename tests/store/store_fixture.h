// The internal tests' fixture: the store's own operations on a runtime file in an empty
// folder, with the document closed after each test. A test that needs another file system
// installs it with TestSupport::InstalledFileSystem, which puts the previous one back.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime_file.h"
#include "store/call_result.h"
#include "store/runtime_store.h"

namespace StoreTest {

class StoreFileTest : public ::testing::Test {
 protected:
  static constexpr const char* kFileName = "runtime.xml";

  // Each test begins as a host's call does: the last result that an earlier test left (a
  // failure holds its place until a call begins) is not this test's.
  void SetUp() override { Store::BeginCall(); }
  void TearDown() override { Store::CloseRuntimeFile(); }

  const TestFolder& folder() const { return folder_; }
  // The UTF-8 path of the runtime file `name` in the test folder.
  std::string path(const std::string& name = kFileName) const { return folder_.file(name); }
  // Opens the runtime file `name` in the test folder.
  void open(const std::string& name = kFileName) const {
    Store::OpenRuntimeFile(path(name).c_str());
  }
  // The runtime file's bytes (empty optional when it does not exist).
  std::optional<std::string> fileBytes(const std::string& name = kFileName) const {
    return folder_.read(name);
  }

 private:
  TestFolder folder_;
};

}  // namespace StoreTest
