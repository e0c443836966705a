// POSIX only: the terminal device and its signal handlers, each case in a child process whose
// "terminal" is a pipe that the test reads: what the handlers write, when, and how the program
// ends; a terminal that takes nothing, and one that another program has made non-blocking.

#include "terminal/device.h"
#include "support/end_request.h"
#include "support/in_stream.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Orx::Terminal {
namespace {

/// Mends that say where they were made: leave "<n>" for n bytes delivered of a write, resume
/// "[n]". Optionally raises a signal while the write it is asked for is still in progress.
class TMarkingSource final : public TMendSource {
public:
  int RaiseWhileWriting = 0;

  bool FormatMend(std::size_t delivered, TTerminalMend& mend) override {
    const std::string leave = "<" + std::to_string(delivered) + ">";
    const std::string resume = "[" + std::to_string(delivered) + "]";
    leave.copy(mend.Leave, leave.size());
    mend.LeaveSize = leave.size();
    resume.copy(mend.Resume, resume.size());
    mend.ResumeSize = resume.size();
    if (RaiseWhileWriting != 0)
      ::raise(std::exchange(RaiseWhileWriting, 0));
    return true;
  }
};

/// A mend that writes nothing, as for text that was never coloured.
class TEmptySource final : public TMendSource {
public:
  bool FormatMend(std::size_t, TTerminalMend& mend) override {
    mend.LeaveSize = mend.ResumeSize = 0;
    return true;
  }
};

struct TChildEnd {
  std::string Written;
  int Status = 0;
};

void Write(std::string_view bytes, TMendSource& source) {
  StandardOutputTerminal().Write(bytes, source);
}

/// Runs body in a child whose standard output is a pipe and whose terminal device has its guard
/// installed; the child exits with 0 if body returns. before(pid, readEnd) runs in the test
/// while the child lives, before its output is read.
TChildEnd RunGuarded(const std::function<void()>& body,
                     const std::function<void(pid_t, int)>& before = {}) {
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit noCore{0, 0}; // SIGQUIT would leave a core file behind
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::close(fds[0]);
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[1]);
    InstallInterruptGuard();
    try {
      body();
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  if (before)
    before(pid, fds[0]);
  TChildEnd end;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      break;
    end.Written.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  ::waitpid(pid, &end.Status, 0);
  return end;
}

bool DiedBy(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
bool ExitedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

TEST(PosixTerminal, AnEndingSignalWritesTheLeaveShownAndEndsTheProgramBySameSignal) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal);
    const TChildEnd end = RunGuarded([signal] {
      TMarkingSource source;
      Write("text", source);
      ::raise(signal);
    });
    EXPECT_EQ(end.Written, "text<4>");
    EXPECT_TRUE(DiedBy(end.Status, signal)) << "status " << end.Status;
  }
}

TEST(PosixTerminal, AMendOfNothingWritesNothing) {
  const TChildEnd end = RunGuarded([] {
    TEmptySource source;
    Write("plain", source);
    ::raise(SIGCONT);
    Write("", source);
    ::raise(SIGINT);
  });
  EXPECT_EQ(end.Written, "plain");
  EXPECT_TRUE(DiedBy(end.Status, SIGINT));
}

TEST(PosixTerminal, ASignalDuringAWriteIsActedOnOnceItIsOverWithItsMend) {
  const TChildEnd end = RunGuarded([] {
    TMarkingSource source;
    source.RaiseWhileWriting = SIGTERM;
    Write("whole", source);
    Write("never", source);
  });
  EXPECT_EQ(end.Written, "whole<5>");
  EXPECT_TRUE(DiedBy(end.Status, SIGTERM));
}

TEST(PosixTerminal, AfterAContinueTheResumeGoesOutInFrontOfTheNextBytes) {
  const TChildEnd end = RunGuarded([] {
    TMarkingSource source;
    Write("ab", source);
    ::raise(SIGCONT);
    Write("c", source);
    Write("d", source);
    ::raise(SIGCONT);
    Write("", source); // an empty write is where a flush with nothing left lets it out
  });
  EXPECT_EQ(end.Written, "ab[2]cd[1]");
  EXPECT_TRUE(ExitedWell(end.Status));
}

