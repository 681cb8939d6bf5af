// The runtime file protocol's costs, measured in one run:
//   - a store in a folder that holds 20,000 other files against one in an empty folder (a
//     save never lists the folder, so the two should be within a few percent);
//   - an open of a path where a folder stands (it gives up at once, no wait);
//   - an open of a missing file beside entries that others planted with a temporary's name
//     (a folder, a FIFO, another user's file, of a live process and of another machine)
//     against one beside nothing: none of them is a save, so the two should be alike;
//   - a store in merge mode against one in the default (last-writer) mode, at 1,000 and
//     100,000 endpoints, on a file that no other process changed (the merge costs its lock
//     and one look: within 1.1 times the default) and on one that another process saved
//     before each store (the merge reads and parses it again; the default saves over it);
//     and the same two on an unchanged file in turns, whose counters give the ratio where
//     the machine's load drifts between separate benchmarks.
// The folders live under the system's temporary folder (TMPDIR); a store's cost there is
// mostly its fsync calls, which on a busy machine vary more than anything else, so each
// store is also timed with the flushes skipped (an installed file system that returns at
// once from flush and syncFolder): that pair shows the protocol's own cost alone.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "kavix_runtime.h"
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

// A runtime file of `endpoints` endpoints, as the writer renders it, with `profile` selected.
std::string EndpointsFile(long endpoints, const std::string& profile) {
  std::string bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Runtime>\r\n";
  bytes += "    <selected_profile value=\"" + profile + "\"/>\r\n    <peripheral>\r\n";
  for (long i = 0; i < endpoints; ++i) {
    bytes += "        <endpoint guid=\"{" + std::to_string(i) + "}\" tuning_file=\"tuning-" +
             std::to_string(i) + ".tun\"/>\r\n";
  }
  bytes += "    </peripheral>\r\n</Runtime>\r\n";
  return bytes;
}

// Writes `bytes` over the file at `path` as another process's save does: a new file renamed
// over it.
void SaveAsAnotherProcess(const std::string& path, const std::string& bytes) {
  const std::string other = path + ".other";
  std::ofstream(other, std::ios::binary | std::ios::trunc) << bytes;
  fs::rename(other, path);
}

// One store of a tuning file, in sharing mode range(1), on a file of range(0) endpoints that
// another process saves before each store where range(2) is 1. Flushes skipped, so that the
// protocol's own cost shows.
void BM_StoreBySharingMode(benchmark::State& state) {
  const long endpoints = state.range(0);
  const int mode = static_cast<int>(state.range(1));
  const bool changed = state.range(2) != 0;
  UnflushedFileSystem unflushed;
  Platform::FileSystem* previous = Platform::setFileSystem(&unflushed);
  BenchFolder folder("sharing");
  const std::string path = folder.file("runtime.xml");
  const std::string others[] = {EndpointsFile(endpoints, "Movie"),
                                EndpointsFile(endpoints, "Music")};
  SaveAsAnotherProcess(path, others[0]);
  Store::SetSharing(mode);
  Store::OpenRuntimeFile(path.c_str());
  long stores = 0;
  for (auto _ : state) {
    if (changed) {
      state.PauseTiming();
      SaveAsAnotherProcess(path, others[stores % 2]);
      state.ResumeTiming();
    }
    Store::SaveSelectedPeripheral("{0}", std::to_string(++stores).c_str());
  }
  Store::CloseRuntimeFile();
  Store::SetSharing(KAVIX_SHARING_LAST_WRITER);
  Platform::setFileSystem(previous);
  state.counters["endpoints"] = static_cast<double>(endpoints);
}

// Thread CPU time now.
std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// A store in merge mode and one in the default mode in turns (each iteration one of each,
// the first alternating), on one unchanged file of range(0) endpoints. On a shared machine
// the load drifts between separate benchmarks; here each pair meets the same load, and the
// counters give merge over default for the wall and the CPU time of all the pairs. Flushes
// skipped.
void BM_MergeOverDefaultInTurns(benchmark::State& state) {
  const long endpoints = state.range(0);
  UnflushedFileSystem unflushed;
  Platform::FileSystem* previous = Platform::setFileSystem(&unflushed);
  BenchFolder folder("turns");
  const std::string path = folder.file("runtime.xml");
  SaveAsAnotherProcess(path, EndpointsFile(endpoints, "Movie"));
  Store::OpenRuntimeFile(path.c_str());
  std::chrono::nanoseconds wall[2] = {}, cpu[2] = {};
  long stores = 0;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const int merge = static_cast<int>((turn + stores / 2) % 2);
      Store::SetSharing(merge != 0 ? KAVIX_SHARING_MERGE : KAVIX_SHARING_LAST_WRITER);
      const auto wallStart = std::chrono::steady_clock::now();
      const auto cpuStart = ThreadCpuTime();
      Store::SaveSelectedPeripheral("{0}", std::to_string(++stores).c_str());
      cpu[merge] += ThreadCpuTime() - cpuStart;
      wall[merge] += std::chrono::steady_clock::now() - wallStart;
    }
  }
  Store::CloseRuntimeFile();
  Store::SetSharing(KAVIX_SHARING_LAST_WRITER);
  Platform::setFileSystem(previous);
  state.counters["endpoints"] = static_cast<double>(endpoints);
  const auto ratio = [](std::chrono::nanoseconds merged, std::chrono::nanoseconds plain) {
    return plain.count() > 0
               ? static_cast<double>(merged.count()) / static_cast<double>(plain.count())
               : 0.0;
  };
  state.counters["merge_wall"] = ratio(wall[1], wall[0]);
  state.counters["merge_cpu"] = ratio(cpu[1], cpu[0]);
}

BENCHMARK(BM_StoreInAnEmptyFolder)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_StoreBeside20000Files)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_StoreInAnEmptyFolderUnflushed)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_StoreBeside20000FilesUnflushed)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_OpenOfAFolderPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenOfAMissingFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenOfAMissingFileBesidePlantedTemporaries)->Unit(benchmark::kMicrosecond);
// Arguments: endpoints, sharing mode (0 last writer, 1 merge), changed before each store.
BENCHMARK(BM_StoreBySharingMode)
    ->ArgsProduct({{1000, 100000}, {KAVIX_SHARING_LAST_WRITER, KAVIX_SHARING_MERGE}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
// Argument: endpoints.
BENCHMARK(BM_MergeOverDefaultInTurns)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
