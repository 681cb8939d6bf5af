// Runs a fuzz target's entry point over given inputs without libFuzzer, so that every input
// that once broke the code (and every seed) is replayed as an ordinary test with any
// compiler, the Windows build included:
//
//   TARGET_replay FILE...
//
// Each file is one input. A failing input aborts, as it does under libFuzzer. Exits 0 when
// every input ran, 2 when none was given or one could not be read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
#ifdef KAVIX_FUZZER_HAS_INITIALIZE
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
#endif

int main(int argc, char** argv) {
#ifdef KAVIX_FUZZER_HAS_INITIALIZE
  LLVMFuzzerInitialize(&argc, &argv);
#endif
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
      return 2;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
    std::fprintf(stderr, "replaying %s (%zu bytes)\n", argv[i], bytes.size());
    std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::fprintf(stderr, "%s: %d inputs replayed\n", argv[0], argc - 1);
  return 0;
}
