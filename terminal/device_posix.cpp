// POSIX only: the terminal on standard output, and the signal handlers that never leave it
// inside a control sequence or in other colours than its own defaults. A signal that comes
// while the program writes to the terminal is acted on as soon as the write returns, which
// the signal itself makes it do even when the terminal takes nothing: the mend then holds for
// the bytes the terminal did take.
//
// Everything a handler reads is a volatile sig_atomic_t, a constant, or a mend that the program
// formatted before it showed it; handlers call only async-signal-safe functions: write, poll,
// fork, _exit, sigaction, sigprocmask, sigpending, sigemptyset, sigaddset, sigismember,
// clock_gettime, raise, and RequestEndWhileWaiting, which only writes. A write marks itself with
// a flag instead of blocking the signals (two more system calls per write would cost a few per
// cent of a big log's time on a terminal), and the handlers are installed without SA_RESTART, so
// that a signal makes a write the terminal does not take return at once.
//
// TIOCGWINSZ, which tells the terminal's width, is outside POSIX.1-2008 (its successor has
// tcgetwinsize) but is what every Unix terminal answers to.

#include "terminal/device.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "support/end_request.h"
#include "support/errors.h"

namespace Orx::Terminal {
namespace {

constexpr int GuardedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
constexpr std::size_t GuardedCount = sizeof GuardedSignals / sizeof GuardedSignals[0];
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

constexpr int TerminalFd = STDOUT_FILENO;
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

bool TerminalTakesBytes(int timeoutMs) {
  pollfd ready{TerminalFd, POLLOUT, 0};
  return ::poll(&ready, 1, timeoutMs) == 1 && (ready.revents & POLLOUT) != 0;
}

/// How long the program waits for a terminal that takes no bytes: since it last took one, and
/// in all.
struct TWaitBound {
  int StallMs;
  int TotalMs;
};

/// For an end that comes while the program writes or computes: a terminal that is read at all
/// makes room for a few bytes within it, and the signal still takes effect at once; a child
/// writes what did not fit.
constexpr TWaitBound QuickBound{5, 5};
/// For a stop, and for the end of a program that waited for input: neither is urgent. An
/// emulator busy drawing a big frame, a loaded machine or a slow link leave a terminal unread
/// for tens or hundreds of milliseconds, so the wait goes on while the terminal takes a byte at
/// least every second, for two seconds in all. A terminal that takes nothing for a second is
/// stalled (paused, its link gone): a stop comes then without it, an end leaves the rest to a
/// child.
constexpr TWaitBound PatientBound{1000, 2000};

/// Milliseconds on a clock that never goes back; false when there is none.
bool NowMs(long long& ms) {
  timespec now{};
  if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0)
    return false;
  ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  return true;
}

enum class TWaitState { Ready, NotYet, Over };

/// A wait for the terminal to take bytes, within a bound. Usable in a handler.
class TTerminalWait {
public:
  explicit TTerminalWait(TWaitBound bound) : Bound(bound) { Restart(); }

