// Saving the runtime document: rendered whole in memory, then put in the file's place in one
// step, so that a crash, a power cut or a reader never meets a half-written runtime file.
#include <algorithm>
#include <cstdint>
#include <string>

#include "store/call_result.h"
#include "store/runtime_file_protocol.h"
#include "store/runtime_store.h"
#include "xml/xml_writer.h"

namespace Store {

std::string RenderRuntimeFile(const Orlo::XmlElement& root, std::size_t expectedBytes) {
  // Every line feed, those inside names, values and texts included, is stored as CR LF on
  // every platform; reading turns each CR LF back into one line feed.
  std::string bytes;
  bytes.reserve(expectedBytes);
  bytes.append(kDeclaration);
  bytes.append("\r\n", 2);
  Orlo::writeCrLf(bytes, &root, 0);
  return bytes;
}

void WriteRuntimeFile() {
  const Orlo::XmlElement* root = RuntimeRoot();
  if (root == nullptr) return;
  // A file that cannot be written keeps its last content while the document in memory goes
  // on changing, and every later store tries again; the call's result says why.
  // Sized from the last save, which a store changes by a few bytes: the text is then written
  // once, never moved to a larger buffer.
  constexpr std::uint64_t kGrowthRoom = 4096;
  const std::uint64_t expected = RuntimeFileSize() + RuntimeFileSize() / 64 + kGrowthRoom;
  const std::string bytes = RenderRuntimeFile(
      *root, static_cast<std::size_t>(std::min<std::uint64_t>(expected, kMaxRuntimeFileBytes)));
  const FileOutcome saved = SaveOpenRuntimeFile(bytes);
  if (saved) SetRuntimeFileSize(bytes.size());
  SetResult(saved);
}

bool WouldPassSizeLimit(std::size_t addedBytes) {
  // Room for the new element or attribute's own markup besides its escaped texts.
  constexpr std::uint64_t kMarkupBytes = 512;
  constexpr std::uint64_t kWorstEscape = 6;  // '"' as "&quot;"
  return RuntimeFileSize() + kWorstEscape * addedBytes + kMarkupBytes > kMaxRuntimeFileBytes;
}

}  // namespace Store
