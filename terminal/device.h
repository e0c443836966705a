#pragma once
// Where a terminal writer's bytes go: the terminal itself. Abstract so that tests can put a
// terminal in memory in its place, one that records what it was given and what a signal
// handler would have written at each point.

#include <cstddef>
#include <string_view>

#include "terminal/control_sequences.h"
#include "terminal/pen.h"
#include "terminal/state.h"

namespace Orx::Terminal {

/// What a signal handler writes to the terminal, formatted ahead, so that the handler only
/// copies bytes. Leave takes the terminal out of the sequence it is inside, closes a hyperlink
/// and goes back to the default pen; after a stop, Resume brings the pen and the hyperlink back
/// and starts that sequence again.
struct TTerminalMend {
  /// ST, the OSC 8 that closes a link, SGR 0.
  static constexpr std::size_t LeaveCapacity = 16;
  static constexpr std::size_t ResumeCapacity =
      8 + MaxPenParameters + TTerminalState::LinkCapacity + TSequenceBytes::Capacity;

  std::string_view LeaveBytes() const { return {Leave, LeaveSize}; }
  std::string_view ResumeBytes() const { return {Resume, ResumeSize}; }

  char Leave[LeaveCapacity] = {};
  std::size_t LeaveSize = 0;
  char Resume[ResumeCapacity] = {};
  std::size_t ResumeSize = 0;
};

/// Formats the mend for a point of the bytes a device is writing.
class TMendSource {
public:
  /// Formats into mend what holds once the terminal has taken the first `delivered` bytes of
  /// the chunk being written; false, leaving mend alone, when the mend formatted last holds.
  virtual bool FormatMend(std::size_t delivered, TTerminalMend& mend) = 0;

protected:
  ~TMendSource() = default;
};

class TTerminalDevice {
public:
  virtual ~TTerminalDevice() = default;
  /// Writes every byte of chunk (which may be empty) or throws EInOutError. Wherever it stops
  /// before the end (a signal to act on, a terminal to wait for) and once the chunk is written,
  /// it takes the mend that source formats for that point, before any signal handler can act
  /// on the bytes written.
  virtual void Write(std::string_view chunk, TMendSource& source) = 0;
  /// The terminal's width in columns, 0 when it does not tell. It may change while the program
  /// runs; asking costs next to nothing.
  virtual int Columns() { return 0; }
  /// Whether the way to the terminal turns each LF into CR LF, as a tty's usual output modes
  /// do: a CR LF written would reach the terminal as CR CR LF.
  virtual bool LineFeedReturns() { return false; }
};

// The platform's terminal: device_posix.cpp and device_win32.cpp.

/// The terminal on standard output: where the writer's bytes go, and what the interrupt guard
/// mends. There is one per process, as there is one interrupt guard.
TTerminalDevice& StandardOutputTerminal();

/// Installs the interrupt guard of the terminal on standard output: an interrupt that ends the
/// program leaves the terminal outside any sequence, with no hyperlink open and in its default
/// colours, by the leave of the mend the terminal's last write showed.
///
/// On POSIX: SIGINT, SIGTERM, SIGHUP and SIGQUIT end the program by the same signal once the
/// terminal is left; on SIGTSTP it is left so before the program stops, and once it goes on the
/// pen and the sequence in progress come back in front of the next bytes. A signal ignored at
/// start-up stays ignored. Left bytes that a full terminal cannot take within a few
/// milliseconds are written by a child process when it can, so that the program itself ends at
/// once. Two things are not urgent and wait for a terminal that takes bytes at all, up to a
/// second without one: a stop, and the end of a program that the signal found waiting for its
/// input, which the reader of the input then ends (support/end_request.h) so that what the
/// program keeps back of it goes out first.
///
/// On Windows: Ctrl-C, Ctrl-Break and the closing of the console, which end the program as they
/// always do once the terminal is left. A write in progress is finished first, and nothing is
/// written after the leave.
void InstallInterruptGuard();

} // namespace Orx::Terminal
