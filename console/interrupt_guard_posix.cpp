// POSIX only. Everything a handler touches is a volatile sig_atomic_t or a constant, and it
// calls only async-signal-safe functions: write, sigaction, sigprocmask, sigpending, raise.
// A write marks itself with a flag instead of blocking the signals: two system calls per write
// would cost a few per cent of a big log's time on a terminal.

#include "console/interrupt_guard_posix.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <unistd.h>

namespace Orx::Console {
namespace {

constexpr int GuardedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
constexpr std::size_t GuardedCount = sizeof GuardedSignals / sizeof GuardedSignals[0];
constexpr char ResetSequence[] = "\x1b[0m";

volatile std::sig_atomic_t TerminalFd = -1;
volatile std::sig_atomic_t Colored = 0;
volatile std::sig_atomic_t ShownFg = TTerminalColors::TerminalDefault;
volatile std::sig_atomic_t ShownBg = TTerminalColors::TerminalDefault;
/// Set while the program writes to the terminal; a signal that comes then is only noted.
volatile std::sig_atomic_t Writing = 0;
volatile std::sig_atomic_t Deferred[GuardedCount] = {};
bool Installed = false;

void WriteToTerminal(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(TerminalFd, bytes, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return; // the terminal has gone: nothing left to mend
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

// An ESC begins a new sequence in every terminal, so the reset is whole even after a sequence
// that the terminal's own flush of its output cut short.
void WriteReset() {
  if (Colored)
    WriteToTerminal(ResetSequence, sizeof ResetSequence - 1);
}

// A reset first: whatever ran while the program was stopped may have left its own colours.
void WriteColorsShown() {
  if (!Colored)
    return;
  WriteToTerminal(ResetSequence, sizeof ResetSequence - 1);
  char sequence[MaxSgrLength];
  const TTerminalColors shown{static_cast<std::int8_t>(ShownFg), static_cast<std::int8_t>(ShownBg)};
  WriteToTerminal(sequence, FormatSgrTransition(TTerminalColors{}, shown, sequence));
}

void OnSignal(int signal);

void SetAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  ::sigemptyset(&action.sa_mask);
  for (int guarded : GuardedSignals)
    ::sigaddset(&action.sa_mask, guarded); // no handler runs inside another
  action.sa_flags = SA_RESTART;            // a read or write that was waiting goes on
  ::sigaction(signal, &action, nullptr);
}

void SetMask(int how, int signal) {
  sigset_t one;
  ::sigemptyset(&one);
  ::sigaddset(&one, signal);
  ::sigprocmask(how, &one, nullptr);
}

/// Delivers signal with its default action now, from inside its own handler.
void RaiseWithDefaultAction(int signal) {
  SetAction(signal, SIG_DFL);
  ::raise(signal);
  SetMask(SIG_UNBLOCK, signal);
}

bool IsPending(int signal) {
  sigset_t pending;
  return ::sigpending(&pending) == 0 && ::sigismember(&pending, signal) == 1;
}

void Suspend() {
  WriteReset();
  RaiseWithDefaultAction(SIGTSTP); // stopped here until SIGCONT
  SetMask(SIG_BLOCK, SIGTSTP);
  SetAction(SIGTSTP, OnSignal);
  // The SIGCONT handler puts the colours back once this one returns. A process group without a
  // shell to continue it is not stopped at all, and gets no SIGCONT.
  if (!IsPending(SIGCONT))
    WriteColorsShown();
}

void OnSignal(int signal) {
  if (Writing) {
    for (std::size_t i = 0; i < GuardedCount; ++i)
      if (GuardedSignals[i] == signal)
        Deferred[i] = 1;
    return;
  }
  const int savedErrno = errno;
  if (signal == SIGTSTP) {
    Suspend();
  } else if (signal == SIGCONT) {
    WriteColorsShown();
  } else {
    WriteReset();
    RaiseWithDefaultAction(signal); // the process ends here, as the shell expects of the signal
  }
  errno = savedErrno;
}

bool IsIgnored(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

void InstallInterruptGuard(int fd) {
  if (Installed)
    return;
  Installed = true;
  TerminalFd = fd;
  for (int signal : GuardedSignals)
    if (signal == SIGCONT || !IsIgnored(signal))
      SetAction(signal, OnSignal);
}

TGuardedTerminalWrite::TGuardedTerminalWrite(TTerminalColors shownAfter, bool colored) {
  Writing = 1;
  // No handler acts until the write is over, so none sees these half changed.
  ShownFg = shownAfter.Fg;
  ShownBg = shownAfter.Bg;
  if (colored)
    Colored = 1;
}

TGuardedTerminalWrite::~TGuardedTerminalWrite() {
  Writing = 0;
  // A signal that comes from here on is acted on by its handler at once.
  for (std::size_t i = 0; i < GuardedCount; ++i)
    if (Deferred[i]) {
      Deferred[i] = 0;
      ::raise(GuardedSignals[i]);
    }
}

} // namespace Orx::Console
