// The exception base.
#include "xml/xml_error.h"

#include <utility>

namespace Orlo {

Error::Error(std::string message) : message_(std::move(message)) {}
Error::~Error() = default;
const char* Error::what() const noexcept {
  return message_.c_str();
}

}  // namespace Orlo
