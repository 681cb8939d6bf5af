// The exports as a host calls them, on generated files in a folder of the build folder's
// disk and of a tmpfs: OpenRuntimeFile end to end (with its floor, reading the file plus our
// own parse, and the peak heap of an open), each store (its durable save included) beside the
// floor of saving the same bytes durably in the same folder, and each load.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_files.h"
#include "bench/durable_floor.h"
#include "bench/heap_use.h"
#include "bench/runtime_file_generator.h"
#include "kavix_runtime.h"
#include "xml/string_util.h"
#include "xml/xml_element.h"

namespace Bench {
namespace {

// Writes the generated file with `endpoints` endpoints into the folder of `place` and
// returns its path, or an empty string (with the benchmark skipped) when it cannot.
std::string placeFile(benchmark::State& state, Place place, std::size_t endpoints,
                      const char* name) {
  const std::string& where = folder(place);
  if (where.empty()) {
    state.SkipWithError("no folder");
    return std::string();
  }
  const std::string path = where + "/" + name + "-" + std::to_string(endpoints) + ".xml";
  const std::string& bytes = runtimeFileBytes(endpoints);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  const bool ok =
      file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file != nullptr) std::fclose(file);
  if (!ok) {
    state.SkipWithError("cannot write the runtime file");
    return std::string();
  }
  return path;
}

void openEndToEnd(benchmark::State& state, Place place, std::size_t endpoints) {
  const std::string path = placeFile(state, place, endpoints, "open");
  if (path.empty()) return;
  // The peak of an open: the file's bytes, their normalised copy and the tree.
  startPeakTracking();
  OpenRuntimeFile(path.c_str());
  state.counters["peak_heap_per_byte"] = static_cast<double>(stopPeakTracking()) /
                                         static_cast<double>(runtimeFileBytes(endpoints).size());
  CloseRuntimeFile();
  for (auto _ : state) {
    OpenRuntimeFile(path.c_str());
    CloseRuntimeFile();
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(runtimeFileBytes(endpoints).size()));
}

// The open's floor: reading the file into memory, then our own parse of its bytes.
void openFloor(benchmark::State& state, Place place, std::size_t endpoints) {
  const std::string path = placeFile(state, place, endpoints, "open-floor");
  if (path.empty()) return;
  for (auto _ : state) {
    const std::string bytes = Orlo::StringUtil::loadFile(path);
    std::unique_ptr<Orlo::XmlElement> root(
        Orlo::XmlElement::parseText(Orlo::StringUtil::normalizeLineEnds(bytes)));
    benchmark::DoNotOptimize(root.get());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(runtimeFileBytes(endpoints).size()));
}

enum class Operation {
  kSaveKavixEnable,
  kSaveSelectedProfile,
  kSaveSystemID,
  kSaveProfileInfo,
  kSaveSelectedPeripheral,
  kLoadKavixEnable,
  kLoadSelectedProfile,
  kLoadProfileInfo,
  kLoadSelectedPeripheral,
};

const char* operationName(Operation operation) {
  switch (operation) {
    case Operation::kSaveKavixEnable:
      return "SaveKavixEnable";
    case Operation::kSaveSelectedProfile:
      return "SaveSelectedProfile";
    case Operation::kSaveSystemID:
      return "SaveSystemID";
    case Operation::kSaveProfileInfo:
      return "SaveProfileInfo";
    case Operation::kSaveSelectedPeripheral:
      return "SaveSelectedPeripheral";
    case Operation::kLoadKavixEnable:
      return "LoadKavixEnable";
    case Operation::kLoadSelectedProfile:
      return "LoadSelectedProfile";
    case Operation::kLoadProfileInfo:
      return "LoadProfileInfo";
    case Operation::kLoadSelectedPeripheral:
      return "LoadSelectedPeripheral";
  }
  return "";
}

bool isStore(Operation operation) {
  return operation <= Operation::kSaveSelectedPeripheral;
}

// One call of the operation. Every store writes a text of the same length as the one it
// replaces, and a stored endpoint replaces itself, so the file keeps its size.
void call(Operation operation, std::size_t endpoints, const std::string& lastEndpoint,
          long long round) {
  const int flip = static_cast<int>(round & 1);
  switch (operation) {
    case Operation::kSaveKavixEnable:
      SaveKavixEnable(flip);
      break;
    case Operation::kSaveSelectedProfile:
      SaveSelectedProfile(flip != 0 ? "Movie" : "Music");
      break;
    case Operation::kSaveSystemID:
      SaveSystemID(flip != 0 ? "HOST-7F3A-0043" : "HOST-7F3A-0042");
      break;
    case Operation::kSaveProfileInfo:
      SaveProfileInfo("Game", "volume_leveler", "level", flip != 0 ? "17" : "71");
      break;
    case Operation::kSaveSelectedPeripheral:
      // The first endpoint: the search passes none before it, and it moves to the end.
      SaveSelectedPeripheral(endpointId(static_cast<std::size_t>(round) % endpoints).c_str(),
                             "tunings/ep999999.xml");
      break;
    case Operation::kLoadKavixEnable:
      benchmark::DoNotOptimize(LoadKavixEnable());
      break;
    case Operation::kLoadSelectedProfile:
      benchmark::DoNotOptimize(LoadSelectedProfile());
      break;
    case Operation::kLoadProfileInfo:
      benchmark::DoNotOptimize(LoadProfileInfo("Custom", "graphic_equalizer", "level"));
      break;
    case Operation::kLoadSelectedPeripheral:
      benchmark::DoNotOptimize(LoadSelectedPeripheral(lastEndpoint.c_str()));
      break;
  }
}

void runOperation(benchmark::State& state, Place place, std::size_t endpoints,
                  Operation operation) {
  const std::string path = placeFile(state, place, endpoints, operationName(operation));
  if (path.empty()) return;
  const std::string lastEndpoint = endpointId(endpoints - 1);
  OpenRuntimeFile(path.c_str());
  long long round = 0;
  for (auto _ : state) call(operation, endpoints, lastEndpoint, round++);
  CloseRuntimeFile();
  if (isStore(operation)) {
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(runtimeFileBytes(endpoints).size()));
  }
}

