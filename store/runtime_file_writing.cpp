// Saving the runtime document: rendered whole in memory, then put in the file's place in one
// step, so that a crash, a power cut or a reader never meets a half-written runtime file.
#include <cstring>
#include <sstream>
#include <string>

#include "store/runtime_file_protocol.h"
#include "store/runtime_store.h"

namespace Store {

std::string RenderRuntimeFile(const Orlo::XmlElement& root) {
  std::ostringstream text;
  text << kDeclaration << '\n';
  Orlo::XmlElement::write(text, &root, 0);
  const std::string lines = text.str();

  // Every line feed, those inside names, values and texts included, is stored as CR LF on
  // every platform; reading turns each CR LF back into one line feed.
  std::string bytes;
  bytes.reserve(lines.size() + lines.size() / 16 + 2);
  const char* from = lines.data();
  const char* const end = from + lines.size();
  while (from < end) {
    const void* found = std::memchr(from, '\n', static_cast<std::size_t>(end - from));
    const char* lineEnd = found != nullptr ? static_cast<const char*>(found) : end;
    bytes.append(from, static_cast<std::size_t>(lineEnd - from));
    if (lineEnd == end) break;
    bytes += "\r\n";
    from = lineEnd + 1;
  }
  return bytes;
}

void WriteRuntimeFile() {
  const Orlo::XmlElement* root = RuntimeRoot();
  if (root == nullptr) return;
  // The outcome is not reported: a file that cannot be written keeps its last content while
  // the document in memory goes on changing, and every later store tries again.
  const std::string bytes = RenderRuntimeFile(*root);
  if (SaveOpenRuntimeFile(bytes)) SetRuntimeFileSize(bytes.size());
}

bool WouldPassSizeLimit(std::size_t addedBytes) {
  // Room for the new element or attribute's own markup besides its escaped texts.
  constexpr std::uint64_t kMarkupBytes = 512;
  constexpr std::uint64_t kWorstEscape = 6;  // '"' as "&quot;"
  return RuntimeFileSize() + kWorstEscape * addedBytes + kMarkupBytes > kMaxRuntimeFileBytes;
}

}  // namespace Store
