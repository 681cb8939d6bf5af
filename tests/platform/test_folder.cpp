/*
 * Gives each test a folder of its own and moves text between UTF-8 strings, paths and files.
 * `TestFolder` makes its folder on construction and removes it on destruction, so paths from
 * `file` are useful only while the object lives. The byte helpers use the standard library, which
 * lets a test check the platform functions independently.
 */
#include "test_folder.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/file_system.h"

namespace PlatformTest {

namespace fs = std::filesystem;

TestFolder::TestFolder() {
  static std::atomic<int> counter{0};
  // The process id keeps test programs running side by side apart, and the counter separates
  // folders within one process: process 4242 gets `kavix_platform_4242_0`, then
  // `kavix_platform_4242_1`.
  const std::string name = "kavix_platform_" + std::to_string(Platform::fileSystem().processId()) +
                           "_" + std::to_string(counter++);
  path_ = fs::temp_directory_path() / name;
  // Process ids are reused, so a crashed run may have left this name behind; `create_directory`
  // would then return false and the constructor would throw.
  fs::remove_all(path_);
  if (!fs::create_directory(path_)) throw std::runtime_error("cannot create " + utf8(path_));
}

TestFolder::~TestFolder() {
  // With an error code `remove_all` reports a failure without a filesystem exception, which must
  // not leave a destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TestFolder::file(const std::string& name) const {
  // An empty name yields the folder itself with a trailing separator.
  return utf8(path_ / fromUtf8(name));
}

std::vector<std::string> TestFolder::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    names.push_back(utf8(entry.path().filename()));
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string utf8(const fs::path& path) {
  return path.u8string();
}

fs::path fromUtf8(const std::string& path) {
  return fs::u8path(path);
}

std::string readBytes(const std::string& path) {
  std::ifstream in(fromUtf8(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(fromUtf8(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Buffered bytes may fail only when they are flushed, and the stream's destructor would hide
  // that.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string readAndClose(int descriptor) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
#ifdef _WIN32
    const int got = _read(descriptor, buffer, sizeof buffer);
#else
    const auto got = ::read(descriptor, buffer, sizeof buffer);
#endif
    // Zero is the end and a negative value an error; both stop the loop, so a failed read returns
    // the bytes collected so far.
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
#ifdef _WIN32
  _close(descriptor);
#else
  ::close(descriptor);
#endif
  return bytes;
}

}  // namespace PlatformTest
