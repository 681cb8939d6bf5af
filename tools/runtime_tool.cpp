// kavix_runtime_tool: a small host of the runtime settings library, for looking at and
// changing a runtime file by hand.
//
//   kavix_runtime_tool [-f PATH] [COMMAND [ARGUMENTS]]...
//
// Opens PATH (default "runtime.xml"), runs the commands in order, prints what the loads
// return, and closes the file. Without commands it shows the settings it can read. A set
// whose text the library would refuse (it could not be read back as written) is reported
// and stops the run with status 3, before anything is stored.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kavix_runtime.h"
#include "xml/xml_names.h"

namespace {

const char kUsage[] =
    "usage: kavix_runtime_tool [-f PATH] [COMMAND [ARGUMENTS]]...\n"
    "commands:\n"
    "  show                               effect flag and selected profile\n"
    "  enable N                           SaveKavixEnable(N)\n"
    "  profile NAME                       SaveSelectedProfile(NAME)\n"
    "  system-id ID                       SaveSystemID(ID)\n"
    "  set-info TYPE ELEMENT ATTRIBUTE VALUE\n"
    "  get-info TYPE ELEMENT ATTRIBUTE\n"
    "  set-peripheral GUID TUNING_FILE\n"
    "  get-peripheral GUID\n";

void PrintText(const char* label, const char* text) {
  if (text == nullptr) {
    std::printf("%s: (none)\n", label);
  } else {
    std::printf("%s: %s\n", label, text);
  }
}

// Status of a run stopped by a refused text.
constexpr int kRefusedStatus = 3;

// Whether `value` can be stored as an attribute value; reports it on stderr if not.
bool AcceptsValue(const char* what, const char* value) {
  if (Orlo::isWritableAttributeValue(value)) return true;
  std::fprintf(stderr, "refused: the %s holds both a double quote and an apostrophe\n", what);
  return false;
}

bool AcceptsInfoNames(const char* elementName, const char* attributeName) {
  if (!Orlo::isWritableElementName(elementName)) {
    std::fprintf(stderr,
                 "refused: an element name must start with a letter, '_' or a byte of 0x80 or "
                 "above and hold no space, tab, CR, LF, ':', '/' or '>'\n");
    return false;
  }
  if (!Orlo::isWritableAttributeName(attributeName)) {
    std::fprintf(stderr,
                 "refused: an attribute name must hold no space, tab, CR, LF, '=', '/' or '>'\n");
    return false;
  }
  return true;
}

void Show() {
  std::printf("effect enabled: %d\n", LoadKavixEnable());
  PrintText("selected profile", LoadSelectedProfile());
}

// Runs the command at argv[index] and returns the index after its arguments, 0 when the
// command is unknown or lacks arguments, or -1 when its text is refused.
int RunCommand(int argc, char** argv, int index) {
  const std::string command = argv[index];
  const int left = argc - index - 1;
  char** args = argv + index + 1;
  if (command == "show") {
    Show();
    return index + 1;
  }
  if (command == "enable" && left >= 1) {
    SaveKavixEnable(std::atoi(args[0]));
    return index + 2;
  }
  if (command == "profile" && left >= 1) {
    if (!AcceptsValue("profile", args[0])) return -1;
    SaveSelectedProfile(args[0]);
    return index + 2;
  }
  if (command == "system-id" && left >= 1) {
    if (!AcceptsValue("system identifier", args[0])) return -1;
    SaveSystemID(args[0]);
    return index + 2;
  }
  if (command == "set-info" && left >= 4) {
    if (!AcceptsValue("profile type", args[0]) || !AcceptsInfoNames(args[1], args[2]) ||
        !AcceptsValue("value", args[3])) {
      return -1;
    }
    SaveProfileInfo(args[0], args[1], args[2], args[3]);
    return index + 5;
  }
  if (command == "get-info" && left >= 3) {
    PrintText("profile info", LoadProfileInfo(args[0], args[1], args[2]));
    return index + 4;
  }
  if (command == "set-peripheral" && left >= 2) {
    if (!AcceptsValue("endpoint identifier", args[0]) || !AcceptsValue("tuning file", args[1])) {
      return -1;
    }
    SaveSelectedPeripheral(args[0], args[1]);
    return index + 3;
  }
  if (command == "get-peripheral" && left >= 1) {
    PrintText("tuning file", LoadSelectedPeripheral(args[0]));
    return index + 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = "runtime.xml";
  int index = 1;
  if (argc > 2 && std::strcmp(argv[1], "-f") == 0) {
    path = argv[2];
    index = 3;
  }
  OpenRuntimeFile(path);
  std::printf("runtime file: %s\n", path);
  int status = 0;
  if (index == argc) Show();
  while (index < argc) {
    int next = RunCommand(argc, argv, index);
    if (next < 0) {
      status = kRefusedStatus;
      break;
    }
    if (next == 0) {
      std::fprintf(stderr, "unknown command or missing arguments: %s\n%s", argv[index], kUsage);
      status = 2;
      break;
    }
    index = next;
  }
  CloseRuntimeFile();
  return status;
}
