#pragma once
// Runs a program as a user would: standard output on a pseudo-terminal (raw mode, so the bytes
// arrive unchanged) or on a pipe, standard input from a pipe, a file, the terminal or closed.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Orx::Testing {

enum class TStdoutKind {
  Terminal,
  Pipe,
  DevFull,    ///< every write fails with ENOSPC
  ClosedPipe, ///< a pipe whose reading end is closed: every write fails with EPIPE
  Closed,     ///< no standard output at all
};
enum class TStdinKind { Pipe, File, Terminal, Closed };

struct TRunOptions {
  std::string Program;
  std::vector<std::string> Args; ///< without the program name
  TStdoutKind Stdout = TStdoutKind::Terminal;
  TStdinKind Stdin = TStdinKind::Pipe;
  std::string Input; ///< what a pipe or file on standard input holds
  std::string InputPath; ///< with TStdinKind::File: open this path instead of a file of Input
  /// Extra or replaced environment variables of the child.
  std::map<std::string, std::string> Env;
  /// The most address space the child may take, in bytes (as ulimit -v sets it); 0: no limit.
  std::size_t AddressSpaceLimit = 0;
};

struct TRunResult {
  int ExitCode = -1; ///< the exit status, or 128 + signal number
  std::string Output; ///< everything written to standard output
  std::string Errors; ///< everything written to standard error
};

/// Runs the program to its end and collects what it wrote.
TRunResult RunProgram(const TRunOptions& options);

} // namespace Orx::Testing
