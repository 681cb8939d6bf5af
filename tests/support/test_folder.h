// A fresh folder per test, the one way the tests read and write a file whole, and the
// conversions between UTF-8 strings (as the libraries under test take paths) and
// std::filesystem paths.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

// The UTF-8 form of a path, and a path from UTF-8 (not from the narrow code page, which is
// not UTF-8 on Windows).
std::string utf8(const std::filesystem::path& path);
std::filesystem::path fromUtf8(const std::string& path);

// The whole content of the file at `path`, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);
// Makes `bytes` the whole content of the file at `path`, creating it or truncating it; false
// when not every byte was written.
bool writeFile(const std::filesystem::path& path, const std::string& bytes);

// Creates an empty folder under the system's temporary folder and removes it with its
// content when the test ends.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The UTF-8 path of the entry `name` (UTF-8) inside the folder.
  std::string file(const std::string& name) const;
  // The entry `name` (UTF-8) inside the folder, as a path.
  std::filesystem::path filePath(const std::string& name) const;
  // The UTF-8 names of the folder's entries, sorted.
  std::vector<std::string> entries() const;

  // The whole content of the file `name`, or nothing when it cannot be read.
  std::optional<std::string> read(const std::string& name) const;
  // Makes `bytes` the whole content of the file `name`; throws when that fails.
  void write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace TestSupport
