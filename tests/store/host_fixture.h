// The host tests' fixture: a freshly loaded runtime library (so no document is open) and an
// empty folder for its runtime file, both dropped after the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "runtime_api.h"
#include "runtime_file.h"

namespace StoreTest {

class HostTest : public ::testing::Test {
 protected:
  static constexpr const char* kFileName = "runtime.xml";

  void SetUp() override {
    runtime_ = std::make_unique<LoadedRuntime>();
    ASSERT_TRUE(runtime_->ok()) << "cannot load " << SharedLibrary::runtimeLibraryPath();
  }
  void TearDown() override { runtime_.reset(); }

  const RuntimeApi& api() const { return runtime_->api(); }
  const TestFolder& folder() const { return folder_; }

  // Opens the runtime file `name` in the test folder.
  void open(const std::string& name = kFileName) const {
    api().OpenRuntimeFile(folder_.file(name).c_str());
  }
  // Writes `bytes` as the runtime file, then opens it.
  void openWith(const std::string& bytes, const std::string& name = kFileName) const {
    folder_.write(name, bytes);
    open(name);
  }
  // Closes the runtime file and opens it again, reading back what was saved.
  void reopen(const std::string& name = kFileName) const {
    api().CloseRuntimeFile();
    open(name);
  }
  // The runtime file's bytes (empty optional when it does not exist).
  std::optional<std::string> fileBytes(const std::string& name = kFileName) const {
    return folder_.read(name);
  }
  // Unloads the library, then loads it again.
  void reloadLibrary() {
    runtime_.reset();
    runtime_ = std::make_unique<LoadedRuntime>();
    ASSERT_TRUE(runtime_->ok());
  }
  void unloadLibrary() { runtime_.reset(); }

 private:
  TestFolder folder_;
  std::unique_ptr<LoadedRuntime> runtime_;
};

// A C string read back from the library, as a comparable value (nothing for null).
inline std::optional<std::string> Text(const char* text) {
  return text == nullptr ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace StoreTest
