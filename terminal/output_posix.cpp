// POSIX only. TIOCGWINSZ is outside POSIX.1-2008 (its successor has tcgetwinsize) but is what
// every Unix terminal answers to.

#include "terminal/output_posix.h"

#include <csignal>
#include <sys/ioctl.h>
#include <termios.h>

namespace Orx::Terminal {
namespace {

volatile std::sig_atomic_t Resized = 1;

void OnResize(int) { Resized = 1; }

/// A resize only marks the width as stale: it is asked for where it is needed next.
void WatchResizes() {
  struct sigaction action {};
  action.sa_handler = OnResize;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART; // a resize must not cut short a read or a write
  ::sigaction(SIGWINCH, &action, nullptr);
}

} // namespace

int TerminalColumns(int fd) {
  static bool watching = false;
  static int columns = 0;
  if (!watching) {
    watching = true;
    WatchResizes();
  }
  if (Resized) {
    Resized = 0;
    winsize size{};
    columns = ::ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
  }
  return columns;
}

bool TerminalLineFeedReturns(int fd) {
  termios modes{};
  if (::tcgetattr(fd, &modes) != 0)
    return false;
  return (modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0 &&
         (modes.c_oflag & OCRNL) == 0;
}

} // namespace Orx::Terminal
