// Prints the program's options table for the shell tests of the man page and the completions,
// one option a line: "-t|--glowmark|listed|STR". A missing name is empty; the third field is
// "hidden" for an option that the help leaves out; the value name, of an option that takes a
// value, comes last, as it may hold the separator itself ("1|0").

#include "app/program_options.h"

#include <cstdio>
#include <string>

int main() {
  for (const GMK::App::TProgramOption& option : GMK::App::ProgramOptions) {
    std::string line;
    if (!option.ShortName.empty())
      line += "-" + std::string(option.ShortName);
    line += "|";
    if (!option.LongName.empty())
      line += "--" + std::string(option.LongName);
    line += option.Hidden ? "|hidden|" : "|listed|";
    if (option.ValueType != Orx::CmdLineParser::vtNone)
      line += option.ValueName;
    line += "\n";
    std::fputs(line.c_str(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
