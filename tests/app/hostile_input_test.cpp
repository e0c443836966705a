// End-to-end tests with hostile input: the built gmk in the middle of a pipeline must never crash,
// hang, drop or alter a byte of the text, whatever arrives on its standard input or its command
// line, and must end with exit code 1 when its standard output cannot take the text.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/gmk_run.h"
#include "tests/fakes/child_command.h"
#include "tests/fakes/process_runner.h"

namespace {

using Orx::Testing::DefaultRule;
using Orx::Testing::ErrorColors;
using Orx::Testing::Gmk;
using Orx::Testing::Reset;
using Orx::Testing::RunProgram;
using Orx::Testing::SetNonBlocking;
using Orx::Testing::TChildCommand;
using Orx::Testing::TRunOptions;
using Orx::Testing::TRunResult;
using Orx::Testing::TStdinKind;
using Orx::Testing::TStdoutKind;

const std::string NoInput = ErrorColors + "No input text was provided!" + Reset + "\r\n";

// The sanitizers make the program many times slower; the heavy cases shrink there so that the
// suite stays quick, and keep their full size in the release build.
#ifdef GMK_SANITIZED_BUILD
constexpr std::size_t HugeLineBytes = std::size_t{16} << 20;
#else
constexpr std::size_t HugeLineBytes = std::size_t{64} << 20;
#endif


std::string Highlighted(const std::string& text) {
  return DefaultRule + text + Reset;
}

// Compares long outputs by their first difference, so that a failure does not print megabytes.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  const auto mismatch =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  if (mismatch.first == actual.end() && mismatch.second == expected.end())
    return ::testing::AssertionSuccess();
  const auto at = static_cast<std::size_t>(mismatch.first - actual.begin());
  const std::size_t from = at < 40 ? 0 : at - 40;
  return ::testing::AssertionFailure()
         << "sizes " << actual.size() << " and " << expected.size() << ", first difference at "
         << at << ":\n  actual   " << ::testing::PrintToString(actual.substr(from, 80))
         << "\n  expected " << ::testing::PrintToString(expected.substr(from, 80));
}

// ---------------------------------------------------------------------------------------------
// Bytes that are not plain text

TEST(GmkHostileBytes, PassThroughUnchanged) {
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    std::string Input;
    std::string Expected;
  };
  const std::string esc = "\x1b[31mred\x1b[0m and \x1b]0;title\x07 \x1b";
  const Case cases[] = {
      {"NUL bytes",
       {"-t", "b"},
       std::string("a\0b\0\n\0", 6),
       std::string("a\0", 2) + Highlighted("b") + std::string("\0\r\n\0\r\n", 6)},
      {"invalid UTF-8",
       {"-t", "\xfe\xc3"},
       "\xff\xfe\xc3(\xed\xa0\x80 \xf4\x90\x80\x80 \xc0\xaf \xc3\n",
       "\xff" + Highlighted("\xfe\xc3") + "(\xed\xa0\x80 \xf4\x90\x80\x80 \xc0\xaf \xc3\r\n"},
      {"invalid UTF-8 searched ignoring case",
       {"-t", "\xe9t\xe9"},
       "\xc9T\xc9 \xe9T\xe9 \xe9t\xe9\n",
       "\xc9T\xc9 " + Highlighted("\xe9T\xe9") + " " + Highlighted("\xe9t\xe9") + "\r\n"},
      // The text's control sequences reach the terminal as they came: after a highlight the
      // text's own pen is put back, nothing matches inside a sequence, and the ESC the text
      // leaves open at its end (the line end does not end it) is cancelled.
      {"ESC bytes and colour sequences",
       {"-t", "red"},
       esc + "\n",
       "\x1b[31m" + DefaultRule + "red\x1b[31;49m\x1b[0m and \x1b]0;title\x07 \x1b\r\n\x18"},
      {"a colour sequence searched for",
       {"-t", "\x1b[0m"},
       esc + "\n",
       esc + "\r\n\x18"},
      {"ESC bytes in a free text value",
       {"\x1b[1mbold\x1b[0m", "-t", "bold"},
       "",
       "\x1b[1m" + DefaultRule + "bold\x1b[39;49m\x1b[0m"},
  };
  for (const Case& c : cases) {
    const TRunResult r = Gmk(c.Args, c.Input);
    EXPECT_EQ(r.ExitCode, 0) << c.Name;
    EXPECT_EQ(r.Output, c.Expected) << c.Name;
  }
  // Into a pipe the free text values go as they are, without colours.
  const std::string value = "\x1b[1mbold\x1b[0m \xff\xfe\xc3( \x01\x7f\x1a\r";
  const TRunResult r =
      Gmk({value, "-t", "bold", "-t", "\xff"}, "", TStdinKind::Pipe, TStdoutKind::Pipe);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output, value);
}

