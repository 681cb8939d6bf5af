// Saving the runtime document: rendered whole in memory, then put in the file's place in one
// step, so that a crash, a power cut or a reader never meets a half-written runtime file.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <streambuf>
#include <string>

#include "store/call_result.h"
#include "store/protocol/runtime_file_protocol.h"
#include "store/runtime_store.h"

namespace Store {
namespace {

// A stream buffer that appends what is written to a string, every line feed as CR LF: the
// rendering in one pass, without a copy of the text with bare line feeds.
class CrLfAppender : public std::streambuf {
 public:
  explicit CrLfAppender(std::string& bytes) : bytes_(bytes) {}

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    const char* from = text;
    const char* const end = text + count;
    while (from < end) {
      const void* found = std::memchr(from, '\n', static_cast<std::size_t>(end - from));
      const char* lineEnd = found != nullptr ? static_cast<const char*>(found) : end;
      bytes_.append(from, static_cast<std::size_t>(lineEnd - from));
      if (lineEnd == end) break;
      bytes_.append("\r\n", 2);
      from = lineEnd + 1;
    }
    return count;
  }

  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const char byte = traits_type::to_char_type(ch);
    xsputn(&byte, 1);
    return ch;
  }

 private:
  std::string& bytes_;
};

}  // namespace

std::string RenderRuntimeFile(const Orlo::XmlElement& root) {
  // Every line feed, those inside names, values and texts included, is stored as CR LF on
  // every platform; reading turns each CR LF back into one line feed.
  std::string bytes;
  CrLfAppender appender(bytes);
  std::ostream text(&appender);
  // A stream swallows what its buffer throws and only marks itself bad: running out of
  // memory must fail the render, not hand a shortened file to the save.
  text.exceptions(std::ios::badbit);
  text << kDeclaration << '\n';
  Orlo::XmlElement::write(text, &root, 0);
  return bytes;
}

void SaveDocument() {
  const Orlo::XmlElement* root = RuntimeRoot();
  if (root == nullptr) return;
  // A file that cannot be written keeps its last content while the document in memory goes
  // on changing, and every later store tries again; the call's result says why.
  const std::string bytes = RenderRuntimeFile(*root);
  const FileOutcome saved = SaveOpenFile(bytes);
  if (saved) SetRuntimeFileSize(bytes.size());
  SetResult(saved);
}

bool WouldPassSizeLimit(std::initializer_list<const std::string*> addedTexts) {
  // Room for the new element or attribute's own markup (names the store writes, quotes,
  // indent, line end) besides its texts.
  constexpr std::uint64_t kMarkupBytes = 512;
  // The writer copies names and values as they are (a text that would need escaping is
  // refused before this) and renders each line feed as CR LF: a text costs its bytes plus
  // one per line feed.
  std::uint64_t rendered = 0;
  for (const std::string* text : addedTexts) {
    rendered +=
        text->size() + static_cast<std::uint64_t>(std::count(text->begin(), text->end(), '\n'));
  }
  return RuntimeFileSize() + rendered + kMarkupBytes > kMaxRuntimeFileBytes;
}

}  // namespace Store
