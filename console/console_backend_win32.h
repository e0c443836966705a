#pragma once
// Windows only: how the backend for standard output is chosen. A console screen buffer whose
// output mode has virtual terminal processing on (Windows Terminal, or a console a shell has
// turned it on for) acts on the control sequences in its text as a POSIX terminal does, so it
// gets what a terminal gets: the text and its sequences whole, the colours as SGR sequences in
// it, through the terminal writer. Any other console gets the attribute calls of the console
// API, and whatever is not a console the text alone.
//
// The mode is only looked at, never set: a console without it is not asking for sequences.

#include <cstdint>
#include <memory>

#include "console/console_backend.h"

namespace Orx::Console {

/// The output mode flag by which a console screen buffer acts on control sequences
/// (ENABLE_VIRTUAL_TERMINAL_PROCESSING).
inline constexpr std::uint32_t VirtualTerminalProcessing = 0x0004;

/// The output mode of the console on standard output, as GetConsoleMode gives it. Abstract so
/// that tests can stand for a console whose mode cannot be had or never has the flag.
class TOutputModeQuery {
public:
  /// False where standard output is no console or the mode cannot be had.
  virtual bool OutputMode(std::uint32_t& mode) = 0;

protected:
  ~TOutputModeQuery() = default;
};

/// What GetConsoleMode says of the handle standard output has when it is asked.
TOutputModeQuery& StandardOutputModeQuery();

/// A backend for standard output by what query says of it: the terminal backend where the mode
/// has VirtualTerminalProcessing, the attribute backend otherwise (a failed query included).
/// Asks query once. The program takes one, at start-up: PlatformConsoleBackend.
std::unique_ptr<TConsoleBackend> MakeWin32ConsoleBackend(TOutputModeQuery& query);

} // namespace Orx::Console