TEST(GmkHostileBytes, EveryLineEndBecomesCrLf) {
  struct Case {
    const char* Name;
    std::string Input;
    std::string Expected;
  };
  const Case cases[] = {
      {"CR only", "one\rtwo\r\rthree", "one\r\ntwo\r\n\r\nthree\r\n"},
      {"mixed", "a\r\nb\n\rc\r", "a\r\nb\r\n\r\nc\r\n"},
      {"a lone line end", "\n", "\r\n"},
      {"only line ends", "\r\r\n\n\r", "\r\n\r\n\r\n\r\n"},
  };
  for (const Case& c : cases) {
    const TRunResult r = Gmk({"-t", "zzz"}, c.Input);
    EXPECT_EQ(r.ExitCode, 0) << c.Name;
    EXPECT_EQ(r.Output, c.Expected) << c.Name;
  }
}

TEST(GmkHostileBytes, ARuleWithALineBreakSpansLines) {
  // The piped lines end in CR LF in the text, so a rule holding CR LF matches across them. The
  // line end itself goes out in the text's colours, which a row scrolled in is filled with.
  const TRunResult r = Gmk({"-t", "b\r\nc"}, "ab\ncd\rb\r\nc\n");
  EXPECT_EQ(r.ExitCode, 0);
  const std::string spanning = Highlighted("b") + "\r\n" + Highlighted("c");
  EXPECT_EQ(r.Output, "a" + spanning + "d\r\n" + spanning + "\r\n");
}

// ---------------------------------------------------------------------------------------------
// Sizes

TEST(GmkHostileSizes, AHugeLineWithoutALineEnd) {
  // Matches at the very start, across the pipe's and the streams' block edges, and at the end.
  std::string input;
  input.reserve(HugeLineBytes);
  for (std::size_t i = 0; input.size() + 64 < HugeLineBytes; ++i)
    input += i % 4099 == 0 ? "NEEDLE" : "abcdefghijklmnopqrstuvwxyz0123456789 ";
  input.append(HugeLineBytes - 6 - input.size(), '-');
  input += "needle";
  std::string expected;
  expected.reserve(input.size() + input.size() / 8);
  for (std::size_t at = 0;;) {
    const std::size_t found = input.find("NEEDLE", at);
    if (found == std::string::npos) {
      const std::size_t last = input.size() - 6;
      expected.append(input, at, last - at);
      expected += Highlighted("needle") + "\r\n";
      break;
    }
    expected.append(input, at, found - at);
    expected += Highlighted("NEEDLE");
    at = found + 6;
  }
  const TRunResult r = Gmk({"-t", "needle"}, input);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(SameBytes(r.Output, expected));

  // The line is streamed like any text: it takes no more memory than a short one, so that a line
  // longer than the memory gmk may have is no failure either. The sanitizers and an emulator
  // need far more address space of their own.
#ifndef GMK_SANITIZED_BUILD
  if (Orx::Testing::TargetEmulator().empty()) {
    Orx::Testing::TRunOptions options;
    options.Program = GMK_EXE_PATH;
    options.Args = {"-t", "needle"};
    options.Input = input;
    options.AddressSpaceLimit = HugeLineBytes * 3 / 4;
    const TRunResult limited = Orx::Testing::RunProgram(options);
    EXPECT_EQ(limited.ExitCode, 0) << limited.Output.substr(0, 200);
    EXPECT_TRUE(SameBytes(limited.Output, expected)) << "with less address space than the line";
  }
#endif
}

TEST(GmkHostileSizes, TenThousandTextOptions) {
  std::vector<std::string> args = {"k0042; k9999; x k10000;"};
  for (int i = 0; i < 10000; ++i) {
    std::string value = std::to_string(i);
    value.insert(0, 4 - value.size(), '0');
    args.push_back("-t");
    args.push_back("k" + value + ";");
  }
  const TRunResult r = Gmk(args, "", TStdinKind::Terminal);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output, Highlighted("k0042;") + " " + Highlighted("k9999;") + " x k10000;");
}

