// What the crash and multi-process tests share: a scratch folder, a look at the runtime file
// through the XML library (independent of the store under test), and run-length settings.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "test_folder.h"
#include "xml/xml_element.h"

namespace Reliability {

// The runtime file's name inside the scratch folder.
inline constexpr const char* kRuntimeFileName = "runtime.xml";
// What the store appends to the name of a file it could not read when it keeps its bytes.
inline constexpr const char* kRejectedSuffix = ".bad";

// An empty folder under the system's temporary folder, removed with its content at the end.
using TestSupport::TestFolder;

// Whether `entry` is a temporary file that a save of `fileName` makes beside it
// ("<fileName>.<process id>.<random>.tmp"); `owner` receives the process id.
bool IsTemporaryOf(const std::string& entry, const std::string& fileName, std::uint32_t& owner);

// The runtime file as the XML library reads it, looked up by the rules the loads follow.
class RuntimeFileSnapshot {
 public:
  // Reads and parses the file now.
  explicit RuntimeFileSnapshot(const std::string& path);
  ~RuntimeFileSnapshot();

  // Whether a file of that name exists at all.
  bool exists() const { return exists_; }
  // Whether the file exists, parses, and has a root element named "Runtime".
  bool isRuntimeFile() const { return root_ != nullptr; }
  // Why it is not a runtime file (empty when it is).
  const std::string& problem() const { return problem_; }
  // Whether its root holds no element at all, as a fresh document's does.
  bool isEmptyDocument() const;

  std::optional<std::string> selectedProfile() const;
  std::optional<std::string> profileInfo(const std::string& type, const std::string& element,
                                         const std::string& attribute) const;
  std::optional<std::string> selectedPeripheral(const std::string& guid) const;

 private:
  std::unique_ptr<Orlo::XmlElement> root_;
  std::string problem_;
  bool exists_ = false;
};

// Whether this is a Windows program running under Wine (whose ntdll exports its version);
// false on every other system.
bool UnderWine();

// The value of environment variable `name` as a positive number, or `fallback` when it is
// unset, empty or no positive number.
long EnvironmentNumber(const char* name, long fallback);

}  // namespace Reliability
