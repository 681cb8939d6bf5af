// How long after a save lands the file watcher reports it: by the system's notification
// (where the quiet interval that gathers one save's events into one notification dominates)
// and by polling (where the polling interval does). Each iteration saves the file with the
// library's durable replace and waits for the watcher.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "store/protocol/runtime_file_protocol.h"
#include "tools/file_watcher.h"

namespace {

// Long enough for any notification on a loaded machine; reaching it is an error.
constexpr int kGiveUpMilliseconds = 60 * 1000;

// A fresh folder for the benchmark's runtime file, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() / ("kavix-watch-bench-" + std::to_string(stamp));
    std::filesystem::create_directory(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const char* name) const { return (path_ / name).u8string(); }

 private:
  std::filesystem::path path_;
};

void SaveToNotification(benchmark::State& state) {
  const bool polling = state.range(0) != 0;
  ScratchFolder folder;
  const std::string path = folder.file("runtime.xml");
  Store::SaveFile(path, "<Runtime/>");
  std::string reason;
  auto watcher = Tool::FileWatcher::create(path, polling, reason);
  state.SetLabel(watcher->mechanism());
  int version = 0;
  for (auto _ : state) {
    const std::string bytes = "<Runtime><v n=\"" + std::to_string(++version) + "\"/></Runtime>";
    if (!Store::SaveFile(path, bytes).saved()) {
      state.SkipWithError("the save failed");
      break;
    }
    if (watcher->wait(kGiveUpMilliseconds) != Tool::FileWatcher::Wait::kChanged) {
      state.SkipWithError("no notification");
      break;
    }
  }
}

// 0: the system's notification; 1: polling.
BENCHMARK(SaveToNotification)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