TEST(GmkHostileSizes, AHundredKibibyteTextValue) {
  std::string value;
  for (std::size_t i = 0; value.size() < 100 * 1024; ++i)
    value += static_cast<char>('a' + (i * 7 + i / 26) % 26);
  std::string upper = value;
  for (char& ch : upper)
    ch = static_cast<char>(ch - 'a' + 'A');
  // Case is ignored by default, so the upper-case copy in the text matches too.
  const TRunResult r = Gmk({"-t", value}, "x" + upper + "y\n" + value.substr(1) + "\n");
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(SameBytes(r.Output, "x" + Highlighted(upper) + "y\r\n" + value.substr(1) + "\r\n"));
}

TEST(GmkHostileSizes, EmptyInput) {
  // Nothing piped in and nothing on the command line: no text.
  TRunResult r = Gmk({"-t", "x"}, "");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Output, NoInput);
  // An empty pipe adds nothing to the free text values.
  r = Gmk({"-t", "x", "a x"}, "");
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output, "a " + Highlighted("x"));
  // Empty arguments are no text either.
  r = Gmk({"", "-t", "x", "\"\""}, "", TStdinKind::Terminal);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Output, NoInput);
}

// ---------------------------------------------------------------------------------------------
// Standard streams that are closed, full or hung up

TEST(GmkHostileStreams, StandardInputClosed) {
  // A closed standard input is no input, not a failure.
  TRunResult r = Gmk({"-t", "x", "ab x"}, "", TStdinKind::Closed);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output, "ab " + Highlighted("x"));
  r = Gmk({"-l"}, "", TStdinKind::Closed);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Output, NoInput);
  r = Gmk({"-t", "x", "ab x"}, "", TStdinKind::Closed, TStdoutKind::Pipe);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output, "ab x");
}

TEST(GmkHostileStreams, AnOutputThatTakesNothingEndsWithExitCodeOne) {
  // Whatever the run has to write, a standard output that takes nothing is a failure, also for
  // the help and the messages, which would otherwise end with 0 or 2; the report of it goes to
  // standard error, unless the reader of a pipe has gone.
  const auto run = [](std::vector<std::string> args, TStdinKind stdinKind, TStdoutKind kind) {
    TRunOptions options;
    options.Program = GMK_EXE_PATH;
    options.Args = std::move(args);
    options.Stdin = stdinKind;
    options.Stdout = kind;
    return RunProgram(options);
  };
  const std::string report = "EInOutError: Write to standard output failed\r\n";
  const std::vector<std::vector<std::string>> runs = {
      {"some text", "-t", "x"}, {"-h"}, {"-V"}, {"--license"}, {"-x"}, {"-l"}, {"-s", "2", "a"},
  };
  for (const TStdoutKind kind :
       {TStdoutKind::Closed, TStdoutKind::DevFull, TStdoutKind::ClosedPipe}) {
    for (const std::vector<std::string>& args : runs) {
      const TRunResult r = run(args, TStdinKind::Terminal, kind);
      const std::string what =
          std::to_string(static_cast<int>(kind)) + " " + ::testing::PrintToString(args);
      EXPECT_EQ(r.ExitCode, 1) << what;
      EXPECT_EQ(r.Errors.substr(0, report.size()), kind == TStdoutKind::ClosedPipe ? "" : report)
          << what;
    }
  }
  // With both streams closed as well.
  const TRunResult r = run({"some text"}, TStdinKind::Closed, TStdoutKind::Closed);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Errors.substr(0, report.size()), report);
}

// A run of gmk whose standard output is a pseudo-terminal that the test hangs up while gmk is
// still writing: the test feeds gmk a large input, takes the first block of output, closes the
// terminal's master side and goes on feeding the rest, so that gmk has more to write whether it
// writes as it reads or reads everything first. Nothing here blocks: gmk may stop reading while
// its output waits for the terminal.
class THungUpTerminal {
public:
  /// controlling: the terminal is the controlling terminal of gmk's session, so hanging it up
  /// also sends SIGHUP; otherwise gmk runs in a session of its own and only its writes fail.
  explicit THungUpTerminal(bool controlling) {
    std::signal(SIGPIPE, SIG_IGN);
    int input[2];
    if (::pipe(input) != 0)
      throw std::runtime_error("pipe failed");
    if (controlling) {
      Child = ::forkpty(&Master, nullptr, nullptr, nullptr);
    } else {
      Master = ::posix_openpt(O_RDWR | O_NOCTTY);
      if (Master < 0 || ::grantpt(Master) != 0 || ::unlockpt(Master) != 0)
        throw std::runtime_error("no pseudo-terminal");
      Child = ::fork();
    }
    if (Child < 0)
      throw std::runtime_error("fork failed");
    if (Child == 0)
      StartGmk(controlling, input);
    ::close(input[0]);
    Input = input[1];
    SetNonBlocking(Input);
    // Lines without a match, so that even the sanitizer build writes them at once.
    while (Text.size() < (8u << 20))
      Text += std::string(99, 'y') + "\n";
  }

