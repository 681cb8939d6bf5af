#include "file_helpers.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace PlatformTest {

std::string readBytes(const std::string& path) {
  std::ifstream in(fromUtf8(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(fromUtf8(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string readAndClose(int descriptor) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
#ifdef _WIN32
    const int got = _read(descriptor, buffer, sizeof buffer);
#else
    const auto got = ::read(descriptor, buffer, sizeof buffer);
#endif
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
#ifdef _WIN32
  _close(descriptor);
#else
  ::close(descriptor);
#endif
  return bytes;
}

}  // namespace PlatformTest
