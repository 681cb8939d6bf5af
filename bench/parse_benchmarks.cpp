// The whole-file parse from memory: ours (line ends normalised, as an open does, then the
// parse, then the tree freed), the parser ours replaced, pugixml and tinyxml2 on the same
// bytes (each parses a copy, normalises line ends and frees its tree too), and the floor of
// copying the bytes. Each reports bytes per second and the heap its tree holds per input
// byte.
#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <memory>
#include <pugixml.hpp>
#include <string>

#include "bench/bench_files.h"
#include "bench/heap_use.h"
#include "reference_parser/string_util.h"
#include "reference_parser/xml_element.h"
#include "xml/string_util.h"
#include "xml/xml_element.h"

namespace Bench {
namespace {

Orlo::XmlElement* parseOurs(const std::string& bytes) {
  return Orlo::XmlElement::parseText(Orlo::StringUtil::normalizeLineEnds(bytes));
}

OrloReference::XmlElement* parseOld(const std::string& bytes) {
  return OrloReference::XmlElement::parseText(OrloReference::StringUtil::normalizeLineEnds(bytes));
}

// Runs `parse` (which returns something that holds the tree) once outside the timing and
// reports the heap the held tree needs per input byte.
template <typename Parse>
void reportHeap(benchmark::State& state, const std::string& bytes, Parse&& parse) {
  const std::size_t before = heapInUse();
  auto held = parse();
  const std::size_t after = heapInUse();
  benchmark::DoNotOptimize(held);
  state.counters["heap_per_byte"] =
      static_cast<double>(after - before) / static_cast<double>(bytes.size());
}

template <typename Parse>
void runParse(benchmark::State& state, const std::string& bytes, Parse&& parse) {
  reportHeap(state, bytes, parse);
  for (auto _ : state) {
    auto held = parse();
    benchmark::DoNotOptimize(held);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

void parseWithOurs(benchmark::State& state, std::size_t endpoints) {
  const std::string& bytes = runtimeFileBytes(endpoints);
  runParse(state, bytes, [&] { return std::unique_ptr<Orlo::XmlElement>(parseOurs(bytes)); });
}

void parseWithOld(benchmark::State& state, std::size_t endpoints) {
  const std::string& bytes = runtimeFileBytes(endpoints);
  runParse(state, bytes,
           [&] { return std::unique_ptr<OrloReference::XmlElement>(parseOld(bytes)); });
}

void parseWithPugixml(benchmark::State& state, std::size_t endpoints) {
  const std::string& bytes = runtimeFileBytes(endpoints);
  runParse(state, bytes, [&] {
    auto document = std::make_unique<pugi::xml_document>();
    if (!document->load_buffer(bytes.data(), bytes.size())) state.SkipWithError("pugixml");
    return document;
  });
}

void parseWithTinyxml2(benchmark::State& state, std::size_t endpoints) {
  const std::string& bytes = runtimeFileBytes(endpoints);
  runParse(state, bytes, [&] {
    auto document = std::make_unique<tinyxml2::XMLDocument>();
    if (document->Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS) {
      state.SkipWithError("tinyxml2");
    }
    return document;
  });
}

void parseFloor(benchmark::State& state, std::size_t endpoints) {
  const std::string& bytes = runtimeFileBytes(endpoints);
  runParse(state, bytes, [&] { return std::make_unique<std::string>(bytes); });
}

const bool registered = [] {
  for (std::size_t endpoints : kDocumentSizes) {
    const std::string size = "/" + std::to_string(endpoints);
    benchmark::RegisterBenchmark(("parse/ours" + size).c_str(), parseWithOurs, endpoints);
    benchmark::RegisterBenchmark(("parse/old" + size).c_str(), parseWithOld, endpoints);
    benchmark::RegisterBenchmark(("parse/pugixml" + size).c_str(), parseWithPugixml, endpoints);
    benchmark::RegisterBenchmark(("parse/tinyxml2" + size).c_str(), parseWithTinyxml2, endpoints);
    benchmark::RegisterBenchmark(("parse/floor" + size).c_str(), parseFloor, endpoints);
  }
  return true;
}();

}  // namespace
}  // namespace Bench
