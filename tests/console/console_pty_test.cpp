// POSIX only: the console module on the platform backend, in a child process whose standard
// output is a real pseudo-terminal or a pipe; the parent compares every byte that arrives.

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "console/color_markup.h"
#include "console/console_state.h"
#include "support/std_out.h"

namespace Orx::Console {
namespace {

// Exit codes of the child; anything else means it died or failed.
constexpr int ChildStdInRedirected = 10;
constexpr int ChildStdInNotRedirected = 11;
constexpr int ChildFailed = 12;

// Highlighted text through each colour operation and through the markup writer.
void WriteHighlights() {
  Write("Lorem ");
  SetFgColor(14);
  SetBgColor(4);
  Write("ipsum");
  ResetColors();
  Write(" ");
  WriteColoredTextLine("<color=Black,LightGreen>dolor</color> sit amet...");
  SetFgColor(8);
  WriteColoredTextLine("gray <color=none,    Red>  </color> end");
  Flush();
}

const std::string TerminalBytes =
    "Lorem \x1b[93;41mipsum\x1b[0m \x1b[30;102mdolor\x1b[0m sit amet...\r\n"
    "\x1b[90mgray \x1b[101m  \x1b[0m end\r\n";
const std::string PlainBytes = "Lorem ipsum dolor sit amet...\r\ngray    end\r\n";

// The child's whole life: it must never return into the test runner, whatever happens.
[[noreturn]] void RunChild() {
  int code = ChildFailed;
  try {
    StartConsole(PlatformConsoleBackend(), PlatformStdOut());
    WriteHighlights();
    code = IsStdInRedirected() ? ChildStdInRedirected : ChildStdInNotRedirected;
  } catch (...) {
  }
  ::_exit(code);
}

// What the child gets as standard input.
enum class TStdIn { Inherited, Pipe, File };

// In the child: replaces standard input by an empty pipe or an empty regular file.
void RedirectStdIn(TStdIn stdIn) {
  int fd = -1;
  int pipeFds[2] = {-1, -1};
  if (stdIn == TStdIn::Pipe) {
    if (::pipe(pipeFds) != 0)
      ::_exit(ChildFailed);
    fd = pipeFds[0];
  } else if (stdIn == TStdIn::File) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr)
      ::_exit(ChildFailed);
    fd = ::fileno(file);
  } else {
    return;
  }
  if (::dup2(fd, STDIN_FILENO) < 0)
    ::_exit(ChildFailed);
}

std::string ReadToEnd(int fd) {
  std::string data;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      data.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    // 0 at the end of a pipe; EIO on a pty master once the child's side is closed.
    return data;
  }
}

int WaitForExitCode(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR)
      return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct TChildRun {
  std::string Output;
  int ExitCode = -1;
};

TChildRun RunOnTerminal(TStdIn stdIn) {
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) {
    ADD_FAILURE() << "forkpty failed, errno " << errno;
    return {};
  }
  if (pid == 0) {
    // Raw mode, so that the terminal hands every byte on unchanged (no LF to CR LF).
    termios mode{};
    if (::tcgetattr(STDOUT_FILENO, &mode) != 0)
      ::_exit(ChildFailed);
    ::cfmakeraw(&mode);
    if (::tcsetattr(STDOUT_FILENO, TCSANOW, &mode) != 0)
      ::_exit(ChildFailed);
    RedirectStdIn(stdIn);
    RunChild();
  }
  TChildRun run;
  run.Output = ReadToEnd(master);
  ::close(master);
  run.ExitCode = WaitForExitCode(pid);
  return run;
}

TChildRun RunOnPipe() {
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "pipe failed, errno " << errno;
    return {};
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed, errno " << errno;
    return {};
  }
  if (pid == 0) {
    if (::dup2(fds[1], STDOUT_FILENO) < 0)
      ::_exit(ChildFailed);
    ::close(fds[0]);
    ::close(fds[1]);
    RedirectStdIn(TStdIn::Pipe);
    RunChild();
  }
  ::close(fds[1]);
  TChildRun run;
  run.Output = ReadToEnd(fds[0]);
  ::close(fds[0]);
  run.ExitCode = WaitForExitCode(pid);
  return run;
}

TEST(ConsoleOnTerminal, ColoursArriveAsSgrSequencesInOrderWithTheText) {
  const TChildRun run = RunOnTerminal(TStdIn::Inherited);
  EXPECT_EQ(run.Output, TerminalBytes);
  EXPECT_EQ(run.ExitCode, ChildStdInNotRedirected) << "the terminal is standard input too";
}

TEST(ConsoleOnTerminal, InputFromAPipeOrAFileCountsAsRedirected) {
  for (const TStdIn stdIn : {TStdIn::Pipe, TStdIn::File}) {
    SCOPED_TRACE(stdIn == TStdIn::Pipe ? "pipe" : "file");
    const TChildRun run = RunOnTerminal(stdIn);
    EXPECT_EQ(run.Output, TerminalBytes);
    EXPECT_EQ(run.ExitCode, ChildStdInRedirected);
  }
}

TEST(ConsoleOnPipe, NoEscapeSequencesAndInputIsNotRedirected) {
  const TChildRun run = RunOnPipe();
  EXPECT_EQ(run.Output, PlainBytes);
  EXPECT_EQ(run.Output.find('\x1b'), std::string::npos);
  // Input is only read when output is a console, so a pipe on both sides is no redirection.
  EXPECT_EQ(run.ExitCode, ChildStdInNotRedirected);
}

} // namespace
} // namespace Orx::Console
