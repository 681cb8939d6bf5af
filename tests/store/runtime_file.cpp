/*
 * Builds the exact text of runtime files; the two fixed shapes go through the general builder, so
 * they share its declaration line and line ends.
 */
#include "runtime_file.h"

namespace StoreTest {

std::string RuntimeFileBytes(std::initializer_list<std::string> lines) {
  std::string bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string FreshRuntimeFileBytes() {
  return RuntimeFileBytes({"<Runtime/>"});
}

std::string ProfileRuntimeFileBytes(const std::string& profile) {
  return RuntimeFileBytes(
      {"<Runtime>", "    <selected_profile value=\"" + profile + "\"/>", "</Runtime>"});
}

}  // namespace StoreTest
