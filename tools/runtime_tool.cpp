// kavix_runtime_tool [-f|--file PATH] COMMAND [ARGUMENTS]: a command-line host of the runtime
// settings library. `kavix_runtime_tool --help` lists the commands and the exit codes.
#include <iostream>
#include <string>
#include <vector>

#include "tools/console.h"
#include "tools/tool_app.h"

#ifdef _WIN32
// Built with -municode: the arguments come as UTF-16 from the system, whatever the code page.
int wmain(int argc, wchar_t** argv) {
  Tool::PrepareOutput();
  return Tool::RunTool(Tool::Utf8Arguments(argc, argv), std::cout, std::cerr);
}
#else
int main(int argc, char** argv) {
  Tool::PrepareOutput();
  return Tool::RunTool(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
}
#endif