// The store's floor: the same bytes saved durably in the same folder, by the plain sequence.
void durableFloor(benchmark::State& state, Place place, std::size_t endpoints) {
  const std::string path = placeFile(state, place, endpoints, "floor");
  if (path.empty()) return;
  const std::string& bytes = runtimeFileBytes(endpoints);
  for (auto _ : state) {
    if (!durableReplace(path, bytes)) {
      state.SkipWithError("durable replace failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

const bool registered = [] {
  for (Place place : {Place::kDisk, Place::kTmpfs}) {
    const std::string where = placeName(place);
    for (std::size_t endpoints : kDocumentSizes) {
      const std::string size = "/" + std::to_string(endpoints);
      benchmark::RegisterBenchmark(("open/ours/" + where + size).c_str(), openEndToEnd, place,
                                   endpoints);
      benchmark::RegisterBenchmark(("open/floor/" + where + size).c_str(), openFloor, place,
                                   endpoints);
    }
    for (std::size_t endpoints : kStoreSizes) {
      const std::string size = "/" + std::to_string(endpoints);
      benchmark::RegisterBenchmark(("store/floor/" + where + size).c_str(), durableFloor, place,
                                   endpoints);
      for (int index = 0; index <= static_cast<int>(Operation::kLoadSelectedPeripheral); ++index) {
        const auto operation = static_cast<Operation>(index);
        // A load only searches the document in memory: one place is enough.
        if (!isStore(operation) && place == Place::kTmpfs) continue;
        const std::string kind = isStore(operation) ? "store/" : "load/";
        benchmark::RegisterBenchmark((kind + operationName(operation) + "/" + where + size).c_str(),
                                     runOperation, place, endpoints, operation);
      }
    }
  }
  return true;
}();

}  // namespace
}  // namespace Bench
