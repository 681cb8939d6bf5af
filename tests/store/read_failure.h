// Why reading a file failed, through the store's one reading step, with no document kept.
#pragma once

#include <memory>
#include <string>

#include "store/protocol/runtime_file_protocol.h"

namespace StoreTest {

inline Store::ReadFailure ReadFailureOf(const std::string& path) {
  const Store::ReadResult read = Store::ReadRuntimeFile(path);
  std::unique_ptr<Orlo::XmlElement> dropped(read.root);
  return read.failure;
}

}  // namespace StoreTest
