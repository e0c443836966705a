#pragma once
// POSIX only: what a terminal on a file descriptor does with the bytes written to it, as far as
// the writer must know: how wide its rows are, and whether its line discipline turns each line
// feed into a carriage return and a line feed.

namespace Orx::Terminal {

/// The width of the terminal on fd in columns, asked anew after each SIGWINCH; 0 when fd is no
/// terminal or does not tell.
int TerminalColumns(int fd);

/// Whether the tty on fd turns each LF into CR LF on its way (OPOST and ONLCR on, OCRNL off), as
/// every interactive terminal's modes have it unless a program has made it raw. Asks the modes
/// and changes nothing.
bool TerminalLineFeedReturns(int fd);

} // namespace Orx::Terminal
