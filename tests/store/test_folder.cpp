/*
 * Gives each test a new folder of its own under the system's temporary directory and removes it
 * with everything inside when the object goes. Names and paths cross the interface as UTF-8
 * strings, and contents are read and written in binary mode, so that tests can compare exact
 * bytes, CR LF included.
 */
#include "test_folder.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace StoreTest {

// u8path takes the text as UTF-8 on every platform; a path built directly from a std::string would
// use the native narrow encoding on Windows.
std::filesystem::path PathOf(const std::string& text) {
  return std::filesystem::u8path(text);
}

TestFolder::TestFolder() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name =
        "kavix-store-test-" + std::to_string(random()) + "-" + std::to_string(counter.fetch_add(1));
    std::error_code error;
    // Returns false for a folder that already exists, so a name in use leads to another attempt
    // and the destructor only removes a folder made here.
    if (std::filesystem::create_directory(base / name, error)) {
      root_ = base / name;
      return;
    }
  }
  throw std::runtime_error("cannot create a test folder in " + base.u8string());
}

TestFolder::~TestFolder() {
  // With an error code remove_all reports a failure instead of throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TestFolder::path(const std::string& name) const {
  return (root_ / PathOf(name)).u8string();
}

std::optional<std::string> TestFolder::read(const std::string& name) const {
  std::ifstream file(root_ / PathOf(name), std::ios::binary);
  if (!file.is_open()) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void TestFolder::write(const std::string& name, const std::string& bytes) const {
  std::ofstream file(root_ / PathOf(name), std::ios::binary | std::ios::trunc);
  file << bytes;
  file.close();
  // Checked after close, because buffered bytes may not fail until they are flushed.
  if (!file) throw std::runtime_error("cannot write " + path(name));
}

std::vector<std::string> TestFolder::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root_)) {
    names.push_back(entry.path().filename().u8string());
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string RuntimeFileBytes(std::initializer_list<std::string> lines) {
  std::string bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string FreshRuntimeFileBytes() {
  return RuntimeFileBytes({"<Runtime/>"});
}

}  // namespace StoreTest
