#pragma once
// POSIX only: a signal that ends or suspends the program never leaves the terminal in the
// colours of a highlight. The handlers write straight to the terminal, so a signal that comes
// while the program writes is acted on once that write is over: the terminal then stands
// between two writes, never inside a sequence.

#include "console/ansi_sgr.h"

namespace Orx::Console {

/// Installs the handlers for the terminal on fd: on SIGINT, SIGTERM, SIGHUP and SIGQUIT the
/// colours are reset and the program ends by the same signal; on SIGTSTP they are reset before
/// it stops, and on SIGCONT the colours in force are put back. A signal ignored at start-up
/// stays ignored.
void InstallInterruptGuard(int fd);

/// One write of the program to the terminal: the guarded signals that come while it lasts are
/// acted on when it ends. After it the terminal shows shownAfter; colored tells whether any
/// colour has been written so far.
class TGuardedTerminalWrite {
public:
  TGuardedTerminalWrite(TTerminalColors shownAfter, bool colored);
  ~TGuardedTerminalWrite();
  TGuardedTerminalWrite(const TGuardedTerminalWrite&) = delete;
  TGuardedTerminalWrite& operator=(const TGuardedTerminalWrite&) = delete;
};

} // namespace Orx::Console
