// POSIX only: the process's argument vector as main received it.
//
// A POSIX process has no typed command line: the shell has already split the words and removed
// the user's quoting, which is the job SplitCommandLine does on Windows. So this source reports
// no typed command line, and the parser's mode 0 takes argv[1..] exactly as received; its
// CommandLine text is the one mode 1 builds. Joining argv and splitting it again would tear apart
// an argument such as `a" b`, so that is never done.

#include "cmdline/command_line_source.h"

namespace Orx::CmdLineParser {
namespace {

class TPosixCommandLineSource final : public TCommandLineSource {
public:
  std::string ProcessCommandLine() override { return std::string(); }
  std::vector<std::string> ArgumentVector() override { return Arguments; }
  bool HasTypedCommandLine() override { return false; }

  std::vector<std::string> Arguments;
};

TPosixCommandLineSource& PosixSource() {
  static TPosixCommandLineSource source;
  return source;
}

} // namespace

TCommandLineSource& ProcessCommandLineSource() {
  return PosixSource();
}

void SetProcessArguments(int argc, char** argv) {
  std::vector<std::string>& arguments = PosixSource().Arguments;
  arguments.clear();
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
    arguments.emplace_back(argv[i]);
}

} // namespace Orx::CmdLineParser
