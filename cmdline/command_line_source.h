#pragma once
// Where the command-line parser takes the process's command line from: one small interface with a
// source per platform. Abstract so that tests can hand the parser any argument vector or
// command-line text without touching the process.

#include <string>
#include <vector>

namespace Orx::CmdLineParser {

class TCommandLineSource {
public:
  virtual ~TCommandLineSource() = default;

  /// The whole command line as the user typed it, program name first, in the program's 8-bit
  /// strings. Read only when HasTypedCommandLine is true.
  virtual std::string ProcessCommandLine() = 0;
  /// The process start-up's argument vector: item 0 the program path, then the arguments.
  virtual std::vector<std::string> ArgumentVector() = 0;
  /// False where the shell has already split the words and removed their quoting (POSIX); the
  /// parser's mode 0 then takes the arguments of ArgumentVector as they are.
  virtual bool HasTypedCommandLine() = 0;
};

/// The source of the platform the program is built for; lives as long as the process.
TCommandLineSource& ProcessCommandLineSource();

/// Hands the process's argv to the platform source; main calls it first, before any parser is
/// made. On POSIX the argument vector is empty until then; on Windows it does nothing, as the C
/// runtime keeps the vector itself.
void SetProcessArguments(int argc, char** argv);

} // namespace Orx::CmdLineParser
