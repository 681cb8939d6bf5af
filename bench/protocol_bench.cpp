// The runtime file protocol's costs, measured in one run:
//   - a store in a folder that holds 20,000 other files against one in an empty folder (a
//     save never lists the folder, so the two should be within a few percent);
//   - an open of a path where a folder stands (it gives up at once, no wait);
//   - an open of a missing file beside entries that others planted with a temporary's name
//     (a folder, a FIFO, another user's file, of a live process and of another machine)
//     against one beside nothing: none of them is a save, so the two should be alike.
// The folders live under the system's temporary folder (TMPDIR); a store's cost there is
// mostly its fsync calls, which on a busy machine vary more than anything else, so each
// store is also timed with the flushes skipped (an installed file system that returns at
// once from flush and syncFolder): that pair shows the protocol's own cost alone.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/file_system.h"
#include "store/runtime_store.h"

namespace {

namespace fs = std::filesystem;

// Other files beside the runtime file in the busy folder, as in a shared data folder.
constexpr int kBusyFolderFiles = 20000;

// A fresh folder under the temporary folder, removed with its content at the end.
class BenchFolder {
 public:
  explicit BenchFolder(const std::string& tag) {
    path_ = fs::temp_directory_path() /
            ("kavix-bench-" + tag + "-" + std::to_string(std::rand()) + "-" +
             std::to_string(reinterpret_cast<std::uintptr_t>(this) & 0xFFFFFF));
    fs::create_directories(path_);
  }
  ~BenchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// The real file system without its flushes.
class UnflushedFileSystem : public Platform::FileSystem {
 public:
  bool flush(Platform::FileHandle) override { return true; }
  bool syncFolder(const std::string&) override { return true; }
};

void StoreIn(benchmark::State& state, int otherFiles, bool flushed) {
  UnflushedFileSystem unflushed;
  Platform::FileSystem* previous = flushed ? nullptr : Platform::setFileSystem(&unflushed);
  BenchFolder folder(otherFiles == 0 ? "empty" : "busy");
  for (int i = 0; i < otherFiles; ++i) {
    std::ofstream(folder.file("cache-" + std::to_string(i) + ".bin")) << i;
  }
  // The other files on disk before timing starts: their write-back is not the store's cost.
  ::sync();
  const std::string path = folder.file("runtime.xml");
  Store::OpenRuntimeFile(path.c_str());
  Store::SaveSelectedProfile("profile");
  long stores = 0;
  for (auto _ : state) {
    Store::SaveSystemID(std::to_string(++stores).c_str());
  }
  Store::CloseRuntimeFile();
  if (!flushed) Platform::setFileSystem(previous);
  state.counters["other_files"] = otherFiles;
}

void BM_StoreInAnEmptyFolder(benchmark::State& state) {
  StoreIn(state, 0, true);
}

void BM_StoreBeside20000Files(benchmark::State& state) {
  StoreIn(state, kBusyFolderFiles, true);
}

void BM_StoreInAnEmptyFolderUnflushed(benchmark::State& state) {
  StoreIn(state, 0, false);
}

void BM_StoreBeside20000FilesUnflushed(benchmark::State& state) {
  StoreIn(state, kBusyFolderFiles, false);
}

// An open where a folder stands at the path: nothing there can settle, so nothing is waited
// for.
void BM_OpenOfAFolderPath(benchmark::State& state) {
  BenchFolder folder("folder");
  fs::create_directory(folder.file("runtime.xml"));
  const std::string path = folder.file("runtime.xml");
  for (auto _ : state) {
    Store::OpenRuntimeFile(path.c_str());
    benchmark::DoNotOptimize(Store::RuntimeRoot());
  }
  Store::CloseRuntimeFile();
}

// The name of a temporary of "runtime.xml" made by process 1 (always running) in the
// namespace `space`.
std::string PlantedName(std::uint32_t space, const char* random) {
  char name[96];
  std::snprintf(name, sizeof name, "runtime.xml.1.%08x.%s.tmp", static_cast<unsigned>(space),
                random);
  return name;
}

// Opens of a missing file (each iteration removes the file the last open made), with the
// flushes skipped so that the protocol's own cost shows; `planted` puts others' entries
// bearing a temporary's name beside it first.
void OpenOfAMissingFile(benchmark::State& state, bool planted) {
  UnflushedFileSystem unflushed;
  Platform::FileSystem* previous = Platform::setFileSystem(&unflushed);
  BenchFolder folder(planted ? "planted" : "bare");
  if (planted) {
    const std::uint32_t space = unflushed.processNamespace();
    fs::create_directory(folder.file(PlantedName(space, "00000000000000a1")));
    ::mkfifo(folder.file(PlantedName(space, "00000000000000a2")).c_str(), 0644);
    // Another user's file, where this process may give one away (as root).
    for (const std::uint32_t other : {space, space ^ 1u}) {
      const std::string path = folder.file(PlantedName(other, "00000000000000a3"));
      std::ofstream(path) << "<Runtime/>";
      if (::chown(path.c_str(), 65534, 65534) != 0) fs::remove(path);
    }
  }
  const std::string path = folder.file("runtime.xml");
  for (auto _ : state) {
    Store::OpenRuntimeFile(path.c_str());
    benchmark::DoNotOptimize(Store::RuntimeRoot());
    state.PauseTiming();
    Store::CloseRuntimeFile();
    ::unlink(path.c_str());
    state.ResumeTiming();
  }
  Platform::setFileSystem(previous);
}

void BM_OpenOfAMissingFile(benchmark::State& state) {
  OpenOfAMissingFile(state, false);
}

void BM_OpenOfAMissingFileBesidePlantedTemporaries(benchmark::State& state) {
  OpenOfAMissingFile(state, true);
}

BENCHMARK(BM_StoreInAnEmptyFolder)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_StoreBeside20000Files)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_StoreInAnEmptyFolderUnflushed)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_StoreBeside20000FilesUnflushed)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_OpenOfAFolderPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenOfAMissingFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenOfAMissingFileBesidePlantedTemporaries)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
