// String and file-input utilities of the Orlo XML library.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "xml/xml_error.h"

namespace Orlo {

// An input file stream opened by a UTF-8 path, in binary mode, without locking other
// readers, writers or a process that replaces the file out. A file that cannot be opened
// (a missing file, an empty path, one that is not valid UTF-8) leaves the stream failed.
class FileInputStream : public std::ifstream {
 public:
  explicit FileInputStream(const std::string& path);
  ~FileInputStream() override;

  // Whether the file was opened.
  bool is_open() const;

 private:
  std::unique_ptr<std::filebuf> file_;
};

class StringUtil {
 public:
  // Raised when a file cannot be opened; carries only its message.
  class Exception : public Error {
   public:
    using Error::Error;
  };

  // The UTF-16 code units of `text` up to its first NUL; empty when it is not valid UTF-8.
  static std::wstring utf8ToWide(const std::string& text);

  // The whole content of the file named by the UTF-8 path, byte for byte. Throws Exception
  // "unable to open file '<path>'" when it cannot be opened.
  static std::string loadFile(const std::string& path);

  // `text` without its leading and trailing bytes of " \t\r\n" (or of `set`).
  static std::string trim(const std::string& text);
  static std::string trim(const std::string& text, const std::string& set);

  // `text` with every CR LF pair replaced by a single LF; lone CRs stay.
  static std::string normalizeLineEnds(const std::string& text);
};

}  // namespace Orlo
