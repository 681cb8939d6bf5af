// kavix_bench: the Google Benchmark runner, and a cold mode that times the first parse or
// open in a fresh process (the heap never used before), which scripts/bench.sh runs once
// per process:
//
//   kavix_bench [GOOGLE BENCHMARK OPTIONS]
//   kavix_bench --cold ours|old|pugixml|tinyxml2|pugixml-file|open ENDPOINTS
//     writes the generated file with ENDPOINTS endpoints (from a child process, so that this
//     one's heap stays untouched), then prints the seconds of one parse (and free) of its
//     bytes, of pugixml's reading and parse of the file, or of one OpenRuntimeFile and
//     CloseRuntimeFile.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "bench/bench_files.h"
#include "kavix_runtime.h"
#include "reference_parser/string_util.h"
#include "reference_parser/xml_element.h"
#include "xml/string_util.h"
#include "xml/xml_element.h"

namespace {

// Writes the file from a child process: generating it builds a tree, which would warm the
// heap of the process that times.
bool writeInChild(const std::string& path, std::size_t endpoints) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    const std::string& bytes = Bench::runtimeFileBytes(endpoints);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool ok = file != nullptr &&
                    std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                    std::fclose(file) == 0;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string readFile(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    bytes.append(chunk, got);
  }
  std::fclose(file);
  return bytes;
}

int runCold(const std::string& what, std::size_t endpoints) {
  const std::string path = Bench::folder(Bench::Place::kDisk) + "/cold.xml";
  if (!writeInChild(path, endpoints)) {
    std::fprintf(stderr, "kavix_bench: cannot write %s\n", path.c_str());
    return 1;
  }
  const std::string bytes = readFile(path);
  bool ok = true;
  const auto start = std::chrono::steady_clock::now();
  if (what == "ours") {
    delete Orlo::XmlElement::parseText(bytes, Orlo::LineEnds::kCrLfAsLf);
  } else if (what == "old") {
    delete OrloReference::XmlElement::parseText(
        OrloReference::StringUtil::normalizeLineEnds(bytes));
  } else if (what == "pugixml") {
    auto document = std::make_unique<pugi::xml_document>();
    ok = static_cast<bool>(document->load_buffer(bytes.data(), bytes.size()));
  } else if (what == "tinyxml2") {
    auto document = std::make_unique<tinyxml2::XMLDocument>();
    ok = document->Parse(bytes.data(), bytes.size()) == tinyxml2::XML_SUCCESS;
  } else if (what == "pugixml-file") {
    // pugixml's own reading of the file and parse, as a host using it would open it.
    auto document = std::make_unique<pugi::xml_document>();
    ok = static_cast<bool>(document->load_file(path.c_str()));
  } else if (what == "open") {
    OpenRuntimeFile(path.c_str());
    CloseRuntimeFile();
  } else {
    std::fprintf(stderr, "kavix_bench: unknown cold run %s\n", what.c_str());
    return 2;
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("%.9f %zu\n", seconds.count(), bytes.size());
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--cold") == 0) {
    return runCold(argv[2], static_cast<std::size_t>(std::strtoull(argv[3], nullptr, 10)));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
