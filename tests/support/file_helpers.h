// The shared test folder and small helpers to look at the files in it.
#pragma once

#include <string>

#include "test_folder.h"

namespace PlatformTest {

using TestSupport::fromUtf8;
using TestSupport::TestFolder;
using TestSupport::utf8;

// The whole content of a file, read by the standard library (not through the seam).
std::string readBytes(const std::string& path);
// Creates or overwrites a file with `bytes`, by the standard library.
void writeBytes(const std::string& path, const std::string& bytes);
// Reads a C runtime descriptor to its end and closes it.
std::string readAndClose(int descriptor);

}  // namespace PlatformTest
