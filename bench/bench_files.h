// The inputs the benchmarks share: generated runtime files by endpoint count, kept for the
// whole run as bytes (no tree is kept, so that each benchmark starts with the element pools
// empty), and the folders where files are saved (the build folder's disk and a tmpfs).
#pragma once

#include <cstddef>
#include <string>

namespace Bench {

// Endpoint counts of the parse and write benchmarks, from a few kilobytes to about 50 MB.
inline constexpr std::size_t kDocumentSizes[] = {10, 100, 1000, 10000, 100000, 400000};
// Endpoint counts of the store and load benchmarks.
inline constexpr std::size_t kStoreSizes[] = {10, 1000, 100000};

// The saved bytes of the generated file with `endpoints` endpoints (CR LF line ends).
const std::string& runtimeFileBytes(std::size_t endpoints);

enum class Place { kDisk, kTmpfs };
const char* placeName(Place place);
// A folder of this run on that file system, made on first use and removed at exit: under
// KAVIX_BENCH_DIR (default: "bench-files" in the working folder) for the disk, under
// /dev/shm for the tmpfs. Empty when it cannot be made.
const std::string& folder(Place place);

}  // namespace Bench
