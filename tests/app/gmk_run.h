#pragma once
// Running the built gmk end to end, and the colour sequences a terminal receives from it.
// For test targets that define GMK_EXE_PATH.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/fakes/process_runner.h"

namespace Orx::Testing {

inline const std::string Reset = "\x1b[0m";
inline const std::string ErrorColors = "\x1b[97;41m"; // White on DarkRed
inline const std::string DefaultRule = "\x1b[97;45m"; // White,DarkMagenta: -t without -c

/// Runs gmk with args and input; standard output on a terminal unless told otherwise. Whatever
/// the run, nothing may reach standard error.
inline TRunResult Gmk(std::vector<std::string> args, std::string input = {},
                      TStdinKind stdinKind = TStdinKind::Pipe,
                      TStdoutKind stdoutKind = TStdoutKind::Terminal) {
  TRunOptions options;
  options.Program = GMK_EXE_PATH;
  options.Args = std::move(args);
  options.Input = std::move(input);
  options.Stdin = stdinKind;
  options.Stdout = stdoutKind;
  TRunResult result = RunProgram(options);
  EXPECT_EQ(result.Errors, "") << "nothing may be written to standard error";
  return result;
}

} // namespace Orx::Testing
