// A fresh folder per test and small helpers to look at the files in it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace PlatformTest {

// Creates an empty folder under the system's temporary folder and removes it with its
// content when the test ends.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The UTF-8 path of `name` inside the folder, as the platform functions take it.
  std::string file(const std::string& name) const;
  // The names of the folder's entries, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

// The UTF-8 form of a path, and a path from UTF-8.
std::string utf8(const std::filesystem::path& path);
std::filesystem::path fromUtf8(const std::string& path);

// The whole content of a file, read by the standard library (not through the seam).
std::string readBytes(const std::string& path);
// Creates or overwrites a file with `bytes`, by the standard library.
void writeBytes(const std::string& path, const std::string& bytes);
// Reads a C runtime descriptor to its end and closes it.
std::string readAndClose(int descriptor);

}  // namespace PlatformTest
