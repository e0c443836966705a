// POSIX only: what the signal handlers write and how the program ends, each case in a child
// process whose "terminal" is a pipe that the test reads.

#include "console/interrupt_guard_posix.h"

#include <cerrno>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Orx::Console {
namespace {

// Shows up in the expected bytes as 93;41: 14 is a bright foreground and 4 a dark background.
constexpr TTerminalColors YellowOnDarkRed{14, 4};

// Status is the raw value from waitpid, so it has to be read with the WIFEXITED and WIFSIGNALED
// families of macros.
struct TChildEnd {
  std::string Written;
  int Status = 0;
};

// Runs body in a child with the guard installed on a pipe; the child exits with 0 if body
// returns.
TChildEnd RunGuarded(const std::function<void(int fd)>& body) {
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
    InstallInterruptGuard(fds[1]);
    body(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  TChildEnd end;
  char buffer[256];
  // read returns 0 once no write end is open any more, which is why the parent closes its own copy
  // first; otherwise this loop would wait forever. Reading comes before waitpid so that a child
  // with much to write is not stuck on a full pipe.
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

// Runs in the child, where a failed expectation would not reach the test. Exit code 3 shows a
// short write to the parent, as it passes neither for a clean exit nor for death by a signal.
void WriteText(int fd, const std::string& text) {
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    ::_exit(3);
}

bool DiedBy(int status, int signal) {
  return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

TEST(InterruptGuard, AnEndingSignalResetsTheColoursAndEndsTheProgramBySameSignal) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal);
    // The write scope is closed before the text goes out, so the signal finds no write in progress
    // and the handler can act at once. The guard itself writes nothing: the output begins with
    // "text".
    const TChildEnd end = RunGuarded([signal](int fd) {
      { const TGuardedTerminalWrite write(YellowOnDarkRed, true); }
      WriteText(fd, "text");
      ::raise(signal);
    });
    EXPECT_EQ(end.Written, "text\x1b[0m");
    EXPECT_TRUE(DiedBy(end.Status, signal)) << "status " << end.Status;
  }
}

TEST(InterruptGuard, BeforeAnyColourNothingIsWritten) {
  // Default colours with false as the second argument: nothing was coloured, so the handler has
  // nothing to reset.
  const TChildEnd end = RunGuarded([](int fd) {
    { const TGuardedTerminalWrite write(TTerminalColors{}, false); }
    WriteText(fd, "plain");
    ::raise(SIGINT);
  });
  EXPECT_EQ(end.Written, "plain");
  EXPECT_TRUE(DiedBy(end.Status, SIGINT));
}

TEST(InterruptGuard, ASignalDuringAWriteWaitsUntilTheWriteIsOver) {
  const TChildEnd end = RunGuarded([](int fd) {
    // This guard lives to the end of the body, so the signal arrives inside its scope. The text
    // still comes out whole, and the reset follows when the scope closes.
    const TGuardedTerminalWrite write(YellowOnDarkRed, true);
    ::raise(SIGTERM);
    WriteText(fd, "whole\x1b[93;41m");
  });
  EXPECT_EQ(end.Written, "whole\x1b[93;41m\x1b[0m");
  EXPECT_TRUE(DiedBy(end.Status, SIGTERM));
}

TEST(InterruptGuard, ContinuingPutsTheColoursShownBack) {
  const TChildEnd end = RunGuarded([](int fd) {
    { const TGuardedTerminalWrite write(YellowOnDarkRed, true); }
    ::raise(SIGCONT);
    WriteText(fd, "|");
    { const TGuardedTerminalWrite write(TTerminalColors{}, true); }
    ::raise(SIGCONT);
  });
  // The first continue writes a reset and then the colours, 93;41. By the second one the colours
  // are the defaults, and the reset alone restores them.
  EXPECT_EQ(end.Written, "\x1b[0m\x1b[93;41m|\x1b[0m");
  EXPECT_TRUE(WIFEXITED(end.Status) && WEXITSTATUS(end.Status) == 0);
}

TEST(InterruptGuard, ASignalIgnoredAtStartUpStaysIgnored) {
  ::signal(SIGHUP, SIG_IGN); // inherited by the child, as from nohup
  // The installer must leave an ignored signal ignored, so the raise has no effect and the child
  // goes on to exit with 0.
  const TChildEnd end = RunGuarded([](int fd) {
    { const TGuardedTerminalWrite write(YellowOnDarkRed, true); }
    ::raise(SIGHUP);
    WriteText(fd, "still here");
  });
  ::signal(SIGHUP, SIG_DFL);
  EXPECT_EQ(end.Written, "still here");
  EXPECT_TRUE(WIFEXITED(end.Status) && WEXITSTATUS(end.Status) == 0);
}

} // namespace
} // namespace Orx::Console
