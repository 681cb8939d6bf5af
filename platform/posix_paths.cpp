// Names on POSIX: a name is its bytes, and every byte but '/' and NUL may stand in it.
#include "platform/file_system.h"

namespace Platform {

bool sameName(const std::string& first, const std::string& second) {
  return first == second;
}

std::string nameKey(const std::string& name) {
  return name;
}

bool namesStream(const std::string&) {
  return false;
}

}  // namespace Platform
