/*
 * Holds the sample command lines that a command's help shows, in a constant table keyed by the
 * command's words. CommandExamples scans the table for the row whose path equals the one asked for
 * and puts the heading before its text. Nothing has to be set up before a lookup.
 */
#include "tools/command_examples.h"

namespace Tool {
namespace {

struct Example {
  // The command's words joined by single spaces, as in "set profile"; the empty path has a row of
  // its own.
  const char* path;
  // Every line carries its own indent and line feed, since the lookup adds only the heading.
  const char* lines;
};

// Each command line as a shell takes it; the file is -f's.
constexpr Example kExamples[] = {
    {"",
     "  kavix_runtime_tool -f runtime.xml show\n"
     "  kavix_runtime_tool -f runtime.xml set profile Movie\n"},
    {"show",
     "  kavix_runtime_tool -f runtime.xml show\n"
     "  kavix_runtime_tool -f runtime.xml show --json\n"},
    {"list", "  kavix_runtime_tool -f runtime.xml list\n"},
    {"get",
     "  kavix_runtime_tool -f runtime.xml get profile\n"
     "  kavix_runtime_tool -f runtime.xml get info 'My Type' eq gain\n"
     "  kavix_runtime_tool -f runtime.xml get --json peripheral '{0.0.0.00000000}'\n"},
    {"set",
     "  kavix_runtime_tool -f runtime.xml set profile Movie\n"
     "  kavix_runtime_tool -f runtime.xml set info Movie eq gain 5 --dry-run\n"},
    {"set enabled", "  kavix_runtime_tool -f runtime.xml set enabled 0\n"},
    {"set profile", "  kavix_runtime_tool -f runtime.xml set profile 'Movie Night'\n"},
    {"set system-id", "  kavix_runtime_tool -f runtime.xml set system-id SYS-1\n"},
    {"set info", "  kavix_runtime_tool -f runtime.xml set info Movie eq gain 5\n"},
    {"set peripheral", "  kavix_runtime_tool -f runtime.xml set peripheral '{A}' speaker.bin\n"},
    {"unset",
     "  kavix_runtime_tool -f runtime.xml unset system-id\n"
     "  kavix_runtime_tool -f runtime.xml unset --dry-run info Movie\n"},
    {"watch", "  kavix_runtime_tool -f runtime.xml watch --once --timeout 0.5\n"},
    {"export", "  kavix_runtime_tool -f runtime.xml export -o backup.json\n"},
    {"import",
     "  kavix_runtime_tool -f runtime.xml import --dry-run backup.json\n"
     "  echo '{\"system_id\": null}' | kavix_runtime_tool -f runtime.xml import -\n"},
    {"check", "  kavix_runtime_tool -f runtime.xml check\n"},
};

}  // namespace

std::string CommandExamples(const std::string& path) {
  for (const Example& example : kExamples) {
    // The whole path must match: "set profile" finds its own row, not that of "set", and "get
    // profile" finds none and ends at the empty string below.
    if (path == example.path) return std::string("Examples:\n") + example.lines;
  }
  return std::string();
}

}  // namespace Tool
