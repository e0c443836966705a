// A helper for the command-line tests: reads its own command line with the parser, in mode 0
// and then in mode 1, and writes what it found to standard output, one item a line:
//
//   count=<argument count of the C runtime>
//   mode 0 arguments, each as [text]
//   --
//   mode 1 arguments, each as [text]

#include <cstdio>
#include <string>

#include "cmdline/cmd_line_parser.h"
#include "consoleapp/process.h"

namespace {

void WriteArguments(const Orx::CmdLineParser::TArgv& args) {
  for (const std::string& arg : args)
    std::printf("[%s]\n", arg.c_str());
}

} // namespace

int main() {
  using namespace Orx::CmdLineParser;
  std::printf("count=%d\n", static_cast<int>(Orx::ConsoleApp::ProcessArgumentCount()));
  TZnCmdLineParser parser;
  WriteArguments(parser.Argv());
  std::printf("--\n");
  parser.SetCommandLineMode(clmArgumentVector);
  WriteArguments(parser.Argv());
  return 0;
}
