// A helper for the interrupt tests: starts the console module on the real backend, colours the
// console, tells the parent it is ready and waits for a control event.
//
//   interrupted_child guarded|unguarded idle|busy|survive READY-EVENT-HANDLE
//   interrupted_child terminal-guarded|terminal-unguarded idle|busy READY-EVENT-HANDLE
//
// "unguarded" leaves out GuardStartupColors, to show what an event does without it. "idle"
// waits to be ended; "busy" changes colours without pause, so that the event comes in the
// middle of a change; "survive" has a handler of its own behind the guard's that keeps the
// process alive, then changes colours again and ends with exit code 0. Other exit codes than
// the control event's: 2 bad arguments, 3 no console.
//
// The "terminal-" forms write through a terminal writer to the terminal device on standard
// output instead, in colours at the end of every write; "terminal-guarded" installs the
// device's interrupt guard.

#include "console/console_state.h"
#include "support/std_out.h"
#include "support/windows_api.h"
#include "terminal/device.h"
#include "terminal/writer.h"

#include <cstdlib>
#include <string_view>

namespace {

using namespace Orx::Console;

HANDLE EventHandled = nullptr;

BOOL WINAPI KeepAlive(DWORD) {
  ::SetEvent(EventHandled);
  return TRUE;
}

void Highlight(std::string_view text) {
  SetFgColor(14); // yellow
  SetBgColor(4);  // on dark red
  Write(text);
  Flush();
}

[[noreturn]] void ChangeColoursWithoutEnd() {
  for (;;) {
    SetFgColor(14);
    SetBgColor(4);
    SetFgColor(12);
    SetBgColor(1);
  }
}

/// Writes in colours through the terminal device until the event ends the process.
int RunOnTheTerminalDevice(bool guarded, std::string_view activity, HANDLE ready) {
  using Orx::Terminal::TTerminalColors;
  Orx::Terminal::TTerminalWriter writer(Orx::Terminal::StandardOutputTerminal());
  if (guarded)
    Orx::Terminal::InstallInterruptGuard();
  const auto write = [&writer](TTerminalColors colors, std::string_view text) {
    writer.SetColors(colors);
    writer.Text(text);
    writer.Flush();
  };
  write({15, 4}, "highlighted"); // palette entries: white on blue
  ::SetEvent(ready);
  while (activity == "busy") {
    write({11, 1}, "busy");
    write({15, 4}, "more");
  }
  ::Sleep(INFINITE);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 4)
    return 2;
  const std::string_view guard = argv[1], activity = argv[2];
  HANDLE ready = reinterpret_cast<HANDLE>(std::strtoull(argv[3], nullptr, 10));
  if (guard.starts_with("terminal-"))
    return RunOnTheTerminalDevice(guard == "terminal-guarded", activity, ready);

  StartConsole(PlatformConsoleBackend(), Orx::PlatformStdOut());
  if (!ConsoleState().IsConsoleOutput)
    return 3;
  if (activity == "survive") {
    // Handlers run from the last installed to the first: this one comes after the guard's.
    EventHandled = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(KeepAlive, TRUE);
  }
  if (guard == "guarded")
    GuardStartupColors();
  Highlight("highlighted");
  ::SetEvent(ready);
  if (activity == "busy")
    ChangeColoursWithoutEnd();
  if (activity == "survive") {
    ::WaitForSingleObject(EventHandled, INFINITE);
    Highlight(" and more");
    return 0;
  }
  ::Sleep(INFINITE);
  return 0;
}
