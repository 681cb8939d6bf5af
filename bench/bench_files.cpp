// Shared benchmark inputs.
#include "bench/bench_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "bench/runtime_file_generator.h"

namespace Bench {
namespace {

// Hands the benchmarks two shared things: generated file bytes, built once per endpoint count, and
// one folder per place, made on first request. Both sit in function-local statics that nothing
// locks, so calls must not overlap. Destroying the folder table at normal exit deletes what was
// made.
std::map<std::size_t, std::string>& fileCache() {
  static std::map<std::size_t, std::string> cache;
  return cache;
}

struct Folders {
  std::string paths[2];
  bool made[2] = {false, false};
  // The _exit in writeInChild skips this destructor, so the forked child leaves the parent's
  // folder in place.
  ~Folders() {
    std::error_code ignored;
    for (const std::string& path : paths) {
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  }
};

Folders& folders() {
  static Folders all;
  return all;
}

}  // namespace

const std::string& runtimeFileBytes(std::size_t endpoints) {
  auto& cache = fileCache();
  auto found = cache.find(endpoints);
  if (found == cache.end()) {
    found = cache.emplace(endpoints, generateRuntimeFile(endpoints)).first;
  }
  // Map nodes stay put on insertion, so earlier references survive new sizes.
  return found->second;
}

const char* placeName(Place place) {
  return place == Place::kDisk ? "disk" : "tmpfs";
}

const std::string& folder(Place place) {
  Folders& all = folders();
  const int index = place == Place::kDisk ? 0 : 1;
  if (!all.made[index]) {
    // Set before the attempt, so a failure is not retried and later calls return the same empty
    // path.
    all.made[index] = true;
    std::string base;
    if (place == Place::kDisk) {
      const char* configured = std::getenv("KAVIX_BENCH_DIR");
      base = configured != nullptr && *configured != '\0' ? configured : "bench-files";
    } else {
      base = "/dev/shm/kavix-bench";
    }
    // The process id keeps concurrent runs apart.
    const std::string path = std::filesystem::absolute(base).string() + "/run-" +
                             std::to_string(static_cast<long>(::getpid()));
    std::error_code failed;
    std::filesystem::create_directories(path, failed);
    if (!failed) all.paths[index] = path;
  }
  return all.paths[index];
}

}  // namespace Bench