  /// Feeds input and reads at least bytes of output, then closes the master side.
  std::size_t ReadThenHangUp(std::size_t bytes) {
    std::size_t got = 0;
    char buffer[4096];
    while (got < bytes) {
      pollfd fds[2] = {{Master, POLLIN, 0}, {Input, POLLOUT, 0}};
      if (::poll(fds, Input >= 0 ? 2 : 1, 30000) <= 0)
        break;
      if (Input >= 0 && fds[1].revents != 0)
        FeedInput();
      if (fds[0].revents == 0)
        continue;
      const ssize_t n = ::read(Master, buffer, sizeof buffer);
      if (n <= 0)
        break;
      got += static_cast<std::size_t>(n);
    }
    ::close(Master);
    Master = -1;
    return got;
  }

  /// Goes on feeding input until gmk ends; the exit code (128 + signal number when killed), or
  /// -1 when gmk has not ended in time, in which case it is killed.
  int WaitForExit(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      const pid_t done = ::waitpid(Child, &status, WNOHANG);
      if (done == Child) {
        Child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      pollfd fd{Input, POLLOUT, 0};
      if (Input >= 0 && ::poll(&fd, 1, 10) > 0)
        FeedInput();
      else if (Input < 0)
        ::usleep(10000);
    }
    return -1;
  }

  ~THungUpTerminal() {
    if (Input >= 0)
      ::close(Input);
    if (Master >= 0)
      ::close(Master);
    if (Child > 0) {
      ::kill(Child, SIGKILL);
      ::waitpid(Child, nullptr, 0);
    }
  }

private:
  // Writes what the pipe takes; at the end of the text, or once gmk has gone, closes it.
  void FeedInput() {
    const ssize_t n = ::write(Input, Text.data() + Fed, Text.size() - Fed);
    if (n > 0)
      Fed += static_cast<std::size_t>(n);
    if ((n < 0 && errno != EAGAIN) || Fed == Text.size()) {
      ::close(Input);
      Input = -1;
    }
  }

  [[noreturn]] void StartGmk(bool controlling, const int input[2]) {
    int out = STDOUT_FILENO;
    if (!controlling) {
      // A new session without a controlling terminal; O_NOCTTY keeps the terminal from
      // becoming one.
      ::setsid();
      out = ::open(::ptsname(Master), O_RDWR | O_NOCTTY);
      ::close(Master);
    }
    termios raw{};
    ::tcgetattr(out, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(out, TCSANOW, &raw);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(input[0], STDIN_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    for (const int fd : {input[0], input[1], out, null})
      if (fd > STDERR_FILENO)
        ::close(fd);
    ::execv(Command.Path(), Command.Argv());
    _exit(127);
  }

  const TChildCommand Command{GMK_EXE_PATH, {"-t", "x"}};
  int Master = -1;
  int Input = -1;
  pid_t Child = -1;
  std::string Text;
  std::size_t Fed = 0;
};

TEST(GmkHostileStreams, ATerminalHungUpWhileWritingEndsTheRun) {
  {
    // Only the writes fail: gmk reports the failure with exit code 1.
    THungUpTerminal terminal(false);
    EXPECT_GE(terminal.ReadThenHangUp(64 * 1024), std::size_t{64 * 1024});
    EXPECT_EQ(terminal.WaitForExit(std::chrono::seconds(60)), 1);
  }
  {
    // The hang-up of the controlling terminal sends SIGHUP, which ends gmk as it ends every
    // program on that terminal, unless its failed write ended it first.
    THungUpTerminal terminal(true);
    EXPECT_GE(terminal.ReadThenHangUp(64 * 1024), std::size_t{64 * 1024});
    const int exitCode = terminal.WaitForExit(std::chrono::seconds(60));
    EXPECT_TRUE(exitCode == 1 || exitCode == 128 + SIGHUP) << exitCode;
  }
}

} // namespace
