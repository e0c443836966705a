#pragma once
// POSIX only: the terminal on a file descriptor, and the signal handlers that never leave it
// inside a control sequence or in other colours than its own defaults. A signal that comes
// while the program writes to the terminal is acted on as soon as the write returns, which
// the signal itself makes it do even when the terminal takes nothing: the mend then holds for
// the bytes the terminal did take.

#include "terminal/device.h"

namespace Orx::Terminal {

/// The terminal, writing to fd from now on. There is one per process, as there is one set of
/// signal handlers.
TTerminalDevice& PosixTerminal(int fd);

/// Installs the handlers for the terminal: on SIGINT, SIGTERM, SIGHUP and SIGQUIT the
/// terminal is left outside any sequence and in its default colours, and the program ends by
/// the same signal; on SIGTSTP it is left so before the program stops, and once it goes on the
/// pen and the sequence in progress come back in front of the next bytes. A signal ignored at
/// start-up stays ignored. Left bytes that a full terminal cannot take within a few
/// milliseconds are written by a child process when it can, so that the program itself ends at
/// once. Two things are not urgent and wait for a terminal that takes bytes at all, up to a
/// second without one: a stop, and the end of a program that the signal found waiting for its
/// input, which the reader of the input then ends (support/end_request.h) so that what the
/// program keeps back of it goes out first.
void InstallInterruptGuard();

} // namespace Orx::Terminal