// A process group with no shell to continue it (here the child leads a session of its own) is
// never stopped: the kernel discards the stop. What the first stop left needs no second leave,
// neither from a second stop nor from an end, until the resume has undone it.
TEST(PosixTerminal, AStopAfterAStopLeavesNothingMoreUntilTheNextWrite) {
  const TChildEnd twoStops = RunGuarded([] {
    ::setsid();
    TMarkingSource source;
    Write("ab", source);
    ::raise(SIGTSTP);
    ::raise(SIGTSTP);
    Write("c", source);
    ::raise(SIGTSTP);
  });
  EXPECT_EQ(twoStops.Written, "ab<2>[2]c<1>");
  EXPECT_TRUE(ExitedWell(twoStops.Status)) << "status " << twoStops.Status;

  const TChildEnd stopThenEnd = RunGuarded([] {
    ::setsid();
    TMarkingSource source;
    Write("ab", source);
    ::raise(SIGTSTP);
    ::raise(SIGTERM);
  });
  EXPECT_EQ(stopThenEnd.Written, "ab<2>");
  EXPECT_TRUE(DiedBy(stopThenEnd.Status, SIGTERM)) << "status " << stopThenEnd.Status;
}

TEST(PosixTerminal, ASignalIgnoredAtStartUpStaysIgnored) {
  ::signal(SIGHUP, SIG_IGN); // inherited by the child, as from nohup
  const TChildEnd end = RunGuarded([] {
    TMarkingSource source;
    Write("a", source);
    ::raise(SIGHUP);
    Write("still here", source);
  });
  ::signal(SIGHUP, SIG_DFL);
  EXPECT_EQ(end.Written, "astill here");
  EXPECT_TRUE(ExitedWell(end.Status));
}

/// The state letter of a process in /proc: 'S' while it waits in the kernel.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = all.rfind(')');
  return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
}

/// Fills the pipe on standard output without waiting, so that the next write waits.
std::size_t FillStandardOutput() {
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, 'f');
  std::size_t filled = 0;
  for (ssize_t n; (n = ::write(STDOUT_FILENO, block.data(), block.size())) > 0;)
    filled += static_cast<std::size_t>(n);
  ::fcntl(STDOUT_FILENO, F_SETFL, flags);
  return filled;
}

TEST(PosixTerminal, ATerminalThatTakesNothingDoesNotHoldASignalUp) {
  const TChildEnd end = RunGuarded(
      [] {
        FillStandardOutput();
        TMarkingSource source;
        Write(std::string(100000, 'x'), source); // waits: nothing more fits
      },
      [](pid_t pid, int readEnd) {
        // Once the pipe is full and the child waits in the kernel, it waits in its write.
        int queued = 0;
        while (::ioctl(readEnd, FIONREAD, &queued) != 0 || queued < 4096 ||
               ProcessState(pid) != 'S')
          ::poll(nullptr, 0, 1);
        ::kill(pid, SIGTERM);
        int status = 0;
        // Returns only once the child has ended, while nobody has read the pipe yet.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(DiedBy(status, SIGTERM)) << "status " << status;
      });
  // The leave for the point the write had reached came once the pipe had room, from the child
  // the program left it to.
  const std::size_t filler = end.Written.find_first_not_of('f');
  ASSERT_NE(filler, std::string::npos) << "no leave arrived";
  const std::string after = end.Written.substr(filler);
  const std::size_t written = after.find('<');
  ASSERT_NE(written, std::string::npos) << after.substr(0, 40);
  EXPECT_EQ(after.substr(written), "<" + std::to_string(written) + ">");
  EXPECT_EQ(after.substr(0, written), std::string(written, 'x'));
}

TEST(PosixTerminal, ANonBlockingTerminalLosesNothing) {
  constexpr std::size_t Size = std::size_t{4} << 20;
  const TChildEnd end = RunGuarded([] {
    // As another program sharing the terminal may leave it.
    ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    TEmptySource source;
    const std::string chunk(4096, 'n');
    for (std::size_t sent = 0; sent < Size; sent += chunk.size())
      Write(chunk, source);
  });
  EXPECT_EQ(end.Written.size(), Size);
  EXPECT_EQ(end.Written.find_first_not_of('n'), std::string::npos);
  EXPECT_TRUE(ExitedWell(end.Status));
}

/// Waits until the child waits in the kernel, and standard output holds at least `queued`
/// bytes unread.
void AwaitWaiting(pid_t pid, int readEnd, int queued) {
  int held = 0;
  while (::ioctl(readEnd, FIONREAD, &held) != 0 || held < queued || ProcessState(pid) != 'S')
    ::poll(nullptr, 0, 1);
}

