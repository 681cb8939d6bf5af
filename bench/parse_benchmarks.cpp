// The whole-file parse from memory, the tree freed after each: ours, the parser ours
// replaced, pugixml and tinyxml2 on the same bytes (each peer parses its own copy), and the
// floor of copying the bytes. "parse" gives each the document text as an open hands it to
// parseText (line ends already LF); "parse-crlf" gives each the file's bytes, with ours
// normalising the line ends first as an open does (the peers do it while parsing). Each
// reports bytes per second and the heap its tree holds per input byte.
#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <map>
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

// As an open parses: the file's bytes in one pass, each CR LF read as LF.
Orlo::XmlElement* parseOurs(const std::string& bytes) {
  return Orlo::XmlElement::parseText(bytes, Orlo::LineEnds::kCrLfAsLf);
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

// The text as parseText is given it by an open: line ends already normalised.
const std::string& documentText(std::size_t endpoints) {
  static std::map<std::size_t, std::string> texts;
  auto found = texts.find(endpoints);
  if (found == texts.end()) {
    found =
        texts.emplace(endpoints, Orlo::StringUtil::normalizeLineEnds(runtimeFileBytes(endpoints)))
            .first;
  }
  return found->second;
}

void parseTextWithOurs(benchmark::State& state, std::size_t endpoints) {
  const std::string& text = documentText(endpoints);
  runParse(state, text,
           [&] { return std::unique_ptr<Orlo::XmlElement>(Orlo::XmlElement::parseText(text)); });
}

void parseTextWithOld(benchmark::State& state, std::size_t endpoints) {
  const std::string& text = documentText(endpoints);
  runParse(state, text, [&] {
    return std::unique_ptr<OrloReference::XmlElement>(OrloReference::XmlElement::parseText(text));
  });
}

void parseTextWithPugixml(benchmark::State& state, std::size_t endpoints) {
  const std::string& text = documentText(endpoints);
  runParse(state, text, [&] {
    auto document = std::make_unique<pugi::xml_document>();
    if (!document->load_buffer(text.data(), text.size())) state.SkipWithError("pugixml");
    return document;
  });
}

void parseTextWithTinyxml2(benchmark::State& state, std::size_t endpoints) {
  const std::string& text = documentText(endpoints);
  runParse(state, text, [&] {
    auto document = std::make_unique<tinyxml2::XMLDocument>();
    if (document->Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
      state.SkipWithError("tinyxml2");
    }
    return document;
  });
}

void parseTextFloor(benchmark::State& state, std::size_t endpoints) {
  const std::string& text = documentText(endpoints);
  runParse(state, text, [&] { return std::make_unique<std::string>(text); });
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
  struct Entry {
    const char* name;
    void (*run)(benchmark::State&, std::size_t);
  };
  const Entry entries[] = {
      {"parse/ours", parseTextWithOurs},
      {"parse/old", parseTextWithOld},
      {"parse/pugixml", parseTextWithPugixml},
      {"parse/tinyxml2", parseTextWithTinyxml2},
      {"parse/floor", parseTextFloor},
      {"parse-crlf/ours", parseWithOurs},
      {"parse-crlf/old", parseWithOld},
      {"parse-crlf/pugixml", parseWithPugixml},
      {"parse-crlf/tinyxml2", parseWithTinyxml2},
      {"parse-crlf/floor", parseFloor},
  };
  for (std::size_t endpoints : kDocumentSizes) {
    for (const Entry& entry : entries) {
      benchmark::RegisterBenchmark(
          (std::string(entry.name) + "/" + std::to_string(endpoints)).c_str(), entry.run,
          endpoints);
    }
  }
  return true;
}();

}  // namespace
}  // namespace Bench
