// POSIX only. Everything a handler reads is a volatile sig_atomic_t, a constant, or a mend that
// the program formatted before it showed it; handlers call only async-signal-safe functions:
// write, poll, fork, _exit, sigaction, sigprocmask, sigemptyset, sigaddset, raise. A write
// marks itself with a flag instead of blocking the signals (two more system calls per write
// would cost a few per cent of a big log's time on a terminal), and the handlers are installed
// without SA_RESTART, so that a signal makes a write the terminal does not take return at once.

#include "console/terminal_device_posix.h"
#include "console/terminal_output_posix.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "support/errors.h"

namespace Orx::Console {
namespace {

constexpr int GuardedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
constexpr std::size_t GuardedCount = sizeof GuardedSignals / sizeof GuardedSignals[0];

volatile std::sig_atomic_t TerminalFd = STDOUT_FILENO;
/// The program formats the mend that is not shown, then shows it: a handler only ever reads one
/// that is complete.
TTerminalMend Mends[2];
volatile std::sig_atomic_t Shown = 0;
/// Set while the program writes to the terminal: a signal that comes then is only noted, as
/// the handler cannot know how many bytes the terminal has taken.
volatile std::sig_atomic_t Writing = 0;
volatile std::sig_atomic_t Deferred[GuardedCount] = {};
volatile std::sig_atomic_t AnyDeferred = 0;
/// After a stop: the pen and the sequence in progress go out again in front of the next bytes.
volatile std::sig_atomic_t ResumeWanted = 0;
/// How much of the shown mend's leave the terminal has taken since the last resume: a second
/// stop, or an end, before the program writes again writes only the rest of it.
volatile std::sig_atomic_t LeaveTaken = 0;
bool Installed = false;

void OnSignal(int signal);

void SetAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  ::sigemptyset(&action.sa_mask);
  for (int guarded : GuardedSignals)
    ::sigaddset(&action.sa_mask, guarded); // no handler runs inside another
  action.sa_flags = 0; // no SA_RESTART: a write or wait that the signal interrupts returns
  ::sigaction(signal, &action, nullptr);
}

void SetMask(int how, int signal) {
  sigset_t one;
  ::sigemptyset(&one);
  ::sigaddset(&one, signal);
  ::sigprocmask(how, &one, nullptr);
}

/// How long a handler waits for a terminal to take its few bytes, in polls of a millisecond: a
/// terminal that is read at all makes room within it, and a signal still takes effect at once.
constexpr int HandlerWaitMs = 5;

bool TerminalTakesBytes(int timeoutMs) {
  pollfd ready{TerminalFd, POLLOUT, 0};
  return ::poll(&ready, 1, timeoutMs) == 1 && (ready.revents & POLLOUT) != 0;
}

/// Writes what the terminal takes within a few milliseconds, a byte at a time, as a terminal
/// that says it takes bytes may have room for one only; returns how much that was.
std::size_t WriteWithinMoments(const char* bytes, std::size_t size) {
  std::size_t written = 0;
  int waited = 0;
  while (written < size && waited <= HandlerWaitMs) {
    if (!TerminalTakesBytes(1)) {
      ++waited;
      continue;
    }
    const ssize_t n = ::write(TerminalFd, bytes + written, 1);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    written += static_cast<std::size_t>(n);
  }
  return written;
}

/// Leaves bytes to a child of its own, which writes them once the terminal takes them, so that
/// the program can end now. A failed fork leaves them unwritten.
void WriteLater(const char* bytes, std::size_t size) {
  if (::fork() != 0)
    return;
  for (int signal : GuardedSignals) {
    SetAction(signal, SIG_DFL);
    SetMask(SIG_UNBLOCK, signal);
  }
  // The session may end before the terminal takes the bytes (a shell that exits with the
  // program); a terminal really hung up fails the write instead, which ends the child too.
  SetAction(SIGHUP, SIG_IGN);
  SetAction(SIGTTOU, SIG_IGN); // a process out of the foreground may still write then
  while (size > 0) {
    const ssize_t n = ::write(TerminalFd, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      TerminalTakesBytes(-1);
    } else if (!(n < 0 && errno == EINTR)) {
      break; // the terminal has gone: nothing left to mend
    }
  }
  ::_exit(0);
}

/// Takes the terminal out of the sequence it is inside and back to its default colours.
void Leave(bool ending) {
  const TTerminalMend& mend = Mends[Shown];
  const auto taken = static_cast<std::size_t>(LeaveTaken);
  const std::size_t written = taken + WriteWithinMoments(mend.Leave + taken, mend.LeaveSize - taken);
  LeaveTaken = static_cast<std::sig_atomic_t>(written);
  // A stopped program writes its resume when it goes on: a child's late leave would land after
  // it. An ending one has nothing after it.
  if (written < mend.LeaveSize && ending)
    WriteLater(mend.Leave + written, mend.LeaveSize - written);
}

/// Delivers signal with its default action now, from inside its own handler.
void RaiseWithDefaultAction(int signal) {
  SetAction(signal, SIG_DFL);
  ::raise(signal);
  SetMask(SIG_UNBLOCK, signal);
}

void Suspend() {
  Leave(false);
  RaiseWithDefaultAction(SIGTSTP); // stopped here until SIGCONT
  SetMask(SIG_BLOCK, SIGTSTP);
  SetAction(SIGTSTP, OnSignal);
  // Whatever ran while the program was stopped may have changed the pen. A process group with
  // no shell to continue it is not stopped at all; the resume undoes the leave all the same.
  ResumeWanted = 1;
}

void Defer(int signal) {
  for (std::size_t i = 0; i < GuardedCount; ++i)
    if (GuardedSignals[i] == signal)
      Deferred[i] = 1;
  AnyDeferred = 1;
}

void OnSignal(int signal) {
  if (Writing) {
    Defer(signal);
    return;
  }
  const int savedErrno = errno;
  if (signal == SIGCONT) {
    ResumeWanted = 1;
  } else if (signal == SIGTSTP) {
    Suspend();
  } else {
    Leave(true);
    RaiseWithDefaultAction(signal); // the process ends here, as the shell expects of the signal
  }
  errno = savedErrno;
}

bool IsIgnored(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

class TPosixTerminal final : public TTerminalDevice {
public:
  void Write(std::string_view chunk, TMendSource& source) override;
  int Columns() override { return TerminalColumns(TerminalFd); }
  bool LineFeedReturns() override { return TerminalLineFeedReturns(TerminalFd); }

private:
  /// Shows the mend for the first delivered bytes of the chunk.
  static void Publish(TMendSource& source, std::size_t delivered);
  /// Lets the signals noted during the write act, with the mend shown; Writing is 0 after it.
  static void ActOnDeferred();
  /// The resume bytes in front of the rest, copied: the mend they come from may be formatted
  /// anew while they are written.
  void TakeResume();

  char Resume[TTerminalMend::ResumeCapacity];
  std::string_view PendingResume;
};

void TPosixTerminal::Publish(TMendSource& source, std::size_t delivered) {
  const int next = 1 - Shown;
  if (!source.FormatMend(delivered, Mends[next]))
    return;
  std::atomic_signal_fence(std::memory_order_seq_cst); // the mend is complete before it shows
  Shown = next;
}

void TPosixTerminal::ActOnDeferred() {
  Writing = 0;
  AnyDeferred = 0;
  for (std::size_t i = 0; i < GuardedCount; ++i)
    if (Deferred[i]) {
      Deferred[i] = 0;
      ::raise(GuardedSignals[i]); // acted on by its handler right here
    }
}

void TPosixTerminal::TakeResume() {
  ResumeWanted = 0;
  LeaveTaken = 0;
  const TTerminalMend& mend = Mends[Shown];
  std::memcpy(Resume, mend.Resume, mend.ResumeSize);
  PendingResume = std::string_view(Resume, mend.ResumeSize);
}

void TPosixTerminal::Write(std::string_view chunk, TMendSource& source) {
  Writing = 1;
  std::size_t delivered = 0;
  for (;;) {
    if (AnyDeferred) {
      Publish(source, delivered);
      ActOnDeferred();
      Writing = 1;
    }
    if (ResumeWanted)
      TakeResume();
    const bool resuming = !PendingResume.empty();
    const std::string_view rest = resuming ? PendingResume : chunk.substr(delivered);
    if (rest.empty())
      break;
    const ssize_t n = ::write(TerminalFd, rest.data(), rest.size());
    if (n > 0) {
      if (resuming)
        PendingResume.remove_prefix(static_cast<std::size_t>(n));
      else
        delivered += static_cast<std::size_t>(n);
      continue;
    }
    const int error = n < 0 ? errno : 0;
    if (error == EINTR)
      continue;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      // Another program has made the terminal non-blocking: not an error, only a wait.
      Publish(source, delivered);
      TerminalTakesBytes(-1);
      continue;
    }
    Publish(source, delivered);
    Writing = 0;
    if (AnyDeferred)
      ActOnDeferred();
    throw EInOutError("Write to standard output failed", error);
  }
  Publish(source, delivered);
  // From here a signal acts at once; one noted before still waits and acts now.
  Writing = 0;
  if (AnyDeferred)
    ActOnDeferred();
}

} // namespace

TTerminalDevice& PosixTerminal(int fd) {
  static TPosixTerminal terminal;
  TerminalFd = fd;
  return terminal;
}

void InstallInterruptGuard() {
  if (Installed)
    return;
  Installed = true;
  for (int signal : GuardedSignals)
    if (signal == SIGCONT || !IsIgnored(signal))
      SetAction(signal, OnSignal);
}

} // namespace Orx::Console
