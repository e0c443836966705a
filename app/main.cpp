/*
 * Prepares the standard streams, the arguments and the console, in that order, before RunProgram
 * uses them, and returns its exit code.
 */
#include "app/app.h"
#include "cmdline/command_line_source.h"
#include "console/console_state.h"
#include "support/platform.h"
#include "support/std_out.h"

int main(int argc, char** argv) {
  Orx::PrepareStandardStreams();
  Orx::CmdLineParser::SetProcessArguments(argc, argv);
  Orx::Console::StartConsole(Orx::Console::PlatformConsoleBackend(), Orx::PlatformStdOut());
  Orx::Console::GuardStartupColors();
  return GMK::App::RunProgram();
}
