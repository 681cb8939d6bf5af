// The fixture of the tests that check, one level below the exported functions, the store's
// protocol in this process: an empty folder for the runtime file, and no document left open
// after the test. One type for every file that uses it, as GoogleTest wants of one suite.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime_file.h"
#include "store/protocol/runtime_file_protocol.h"
#include "store/runtime_store.h"

namespace StoreTest {

class ProtocolEdgeTest : public ::testing::Test {
 protected:
  void TearDown() override { Store::CloseRuntimeFile(); }
  std::string Path(const std::string& name) const { return folder_.file(name); }
  TestFolder folder_;
};

// The bytes of a runtime file that holds an empty document.
inline const std::string kEmptyRuntimeFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Runtime/>\r\n";

// Saves `bytes` as the whole content of the file at `path` by the store's protocol: whether
// they landed.
inline bool replaceFileContents(const std::string& path, const std::string& bytes) {
  return Store::SaveFile(path, bytes).saved();
}

}  // namespace StoreTest
