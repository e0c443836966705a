// POSIX only: a terminal on standard output counts as a console; its colours are ANSI SGR
// sequences in the text the terminal writer hands it (TAnsiConsole).

#include "console/ansi_console.h"
#include "terminal/device.h"

#include <sys/stat.h>
#include <unistd.h>

namespace Orx::Console {
namespace {

// The attribute word a terminal reports at start-up: Gray on Black, as a console shows by
// default. Sides that were not set since a reset are drawn in the terminal's own defaults.
constexpr std::uint16_t TerminalStartupAttr = 0x07;

class TPosixConsole : public TAnsiConsole {
public:
  TPosixConsole() : TAnsiConsole(Terminal::StandardOutputTerminal()) {}

  THandle GetStdHandle(TStdStream stream) override {
    switch (stream) {
    case TStdStream::Input:
      return STDIN_FILENO;
    case TStdStream::Output:
      return STDOUT_FILENO;
    }
    return InvalidHandle;
  }

  bool GetScreenBufferAttributes(THandle handle, std::uint16_t& attr) override {
    if (::isatty(static_cast<int>(handle)) != 1)
      return false;
    attr = TerminalStartupAttr;
    return true;
  }

  bool IsCharacterDevice(THandle handle) override {
    struct stat info {};
    if (::fstat(static_cast<int>(handle), &info) != 0)
      return false; // a closed descriptor is no terminal
    return S_ISCHR(info.st_mode);
  }

  /// The terminal on standard output is guarded: handle is always its descriptor.
  void GuardStartupColors(THandle) override { Terminal::InstallInterruptGuard(); }
};

} // namespace

TConsoleBackend& PlatformConsoleBackend() {
  static TPosixConsole backend;
  return backend;
}

} // namespace Orx::Console