  void Restart() {
    ClockWorks = NowMs(Start);
    LastTaken = Start;
  }
  /// The terminal took bytes: the stall bound starts again.
  void Took() { ClockWorks = ClockWorks && NowMs(LastTaken); }
  /// Waits for room, at most sliceMs when it is not negative: Ready when there is room (or the
  /// terminal has gone, which a write then tells), NotYet when the slice passed or a signal
  /// came, Over once the bound has passed. Without a clock it is over at once: no wait may hang.
  TWaitState Poll(int sliceMs) const {
    long long now = 0;
    if (!ClockWorks || !NowMs(now))
      return TWaitState::Over;
    const long long end = LastTaken + Bound.StallMs < Start + Bound.TotalMs
                              ? LastTaken + Bound.StallMs
                              : Start + Bound.TotalMs;
    if (now >= end)
      return TWaitState::Over;
    const int left = static_cast<int>(end - now);
    pollfd ready{TerminalFd, POLLOUT, 0};
    return ::poll(&ready, 1, sliceMs >= 0 && sliceMs < left ? sliceMs : left) > 0
               ? TWaitState::Ready
               : TWaitState::NotYet;
  }

private:
  TWaitBound Bound;
  bool ClockWorks = false;
  long long Start = 0;
  long long LastTaken = 0;
};

/// Whether a signal that ends the program is pending: blocked while a handler runs.
bool EndPending() {
  sigset_t pending;
  if (::sigpending(&pending) != 0)
    return false;
  for (int signal : EndingSignals)
    if (::sigismember(&pending, signal) == 1)
      return true;
  return false;
}

/// How often a stop that waits for the terminal looks for an end that came meanwhile.
constexpr int EndLookMs = 10;

/// Writes what the terminal takes within bound, a byte at a time, as a terminal that says it
/// takes bytes may have room for one only; returns how much that was. With yieldToEnd, the
/// wait ends as well once a signal that ends the program is pending.
std::size_t WriteWithin(const char* bytes, std::size_t size, TWaitBound bound, bool yieldToEnd) {
  TTerminalWait wait(bound);
  std::size_t written = 0;
  while (written < size && !(yieldToEnd && EndPending())) {
    const TWaitState state = wait.Poll(yieldToEnd ? EndLookMs : -1);
    if (state == TWaitState::Over)
      break;
    if (state == TWaitState::NotYet)
      continue;
    const ssize_t n = ::write(TerminalFd, bytes + written, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
      continue;
    if (n <= 0)
      break;
    written += static_cast<std::size_t>(n);
    wait.Took();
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

/// Takes the terminal out of the sequence it is inside and back to its default colours, waiting
/// for it as bound allows. A stop's wait gives way to an end that comes meanwhile.
void Leave(TWaitBound bound, bool ending) {
  const TTerminalMend& mend = Mends[Shown];
  const auto taken = static_cast<std::size_t>(LeaveTaken);
  const std::size_t written =
      taken + WriteWithin(mend.Leave + taken, mend.LeaveSize - taken, bound, !ending);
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
  // A stop is not urgent: the terminal gets the time it needs for the leave, so that what the
  // shell writes after the stop is not in colour. An end that comes meanwhile goes first, with
  // no stop: it acts once this handler returns.
  Leave(PatientBound, false);
  if (!EndPending()) {
    RaiseWithDefaultAction(SIGTSTP); // stopped here until SIGCONT
    SetMask(SIG_BLOCK, SIGTSTP);
    SetAction(SIGTSTP, OnSignal);
  }
  // Whatever ran while the program was stopped may have changed the pen. A process group with
  // no shell to continue it is not stopped at all; the resume undoes the leave all the same.
  ResumeWanted = 1;
}

/// The end the program was asked for, now, without the rest of its text: as for a signal that
/// comes while the program writes, with the mend shown. Not from a handler.
[[noreturn]] void EndNow(int signal) {
  sigset_t guarded;
  ::sigemptyset(&guarded);
  for (int each : GuardedSignals)
    ::sigaddset(&guarded, each);
  ::sigprocmask(SIG_BLOCK, &guarded, nullptr); // no handler acts once the end is under way
  Writing = 0;
  Leave(QuickBound, true);
  RaiseWithDefaultAction(signal);
  ::_exit(128 + signal); // not reached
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
  } else if (!Orx::RequestEndWhileWaiting(signal)) {
    // Not waiting for input, where the reader would end the input and the program would write
    // what it keeps back of it first: the end comes now.
    Leave(QuickBound, true);
    RaiseWithDefaultAction(signal); // the process ends here, as the shell expects of the signal
  }
  errno = savedErrno;
}

bool IsIgnored(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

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

/// The terminal's width in columns, asked anew after each SIGWINCH; 0 when it is no terminal or
/// does not tell.
int TerminalColumns() {
  static bool watching = false;
  static int columns = 0;
  if (!watching) {
    watching = true;
    WatchResizes();
  }
  if (Resized) {
    Resized = 0;
    winsize size{};
    columns = ::ioctl(TerminalFd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
  }
  return columns;
}

/// Whether the tty turns each LF into CR LF on its way (OPOST and ONLCR on, OCRNL off), as every
/// interactive terminal's modes have it unless a program has made it raw. Asks the modes and
/// changes nothing.
bool TerminalLineFeedReturns() {
  termios modes{};
  if (::tcgetattr(TerminalFd, &modes) != 0)
    return false;
  return (modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0 &&
         (modes.c_oflag & OCRNL) == 0;
}

class TPosixTerminal final : public TTerminalDevice {
public:
  void Write(std::string_view chunk, TMendSource& source) override;
  int Columns() override { return TerminalColumns(); }
  bool LineFeedReturns() override { return TerminalLineFeedReturns(); }

private:
  /// Shows the mend for the first delivered bytes of the chunk.
  static void Publish(TMendSource& source, std::size_t delivered);
  /// Lets the signals noted during the write act, with the mend shown; Writing is 0 after it.
  static void ActOnDeferred();
  /// The resume bytes in front of the rest, copied: the mend they come from may be formatted
  /// anew while they are written.
  void TakeResume();
  /// One write of the end the program was asked for, which must not hang it: once the terminal
  /// has room, and small enough to fit; past the patient bound, the quick end. Returns as
  /// ::write does.
  ssize_t WriteEnding(std::string_view rest, TMendSource& source, std::size_t delivered,
                      int signal);

  char Resume[TTerminalMend::ResumeCapacity];
  std::string_view PendingResume;
  TTerminalWait EndingWait{PatientBound};
  bool EndingBegun = false;
};

/// What a terminal that reports room takes without waiting, also with each line end doubled by
/// its output mode (a pseudo-terminal reports room for 256 bytes or more, a serial line for
/// thousands).
constexpr std::size_t EndingPiece = 128;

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
  if (EndingBegun)
    EndingWait.Restart(); // the time stopped is no time the terminal took nothing
}

ssize_t TPosixTerminal::WriteEnding(std::string_view rest, TMendSource& source,
                                    std::size_t delivered, int signal) {
  if (!EndingBegun) {
    EndingBegun = true;
    EndingWait.Restart();
  }
  const TWaitState state = EndingWait.Poll(-1);
  if (state == TWaitState::Over) {
    Publish(source, delivered);
    EndNow(signal);
  }
  if (state == TWaitState::NotYet) {
    errno = EINTR; // as an interrupted write: the loop comes back, a signal noted meanwhile first
    return -1;
  }
  const ssize_t n = ::write(TerminalFd, rest.data(), std::min(rest.size(), EndingPiece));
  if (n > 0)
    EndingWait.Took();
  return n;
}

void TPosixTerminal::Write(std::string_view chunk, TMendSource& source) {
  // An end requested while the program waited for input is under way: the rest of the text
  // goes out as far as the terminal takes it in time.
  const int ending = Orx::RequestedEndSignal();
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
    const ssize_t n = ending != 0 ? WriteEnding(rest, source, delivered, ending)
                                  : ::write(TerminalFd, rest.data(), rest.size());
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
      if (ending == 0)
        TerminalTakesBytes(-1); // an ending waits in WriteEnding, within its bound
      continue;
    }
    Publish(source, delivered);
    if (ending != 0)
      EndNow(ending); // the terminal has gone: the program ends as it was asked, with no report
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

TTerminalDevice& StandardOutputTerminal() {
  static TPosixTerminal terminal;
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

} // namespace Orx::Terminal
