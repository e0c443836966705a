#pragma once
// A terminal in memory: the real ANSI colour backend and terminal writer, with the terminal
// questions answered in place of the operating system and a device in memory in place of the
// terminal. It shows exactly the bytes a terminal would receive, and what a signal handler
// would write at the end of each write. Plain C++, so that benchmarks can use it too.

#include "console/ansi_console.h"
#include "console/console_backend.h"
#include "terminal/device.h"
#include "support/out_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orx::Testing {

/// The terminal device: every write goes to a sink. It can take a write in pieces, as a
/// terminal that fills up does, asking for the mend after each piece.
class TMemoryTerminalDevice : public Terminal::TTerminalDevice {
public:
  explicit TMemoryTerminalDevice(TByteSink& screen) : Screen(screen) {}

  void Write(std::string_view chunk, Terminal::TMendSource& source) override;
  int Columns() override { return Width; }
  bool LineFeedReturns() override { return AddsCarriageReturns; }

  /// A point where the device stopped, counted over every byte it was given, and the bytes a
  /// signal handler would have written there.
  struct TStop {
    std::size_t End;
    std::string Leave;
    std::string Resume;
  };
  /// Every stop, when Recording.
  std::vector<TStop> Stops;
  bool Recording = false;
  /// Takes each write in pieces of at most this many bytes; 0: whole.
  std::size_t PieceSize = 0;
  /// What the terminal says of itself: its width (0: it does not tell), and whether the way to
  /// it turns each LF into CR LF, as a tty in its usual modes does.
  int Width = 0;
  bool AddsCarriageReturns = false;

private:
  void Stop(Terminal::TMendSource& source, std::size_t delivered);

  TByteSink& Screen;
  /// The mend at the last stop.
  Terminal::TTerminalMend Mend;
  /// Bytes taken by the writes before this one.
  std::size_t Written = 0;
};

namespace Detail {
struct TMemoryTerminalDeviceHolder {
  explicit TMemoryTerminalDeviceHolder(TByteSink& screen) : Device(screen) {}
  TMemoryTerminalDevice Device;
};
} // namespace Detail

/// Every standard stream is a terminal in light grey on black, and no signal needs guarding.
class TMemoryTerminal : private Detail::TMemoryTerminalDeviceHolder, public Console::TAnsiConsole {
public:
  /// The terminal's bytes go to screen.
  explicit TMemoryTerminal(TByteSink& screen)
      : TMemoryTerminalDeviceHolder(screen), TAnsiConsole(Device) {}

  Console::THandle GetStdHandle(Console::TStdStream stream) override;
  bool GetScreenBufferAttributes(Console::THandle handle, std::uint16_t& attr) override;
  bool IsCharacterDevice(Console::THandle handle) override;
  void GuardStartupColors(Console::THandle handle) override;
};

} // namespace Orx::Testing
