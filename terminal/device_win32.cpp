// Windows only: the terminal on standard output, a console whose output mode has virtual
// terminal processing on (console/console_backend_win32.h), or whatever else the handle leads
// to, and the console control handler that mends it. The system
// runs the handler in a thread of its own, maybe while the main thread writes: one lock covers
// each write with the mend formatted for it and the handler's leave, and after the leave nothing
// more is written, so the leave is the last thing the terminal gets. An SRWLOCK has no
// destructor, so it works as long as the process does, even while it ends.

#include "terminal/device.h"

#include <algorithm>
#include <cstddef>

#include "support/windows_api.h"

#include "support/errors.h"

namespace Orx::Terminal {
namespace {

SRWLOCK WriteLock = SRWLOCK_INIT;
// Under WriteLock.
TTerminalMend Mend;
bool LeaveWritten = false;
// The main thread's own.
bool Installed = false;

// Older consoles refuse a single write of more than about 64 KiB (and WriteFile counts in DWORD).
constexpr std::size_t MaxPiece = 32 * 1024;

/// Fetched for every write, not once: a test may point standard output elsewhere.
HANDLE StdOut() { return ::GetStdHandle(STD_OUTPUT_HANDLE); }

/// Writes size bytes at data, in pieces; returns how many the handle took, all of them unless it
/// failed, when error holds the reason (0 for a write that took nothing and gave none).
std::size_t WritePieces(const char* data, std::size_t size, DWORD& error) {
  std::size_t written = 0;
  while (written < size) {
    const DWORD piece = static_cast<DWORD>(std::min(size - written, MaxPiece));
    DWORD taken = 0;
    if (!::WriteFile(StdOut(), data + written, piece, &taken, nullptr)) {
      error = ::GetLastError(); // before anything else can call the system
      return written;
    }
    if (taken == 0) {
      error = 0;
      return written;
    }
    written += taken;
  }
  return written;
}

BOOL WINAPI OnControlEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    const TExclusiveLock lock(WriteLock); // a write in progress ends first, with its mend
    if (!LeaveWritten) {
      DWORD error = 0;
      WritePieces(Mend.Leave, Mend.LeaveSize, error);
      LeaveWritten = true;
    }
  }
  return FALSE; // the default handling ends the process, with the exit code it always had
}

class TWin32Terminal final : public TTerminalDevice {
public:
  void Write(std::string_view chunk, TMendSource& source) override {
    const TExclusiveLock lock(WriteLock);
    if (LeaveWritten)
      return; // the program is ending by an interrupt, and the terminal has been left
    DWORD error = 0;
    const std::size_t delivered = WritePieces(chunk.data(), chunk.size(), error);
    source.FormatMend(delivered, Mend); // the mend formatted last holds where it says false
    if (delivered < chunk.size())
      throw EInOutError("Write to standard output failed", static_cast<int>(error));
  }

  /// The console wraps its lines at the width of its screen buffer, which may change while the
  /// program runs; asked once a delivery, one call that reads the console's state.
  int Columns() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    return ::GetConsoleScreenBufferInfo(StdOut(), &info) ? info.dwSize.X : 0;
  }

  /// Nothing between the program and the console turns LF into CR LF, as a tty's output modes
  /// do: the console gets the bytes written, so the program's CR LF arrives as CR LF. A console
  /// with DISABLE_NEWLINE_AUTO_RETURN off (the default) returns to the first column on the LF as
  /// well, where the CR has taken the cursor already; with it on, the CR does it alone: the
  /// cursor ends in the same place either way. Only a lone LF, which piped input never holds
  /// (its line ends all become CR LF) but a command-line value may, takes the cursor elsewhere
  /// than the column follows it to (as a raw tty's) on a console that returns: until the next
  /// CR the column is then ahead of the cursor.
  bool LineFeedReturns() override { return false; }
};

} // namespace

TTerminalDevice& StandardOutputTerminal() {
  static TWin32Terminal terminal;
  return terminal;
}

void InstallInterruptGuard() {
  if (!Installed)
    Installed = ::SetConsoleCtrlHandler(OnControlEvent, TRUE) != 0;
}

} // namespace Orx::Terminal
