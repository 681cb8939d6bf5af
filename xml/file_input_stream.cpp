// The input file stream opened by a UTF-8 path through the platform's file layer.
#include <ext/stdio_filebuf.h>

#include "platform/file_system.h"
#include "xml/string_util.h"

namespace Orlo {

FileInputStream::FileInputStream(const std::string& path) {
  int descriptor = Platform::fileSystem().openDescriptorToRead(path);
  if (descriptor < 0) {
    setstate(std::ios_base::failbit);
    return;
  }
  // The buffer owns the descriptor and closes it when the stream is dropped.
  file_.reset(
      new __gnu_cxx::stdio_filebuf<char>(descriptor, std::ios_base::in | std::ios_base::binary));
  std::basic_ios<char>::rdbuf(file_.get());
  if (!file_->is_open()) setstate(std::ios_base::failbit);
}

FileInputStream::~FileInputStream() = default;

bool FileInputStream::is_open() const {
  return file_ != nullptr && file_->is_open();
}

}  // namespace Orlo
