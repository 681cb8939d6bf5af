// A fresh, empty folder per test, removed afterwards, and the file helpers the store tests
// use in it. Paths are UTF-8 strings, as the runtime library takes them.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace StoreTest {

class TestFolder {
 public:
  TestFolder();
  ~TestFolder();

  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // The UTF-8 path of the entry `name` (UTF-8) in this folder.
  std::string path(const std::string& name) const;
  const std::filesystem::path& root() const { return root_; }

  // The whole content of the file `name`, or nothing when it cannot be read.
  std::optional<std::string> read(const std::string& name) const;
  // Makes `bytes` the whole content of the file `name`.
  void write(const std::string& name, const std::string& bytes) const;
  // The UTF-8 names of the folder's entries, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path root_;
};

// The UTF-8 string `text` as a path.
std::filesystem::path PathOf(const std::string& text);

// The bytes of a runtime file: the declaration line, then `lines`, each ended by CR LF.
std::string RuntimeFileBytes(std::initializer_list<std::string> lines);
// The bytes of a freshly created runtime file.
std::string FreshRuntimeFileBytes();

}  // namespace StoreTest