// A stop is not urgent: a terminal that takes nothing for a while (full, and busy drawing) gets
// the leave before the program stops, where a quick end would give up on it. Here the stop does
// not happen (the child leads a session of its own), so the resume follows.
TEST(PosixTerminal, AStopWaitsForATerminalThatTakesNothingForAWhile) {
  constexpr std::size_t size = 100000;
  const TChildEnd end = RunGuarded(
      [] {
        ::setsid();
        FillStandardOutput();
        TMarkingSource source;
        Write(std::string(size, 'x'), source);
      },
      [](pid_t pid, int readEnd) {
        AwaitWaiting(pid, readEnd, 4096); // in its write: nothing more fits
        ::kill(pid, SIGTSTP);
        ::poll(nullptr, 0, 150); // the terminal is busy: it takes nothing for a while
      });
  EXPECT_TRUE(ExitedWell(end.Status)) << "status " << end.Status;
  const std::string after = end.Written.substr(end.Written.find_first_not_of('f'));
  const std::size_t written = after.find('<');
  ASSERT_NE(written, std::string::npos) << "no leave: " << after.substr(0, 40);
  const std::string mark = std::to_string(written);
  EXPECT_EQ(after, std::string(written, 'x') + "<" + mark + ">[" + mark + "]" +
                       std::string(size - written, 'x'));
}

/// Standard input becomes a pipe that stays open and empty; reads it until its source reports
/// the end, which only a signal can bring.
void WaitForInputThatNeverComes() {
  int input[2];
  if (::pipe(input) != 0)
    ::_exit(4);
  ::dup2(input[0], STDIN_FILENO);
  char buffer[64];
  while (PlatformStdInSource().ReadSome(buffer, sizeof buffer) > 0) {
  }
  if (!Orx::InputCutShort())
    ::_exit(5);
}

// While the program waits for input, a signal that ends it ends the input instead: the program
// goes on to write what it kept back, then ends by the signal.
TEST(PosixTerminal, AnEndingSignalWhileWaitingForInputEndsTheInputFirst) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal);
    const TChildEnd end = RunGuarded(
        [] {
          WaitForInputThatNeverComes();
          TMarkingSource source;
          Write("kept", source);
          Orx::EndAsRequested();
        },
        [signal](pid_t pid, int readEnd) {
          AwaitWaiting(pid, readEnd, 0);
          ::kill(pid, signal);
        });
    EXPECT_EQ(end.Written, "kept");
    EXPECT_TRUE(DiedBy(end.Status, signal)) << "status " << end.Status;
  }
}

// The writes after an end requested must not hang the program: a terminal that takes nothing
// gets the quick end once the wait's bound has passed, the leave by a child, as when the signal
// comes during a write.
TEST(PosixTerminal, TheWritesOfARequestedEndDoNotWaitForATerminalThatTakesNothing) {
  const TChildEnd end = RunGuarded(
      [] {
        WaitForInputThatNeverComes();
        FillStandardOutput();
        TMarkingSource source;
        Write(std::string(100000, 'x'), source);
      },
      [](pid_t pid, int readEnd) {
        AwaitWaiting(pid, readEnd, 0);
        ::kill(pid, SIGINT);
        int status = 0;
        // Returns only once the child has ended, while nobody has read the pipe yet.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(DiedBy(status, SIGINT)) << "status " << status;
      });
  EXPECT_EQ(end.Written.substr(end.Written.find_first_not_of('f')), "<0>");
}

// A hangup whose terminal has gone: the writes of the end fail, and the program ends by the
// signal all the same, with no error of its own.
TEST(PosixTerminal, ARequestedEndWhoseTerminalHasGoneEndsBySignal) {
  const TChildEnd end = RunGuarded(
      [] {
        ::signal(SIGPIPE, SIG_IGN); // as the program has it: a failed write is an error
        WaitForInputThatNeverComes();
        TMarkingSource source;
        Write("kept", source);
        Orx::EndAsRequested();
      },
      [](pid_t pid, int readEnd) {
        AwaitWaiting(pid, readEnd, 0);
        // The terminal goes: nothing holds the pipe's reading end any more, and the test reads
        // an empty pipe at its end in its place.
        int gone[2];
        ASSERT_EQ(::pipe(gone), 0);
        ::close(gone[1]);
        ::dup2(gone[0], readEnd);
        ::close(gone[0]);
        ::kill(pid, SIGHUP);
      });
  EXPECT_TRUE(DiedBy(end.Status, SIGHUP)) << "status " << end.Status;
}

} // namespace
} // namespace Orx::Terminal
