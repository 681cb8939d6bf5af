// The writer to memory: XmlElement::write to a memory stream, the store's rendering of the
// file's bytes (declaration and CR LF line ends), pugixml and tinyxml2 writing the same tree
// in their own indented form, and the floor of copying the written bytes. Each reports the
// bytes it wrote per second.
#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "store/runtime_store.h"
#include "xml/document_memory.h"
#include "xml/string_util.h"
#include "xml/xml_element.h"
#include "xml/xml_writer.h"

namespace Bench {
namespace {

std::unique_ptr<Orlo::XmlElement> document(std::size_t endpoints) {
  return std::unique_ptr<Orlo::XmlElement>(Orlo::XmlElement::parseText(
      Orlo::StringUtil::normalizeLineEnds(runtimeFileBytes(endpoints))));
}

// A stream into memory that keeps its buffer from one write to the next, so that the figure
// is the writer's own and not the growth of a new string stream's buffer (at 47 MB, the
// page faults of fresh memory); ours and pugixml's write through the same one.
class ReusedMemoryStream {
 public:
  std::ostream& restart() {
    buffer_.restart();
    stream_.clear();
    return stream_;
  }
  std::size_t written() const { return buffer_.written(); }

 private:
  class Buffer : public std::streambuf {
   public:
    void restart() {
      if (bytes_.empty()) bytes_.resize(4096);
      setp(&bytes_[0], &bytes_[0] + bytes_.size());
    }
    std::size_t written() const { return static_cast<std::size_t>(pptr() - pbase()); }

   protected:
    int_type overflow(int_type ch) override {
      if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
      const std::size_t used = written();
      bytes_.resize(bytes_.size() * 2);
      setp(&bytes_[0], &bytes_[0] + bytes_.size());
      pbump(static_cast<int>(used));
      *pptr() = traits_type::to_char_type(ch);
      pbump(1);
      return ch;
    }

   private:
    std::string bytes_;
  };

  Buffer buffer_;
  std::ostream stream_{&buffer_};
};

void report(benchmark::State& state, std::size_t written) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(written));
  state.counters["written_bytes"] = static_cast<double>(written);
}

void writeWithOurs(benchmark::State& state, std::size_t endpoints) {
  const auto root = document(endpoints);
  ReusedMemoryStream memory;
  // Once untimed, so that the stream's buffer has its size before the first timed write.
  Orlo::XmlElement::write(memory.restart(), root.get(), 0);
  for (auto _ : state) {
    Orlo::XmlElement::write(memory.restart(), root.get(), 0);
    benchmark::ClobberMemory();
  }
  report(state, memory.written());
}

// Takes each block as a save's file would, without a system call.
class DiscardingSink final : public Orlo::ByteSink {
 public:
  bool put(const char* data, std::size_t size) override {
    benchmark::DoNotOptimize(data);
    taken += size;
    return true;
  }
  std::size_t taken = 0;
};

void renderWithOurs(benchmark::State& state, std::size_t endpoints) {
  const auto root = document(endpoints);
  // As a save renders: measured first, then in blocks through one buffer of the size a
  // save of this document takes.
  const std::string head = std::string(Store::kDeclaration) + "\r\n";
  std::vector<char> buffer(
      Orlo::DocumentMemory::renderBufferBytesFor(Orlo::CrLfRendering(head, root.get(), 0).size()));
  std::size_t written = 0;
  for (auto _ : state) {
    const Orlo::CrLfRendering rendering(head, root.get(), 0);
    DiscardingSink sink;
    rendering.writeTo(sink, buffer.data(), buffer.size());
    written = sink.taken;
  }
  report(state, written);
}

void writeWithPugixml(benchmark::State& state, std::size_t endpoints) {
  pugi::xml_document tree;
  const std::string& bytes = runtimeFileBytes(endpoints);
  tree.load_buffer(bytes.data(), bytes.size());
  ReusedMemoryStream memory;
  tree.save(memory.restart(), "    ", pugi::format_indent | pugi::format_no_declaration);
  for (auto _ : state) {
    tree.save(memory.restart(), "    ", pugi::format_indent | pugi::format_no_declaration);
    benchmark::ClobberMemory();
  }
  report(state, memory.written());
}

void writeWithTinyxml2(benchmark::State& state, std::size_t endpoints) {
  tinyxml2::XMLDocument tree;
  const std::string& bytes = runtimeFileBytes(endpoints);
  tree.Parse(bytes.data(), bytes.size());
  std::size_t written = 0;
  for (auto _ : state) {
    tinyxml2::XMLPrinter printer(nullptr, false);
    tree.Print(&printer);
    written = static_cast<std::size_t>(printer.CStrSize() - 1);
    benchmark::DoNotOptimize(printer.CStr());
  }
  report(state, written);
}

void writeFloor(benchmark::State& state, std::size_t endpoints) {
  const auto root = document(endpoints);
  std::ostringstream stream;
  Orlo::XmlElement::write(stream, root.get(), 0);
  const std::string text = stream.str();
  std::string copy(text.size(), '\0');
  for (auto _ : state) {
    std::memcpy(&copy[0], text.data(), text.size());
    benchmark::ClobberMemory();
  }
  report(state, text.size());
}

const bool registered = [] {
  for (std::size_t endpoints : kDocumentSizes) {
    const std::string size = "/" + std::to_string(endpoints);
    benchmark::RegisterBenchmark(("write/ours" + size).c_str(), writeWithOurs, endpoints);
    benchmark::RegisterBenchmark(("write/render" + size).c_str(), renderWithOurs, endpoints);
    benchmark::RegisterBenchmark(("write/pugixml" + size).c_str(), writeWithPugixml, endpoints);
    benchmark::RegisterBenchmark(("write/tinyxml2" + size).c_str(), writeWithTinyxml2, endpoints);
    benchmark::RegisterBenchmark(("write/floor" + size).c_str(), writeFloor, endpoints);
  }
  return true;
}();

}  // namespace
}  // namespace Bench
