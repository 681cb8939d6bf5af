// The shared test folder, and the bytes of runtime files the store tests put in it. Paths are
// UTF-8 strings, as the runtime library takes them.
#pragma once

#include <initializer_list>
#include <string>

#include "test_folder.h"

namespace StoreTest {

using TestSupport::fromUtf8;
using TestSupport::TestFolder;

// The bytes of a runtime file: the declaration line, then `lines`, each ended by CR LF.
std::string RuntimeFileBytes(std::initializer_list<std::string> lines);
// The bytes of a freshly created runtime file.
std::string FreshRuntimeFileBytes();
// The bytes of a runtime file that selects the profile `profile` and holds nothing else.
std::string ProfileRuntimeFileBytes(const std::string& profile);

}  // namespace StoreTest
