/*
 * Gives a test a folder of its own and moves whole files in and out of it as bytes. The
 * constructor claims a new folder, the members resolve UTF-8 names inside it and pass them to the
 * free functions readFile and writeFile, and the destructor deletes the tree. On Windows the
 * deletion first goes through removeTree, which can reach paths too long for std::filesystem.
 */
#include "test_folder.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace TestSupport {

namespace fs = std::filesystem;

#ifdef _WIN32
namespace {

// Removes the folder `exact` (a \\?\ path) and everything in it, however deep: the C
// runtime's functions under std::filesystem stop at MAX_PATH.
void removeTree(const std::wstring& exact) {
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW((exact + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring inside = exact + L"\\" + name;
      // A junction or folder link has both attributes, so it does not count as a folder here.
      // Descending into it would delete files outside the tree.
      const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                          (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
      if (folder) {
        removeTree(inside);
      } else if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveDirectoryW(inside.c_str());  // a junction or folder link, not what it names
      } else {
        // DeleteFileW refuses a read-only file, so the attribute is cleared first.
        SetFileAttributesW(inside.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(inside.c_str());
      }
    } while (FindNextFileW(search, &entry));
    // The search holds the folder open, so it is closed before the folder itself is removed.
    FindClose(search);
  }
  RemoveDirectoryW(exact.c_str());
}

}  // namespace
#endif

namespace {

long processId() {
#ifdef _WIN32
  return static_cast<long>(_getpid());
#else
  return static_cast<long>(getpid());
#endif
}

}  // namespace

std::string utf8(const fs::path& path) {
  return path.u8string();
}

fs::path fromUtf8(const std::string& path) {
  return fs::u8path(path);
}

std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // An existing but empty file gives an empty string, not nullopt, so callers can tell the two
  // apart.
  if (!in.is_open()) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing writes out what is still buffered, so a failure there shows in the state tested next.
  // A file that did not open has already failed at the write.
  out.close();
  return static_cast<bool>(out);
}

TestFolder::TestFolder() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  const fs::path base = fs::temp_directory_path();
  // Only a folder this call created is used, so that parallel test processes never share one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The process id separates processes running at once, the counter separates folders of one
    // process, and the random part helps against leftovers of an earlier process with the same id.
    const std::string name = "kavix-test-" + std::to_string(processId()) + "-" +
                             std::to_string(counter.fetch_add(1)) + "-" +
                             std::to_string(random() % 100000);
    std::error_code error;
    // For a folder that already exists this returns false without an error, and the loop goes on
    // to the next name.
    if (fs::create_directory(base / name, error)) {
      path_ = base / name;
      return;
    }
  }
  throw std::runtime_error("cannot create a test folder in " + utf8(base));
}

TestFolder::~TestFolder() {
  std::error_code ignored;
#ifdef _WIN32
  std::wstring exact = fs::absolute(path_, ignored).wstring();
  std::replace(exact.begin(), exact.end(), L'/', L'\\');
  if (!exact.empty()) removeTree(L"\\\\?\\" + exact);
#endif
  // The overload with an error code reports a failure without throwing, as a destructor must not
  // throw.
  fs::remove_all(path_, ignored);
}

std::string TestFolder::file(const std::string& name) const {
  return utf8(filePath(name));
}

fs::path TestFolder::filePath(const std::string& name) const {
  // The name must be relative: operator/ drops path_ when its right side is an absolute path.
  return path_ / fromUtf8(name);
}

std::vector<std::string> TestFolder::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    names.push_back(utf8(entry.path().filename()));
  }
  // A directory iterator gives entries in no specified order, so sorting lets tests compare whole
  // lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> TestFolder::read(const std::string& name) const {
  return readFile(filePath(name));
}

void TestFolder::write(const std::string& name, const std::string& bytes) const {
  if (!writeFile(filePath(name), bytes)) throw std::runtime_error("cannot write " + file(name));
}

}  // namespace TestSupport
