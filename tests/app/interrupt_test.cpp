// End to end: a signal that ends or stops gmk never leaves the terminal in a highlight's colours.
// gmk runs as a shell's job on a pseudo-terminal, with a big input that is mostly highlights, and
// gets each signal after the test has read a given number of output bytes: the "moment". The
// moments are counts of bytes, never times, so that every run checks the same promise however
// fast the machine is; where exactly gmk stands when the signal arrives may differ from run to
// run, and the checks hold wherever it stands. One test runs gmk as a program that leads its own
// session instead, where a stop does not happen.

#include "tests/fakes/child_command.h"
#include "tests/fakes/interactive_process.h"
#include "tests/fakes/process_runner.h"
#include "tests/fakes/temp_file.h"
#include "tests/fakes/terminal_job.h"
#include "tests/fakes/terminal_model.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Orx::Testing::Describe;
using Orx::Testing::FirstDifferentCell;
using Orx::Testing::Printable;
using Orx::Testing::TCell;
using Orx::Testing::TCellColors;
using Orx::Testing::TInteractiveProcess;
using Orx::Testing::TJobEnd;
using Orx::Testing::TSeenSequence;
using Orx::Testing::TTermColor;
using Orx::Testing::TTerminalJob;
using Orx::Testing::TTerminalModel;

const std::string Reset = "\x1b[0m";

// The sanitizers make gmk many times slower: a smaller input and fewer moments there. A stop
// reads the whole output, so it runs at fewer moments than the signals that end gmk.
#ifdef GMK_SANITIZED_BUILD
constexpr std::size_t InputBytes = std::size_t{512} << 10;
const std::vector<std::size_t> Moments = {0, 9, 4096, 4097, 65537, 200000};
const std::vector<std::size_t> StopMoments = {0, 4097, 200000};
#else
constexpr std::size_t InputBytes = std::size_t{2} << 20;
// The very start, a few bytes, both sides of gmk's 4 KiB writes, and deep into the output.
const std::vector<std::size_t> Moments = {0,     1,     9,     4095,   4096,   4097,  8191,
                                          12289, 30000, 65536, 100003, 250000, 700001};
const std::vector<std::size_t> StopMoments = {0, 9, 4095, 4097, 12289, 65536, 250000, 700001};
#endif

const int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::string SignalName(int signal) {
  switch (signal) {
  case SIGINT:
    return "SIGINT";
  case SIGTERM:
    return "SIGTERM";
  case SIGHUP:
    return "SIGHUP";
  case SIGQUIT:
    return "SIGQUIT";
  case SIGTSTP:
    return "SIGTSTP";
  default:
    return "signal " + std::to_string(signal);
  }
}

std::string DescribeEnd(const TJobEnd& end) {
  if (end.Signal != 0)
    return "killed by " + SignalName(end.Signal);
  return "exit code " + std::to_string(end.ExitCode);
}

struct TRuleSet {
  const char* Name;
  std::vector<std::string> Args;
  std::vector<std::string> Words; ///< what the input is mostly made of: words the rules match
};

const TRuleSet RuleSets[] = {
    {"one rule",
     {"-c", "yellow,darkred", "-t", "abc"},
     {"abc", "ABC", "aBc", "abcd", "zabc", "abcABCabc"}},
    {"log words and a rule",
     {"-l", "-c", "cyan", "-t", "job"},
     {"Error", "error", "FAILED", "Fail", "Warning", "Success", "not found", "cannot", "job",
      "Jobs"}},
    // The text's own colours, which a signal cuts into as well: after a stop the rest of a
    // coloured word must come back in its colour, and no sequence of the text may be cut.
    {"the log words in a text of its own colours",
     {"-l"},
     {"\x1b[33mword\x1b[0m", "Error", "\x1b[32mgreen", "Error", "text\x1b[0m", "end",
      "\x1b[1;36mFailed", "\x1b[38;5;208mWarning\x1b[0m", "\x1b[48;2;0;0;90m", "\x1b[0m"}},
};

// Lines of the words, a few other ones between; a quarter of the words touch the one before,
// so that a highlight also changes straight into another. Deterministic everywhere: the raw
// output of a fixed-seed engine, no distribution.
std::string ColoredInput(const std::vector<std::string>& words, std::size_t size) {
  static const char* const others[] = {"x", "data", "42", "-", "src/main.cpp:17"};
  std::mt19937 random(20240611);
  const auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
  std::string text;
  while (text.size() < size) {
    const std::size_t count = 4 + pick(24);
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0 && pick(4) != 0)
        text += ' ';
      text += pick(5) == 0 ? others[pick(5)] : words[pick(words.size())];
    }
    text += pick(8) == 0 ? "\r\n" : "\n";
  }
  return text;
}

/// A rule set with its input and what gmk writes for it when nothing interrupts it.
struct TCase {
  explicit TCase(const TRuleSet& rules)
      : Rules(rules), Text(ColoredInput(rules.Words, InputBytes)), Input(Text) {
    Orx::Testing::TRunOptions options;
    options.Program = GMK_EXE_PATH;
    options.Args = Rules.Args;
    options.Stdin = Orx::Testing::TStdinKind::File;
    options.InputPath = Input.Path();
    const Orx::Testing::TRunResult r = Orx::Testing::RunProgram(options);
    ExitCode = r.ExitCode;
    Errors = r.Errors;
    Output = r.Output;
    Screen.Feed(Output);
  }

  TRuleSet Rules;
  std::string Text;
  Orx::Testing::TTempFile Input;
  int ExitCode = -1;
  std::string Errors;
  std::string Output;
  TTerminalModel Screen;
};

// Made once for the whole suite: every run compares with them.
const std::vector<std::unique_ptr<TCase>>& Cases() {
  static const std::vector<std::unique_ptr<TCase>> cases = [] {
    std::vector<std::unique_ptr<TCase>> made;
    for (const TRuleSet& rules : RuleSets)
      made.push_back(std::make_unique<TCase>(rules));
    return made;
  }();
  return cases;
}

std::string Context(const TCase& c, int signal, std::size_t moment) {
  return SignalName(signal) + " after " + std::to_string(moment) + " bytes, " + c.Rules.Name;
}

// Where two byte strings part, with a little of each around it.
std::string FirstByteDifference(std::string_view actual, std::string_view expected) {
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
    ++at;
  const std::size_t from = at < 20 ? 0 : at - 20;
  return "first difference at byte " + std::to_string(at) + " of " + std::to_string(actual.size()) +
         ": got \"" + Printable(actual.substr(from, 40)) + "\", the uninterrupted run has \"" +
         Printable(expected.substr(from, 40)) + "\"";
}

std::string DescribeCell(const TTerminalModel& screen, std::size_t index) {
  if (index >= screen.CellCount())
    return "nothing (" + std::to_string(screen.CellCount()) + " cells)";
  const auto cell = screen.Cell(index);
  return "\"" + Printable(std::string_view(&cell.Byte, 1)) + "\" in " + Describe(cell.Colors);
}

// Adds one finding to a "; "-separated list of them.
void Note(std::string& problems, const std::string& problem) {
  problems += (problems.empty() ? "" : "; ") + problem;
}

/// What is wrong with the terminal's state for a program that has let go of it: anything but
/// the default colours outside every sequence, or anything odd so far beyond the sequences that
/// a signal cut and gmk then closed. Empty when all is well.
std::string TerminalLeftBadly(const TTerminalModel& screen, std::size_t closed = 0) {
  std::string problems;
  if (screen.InsideSequence())
    Note(problems, "the terminal stands inside a control sequence");
  if (screen.ColorsInForce() != TCellColors{})
    Note(problems, "the terminal shows " + Describe(screen.ColorsInForce()));
  if (screen.OddityCount() > closed)
    Note(problems, std::to_string(screen.OddityCount()) +
                       " odd things, the first: " + screen.Oddities().front());
  return problems;
}

/// How many sequences the bytes close with CAN or ST where gmk's own text had none: those that
/// a signal cut in the middle.
std::size_t ClosedByGmk(std::string_view bytes) {
  std::size_t closed = 0;
  for (std::size_t at = 0; (at = bytes.find('\x18', at)) != std::string_view::npos; ++at)
    ++closed;
  return closed;
}

/// What gmk must write to leave the terminal once it has taken bytes: CAN or ST to close a
/// sequence they leave open, then a reset where a colour is in force.
std::string LeaveAfter(std::string_view bytes) {
  TTerminalModel screen;
  screen.Feed(bytes);
  std::string leave = screen.InsideString() ? "\x1b\\" : screen.InsideSequence() ? "\x18" : "";
  screen.Feed(leave);
  if (screen.ColorsInForce() != TCellColors{})
    leave += Reset;
  return leave;
}

// A cross build runs gmk under qemu-user, which reports a guest that a core-dumping signal
// (SIGQUIT) ends with a line of its own on standard error, the terminal here, after all that gmk
// wrote and before it ends itself by the same signal. That line is the emulator's, not gmk's.
std::string WithoutEmulatorNotice(const std::string& output, int signal) {
  if (Orx::Testing::TargetEmulator().empty())
    return output;
  const std::string notice = "qemu: uncaught target signal " + std::to_string(signal) + " (";
  const std::size_t at = output.rfind(notice);
  if (at == std::string::npos || !std::string_view(output).ends_with(") - core dumped\n") ||
      output.find('\n', at) != output.size() - 1)
    return output;
  return output.substr(0, at);
}

// The bytes must be a beginning of the uninterrupted run, cut wherever the signal found the
// write the terminal was taking, and then exactly what leaves the terminal there.
::testing::AssertionResult EndedByTheSignal(const TCase& c, int signal, std::size_t moment,
                                            const TJobEnd& end, const std::string& output) {
  std::string problems;
  if (end.Signal != signal)
    Note(problems, DescribeEnd(end) + ", not killed by the signal");
  const std::string_view bytes = output;
  bool leftRightly = false;
  std::string_view longestBeginning;
  for (const std::string& leave : {Reset, "\x18" + Reset, "\x1b\\" + Reset, std::string("\x18"),
                                   std::string("\x1b\\"), std::string()}) {
    if (!bytes.ends_with(leave))
      continue;
    const std::string_view before = bytes.substr(0, bytes.size() - leave.size());
    if (!std::string_view(c.Output).starts_with(before))
      continue;
    longestBeginning = before.size() > longestBeginning.size() ? before : longestBeginning;
    leftRightly = leftRightly || LeaveAfter(before) == leave;
  }
  if (longestBeginning.empty() && !bytes.empty())
    Note(problems, "the bytes are no beginning of the uninterrupted run's, " +
                       FirstByteDifference(bytes, c.Output));
  else if (!leftRightly)
    Note(problems, "after the uninterrupted run's first " +
                       std::to_string(longestBeginning.size()) + " bytes comes \"" +
                       Printable(bytes.substr(longestBeginning.size())) + "\", not \"" +
                       Printable(LeaveAfter(longestBeginning)) + "\"");
  TTerminalModel screen;
  screen.Feed(bytes);
  const std::string left = TerminalLeftBadly(screen, ClosedByGmk(bytes));
  if (!left.empty())
    Note(problems, left);
  if (problems.empty())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << Context(c, signal, moment) << ", " << output.size() << " bytes in all: " << problems;
}

TEST(GmkInterrupt, TheUninterruptedRunIsMostlyColourSequences) {
  for (const auto& c : Cases()) {
    EXPECT_EQ(c->ExitCode, 0) << c->Rules.Name;
    EXPECT_EQ(c->Errors, "") << c->Rules.Name;
    EXPECT_EQ(TerminalLeftBadly(c->Screen), "") << c->Rules.Name;
    // Else most moments would find gmk between two highlights, and prove little.
    EXPECT_GT(c->Screen.SequenceBytes() * 2, c->Output.size()) << c->Rules.Name;
  }
}

TEST(GmkInterrupt, AnEndingSignalResetsTheColoursAndEndsGmkBySameSignal) {
  for (const auto& c : Cases()) {
    for (const int signal : EndingSignals) {
      for (const std::size_t moment : Moments) {
        TTerminalJob job(GMK_EXE_PATH, c->Rules.Args, c->Input.Path());
        ASSERT_TRUE(job.ReadUntilSize(moment))
            << Context(*c, signal, moment) << ": gmk ended first";
        job.Signal(signal);
        const TJobEnd end = job.Finish();
        EXPECT_TRUE(EndedByTheSignal(*c, signal, moment, end,
                                     WithoutEmulatorNotice(job.Output(), signal)));
      }
    }
  }
}

// gmk's input through a named pipe that the test fills a piece at a time, each once gmk has read
// the one before: gmk never has more output in hand than a pseudo-terminal holds unread, so the
// terminal takes what gmk writes for a stop at once, however late the test is to read. (A handler
// waits only a few milliseconds for a terminal that takes nothing, then stops all the same.)
class TMeteredInput {
public:
  /// Two pieces, what gmk may have in hand, make some 3 KiB of output at the most; a Linux
  /// pseudo-terminal holds over 11 KiB unread.
  static constexpr std::size_t PieceBytes = 256;

  explicit TMeteredInput(std::string text) : Text(std::move(text)) {
    std::signal(SIGPIPE, SIG_IGN);
    char dir[] = "/tmp/gmk-metered-input-XXXXXX";
    if (::mkdtemp(dir) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    Dir = dir;
    Path_ = Dir + "/input";
    if (::mkfifo(Path_.c_str(), 0600) != 0)
      throw std::runtime_error("mkfifo failed");
    // The open returns once gmk's side opens the pipe, after the job's shell has been forked:
    // only this process holds the writing end, so gmk sees the end of its input when it closes.
    Opener = std::thread([this] { Writer = ::open(Path_.c_str(), O_WRONLY | O_CLOEXEC); });
  }

  ~TMeteredInput() {
    if (Opener.joinable()) {
      // Nothing opened the pipe for reading: a reader of our own lets the opener return.
      const int reader = ::open(Path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      Opener.join();
      if (reader >= 0)
        ::close(reader);
    }
    if (Rest.joinable())
      Rest.join(); // gmk has been ended by now: a write left hanging fails
    if (Writer >= 0)
      ::close(Writer);
    ::unlink(Path_.c_str());
    ::rmdir(Dir.c_str());
  }

  TMeteredInput(const TMeteredInput&) = delete;
  TMeteredInput& operator=(const TMeteredInput&) = delete;

  const std::string& Path() const { return Path_; }

  /// Waits until gmk has read everything fed so far, then feeds the next piece; false once the
  /// whole text has been fed.
  bool FeedPiece() {
    Open();
    if (Fed == Text.size())
      return false;
    // The pipe holds one page: it has room only when gmk has read all of it.
    pollfd empty{Writer, POLLOUT, 0};
    int ready;
    while ((ready = ::poll(&empty, 1, 30000)) < 0 && errno == EINTR) {
    }
    if (ready <= 0)
      throw std::runtime_error("gmk read none of its input for 30 s");
    const ssize_t n = ::write(Writer, Text.data() + Fed, std::min(PieceBytes, Text.size() - Fed));
    if (n <= 0)
      throw std::runtime_error("gmk's input took nothing");
    Fed += static_cast<std::size_t>(n);
    return true;
  }

  /// Feeds the rest as fast as gmk reads it, from a thread of its own, then ends the input.
  void FeedRestAndEnd() {
    Open();
    Rest = std::thread([this] {
      while (Fed < Text.size()) {
        const ssize_t n = ::write(Writer, Text.data() + Fed, Text.size() - Fed);
        if (n < 0 && errno == EINTR)
          continue;
        if (n <= 0)
          break; // gmk has gone
        Fed += static_cast<std::size_t>(n);
      }
      ::close(Writer);
      Writer = -1;
    });
  }

private:
  void Open() {
    if (!Opener.joinable())
      return;
    Opener.join();
    if (Writer < 0)
      throw std::runtime_error("gmk's input did not open");
    if (::fcntl(Writer, F_SETPIPE_SZ, 4096) < 0)
      throw std::runtime_error("the input pipe cannot be made one page small");
  }

  std::string Text;
  std::size_t Fed = 0;
  std::string Dir, Path_;
  int Writer = -1;
  std::thread Opener, Rest;
};

TEST(GmkInterrupt, AStopLeavesTheDefaultColoursAndGmkGoesOnInTheSameColours) {
  for (const auto& c : Cases()) {
    for (const std::size_t moment : StopMoments) {
      const std::string context = Context(*c, SIGTSTP, moment);
      TMeteredInput input(c->Text);
      TTerminalJob job(GMK_EXE_PATH, c->Rules.Args, input.Path());
      // Every piece once the terminal has been read empty: it never holds more than gmk makes
      // of two pieces.
      job.DrainOutput();
      while (job.Output().size() < moment && input.FeedPiece())
        job.DrainOutput();
      ASSERT_GE(job.Output().size(), moment) << context << ": the whole input gave less";
      job.Signal(SIGTSTP);
      job.WaitUntilStopped();
      TTerminalModel screen;
      screen.Feed(job.Output());
      const std::size_t atStop = job.Output().size();
      EXPECT_EQ(TerminalLeftBadly(screen, ClosedByGmk(job.Output())), "")
          << context << ", stopped after " << atStop << " bytes";

      job.Continue();
      input.FeedRestAndEnd();
      const TJobEnd end = job.Finish();
      EXPECT_EQ(DescribeEnd(end), "exit code 0") << context;
      screen.Feed(std::string_view(job.Output()).substr(atStop));
      EXPECT_EQ(TerminalLeftBadly(screen, ClosedByGmk(job.Output())), "") << context << ", at the end";
      if (const auto cell = FirstDifferentCell(screen, c->Screen))
        ADD_FAILURE() << context << ", stopped after " << atStop << " bytes: cell " << *cell
                      << " is " << DescribeCell(screen, *cell) << ", in the uninterrupted run "
                      << DescribeCell(c->Screen, *cell);
    }
  }
}

/// The state letter of a process in /proc: 'S' while it waits in the kernel.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = all.rfind(')');
  return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
}

// A terminal that takes nothing more (a stalled link, a paused terminal, a full pty): gmk waits
// in a write when the signal comes, and nothing reads the terminal until gmk has ended or
// stopped. What did not fit goes out once the terminal is read again.
TEST(GmkInterrupt, ASignalTakesEffectWhileTheTerminalTakesNothing) {
  const TCase& c = *Cases().front();
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGTSTP}) {
    // qemu-user writes its notice of a core-dumping signal (see WithoutEmulatorNotice) to the
    // terminal, which takes nothing here, and waits for it for ever; a processor of the build's
    // own ends gmk by the signal as it ends it by the others.
    if (signal == SIGQUIT && !Orx::Testing::TargetEmulator().empty())
      continue;
    const std::string context = SignalName(signal) + " on a terminal that takes nothing";
    TTerminalJob job(GMK_EXE_PATH, c.Rules.Args, c.Input.Path());
    ASSERT_TRUE(job.ReadUntilSize(1)) << context << ": gmk ended first";
    // gmk reads a file, which never waits: once it waits, it waits for the terminal.
    while (job.Unread() == 0 || ProcessState(job.Pid()) != 'S')
      ::poll(nullptr, 0, 1);
    job.Signal(signal);
    if (signal == SIGTSTP) {
      job.WaitForStopUnread();
      job.Continue();
      const TJobEnd end = job.Finish();
      EXPECT_EQ(DescribeEnd(end), "exit code 0") << context;
      TTerminalModel screen;
      screen.Feed(job.Output());
      // The leave found no room before the stop; the ESC that the resume starts with closes a
      // sequence the signal cut, as a CAN would have.
      EXPECT_EQ(TerminalLeftBadly(screen, ClosedByGmk(job.Output()) + 1), "") << context;
      EXPECT_EQ(FirstDifferentCell(screen, c.Screen), std::nullopt) << context;
    } else {
      const TJobEnd end = job.WaitForEndUnread();
      job.Finish();
      EXPECT_TRUE(EndedByTheSignal(c, signal, 1, end, WithoutEmulatorNotice(job.Output(), signal)))
          << context;
    }
  }
}

// A program sharing the terminal has made it non-blocking: a full terminal then refuses a
// write for now, which is no error. Nothing may be lost.
TEST(GmkInterrupt, ANonBlockingTerminalLosesNothing) {
  for (const auto& c : Cases()) {
    TTerminalJob job(GMK_EXE_PATH, c->Rules.Args, c->Input.Path(), {}, true);
    const TJobEnd end = job.Finish();
    EXPECT_EQ(DescribeEnd(end), "exit code 0") << c->Rules.Name;
    if (job.Output() != c->Output)
      ADD_FAILURE() << c->Rules.Name << ": " << FirstByteDifference(job.Output(), c->Output);
  }
}

TEST(GmkInterrupt, ASignalIgnoredAtStartStaysIgnored) {
  const TCase& c = *Cases().front();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
    const std::string context = SignalName(signal) + " ignored";
    TTerminalJob job(GMK_EXE_PATH, c.Rules.Args, c.Input.Path(), {signal});
    ASSERT_TRUE(job.ReadUntilSize(4097)) << context << ": gmk ended first";
    job.Signal(signal);
    const TJobEnd end = job.Finish();
    EXPECT_EQ(DescribeEnd(end), "exit code 0") << context;
    if (job.Output() != c.Output)
      ADD_FAILURE() << context << ": " << FirstByteDifference(job.Output(), c.Output);
  }
}

// A program that leads its own session (started by forkpty or after setsid) is in an orphaned
// process group: the kernel discards the stop that gmk raises after it has left the terminal, and
// gmk goes on at once, with no SIGCONT. The next bytes must still bring back the pen and the
// sequence that the leave cut short. Each stop comes while gmk waits for its next input, once the
// terminal shows a given point inside the text's colours or sequences; the screen at the end must
// hold the cells of a run that no signal disturbed.
TEST(GmkInterrupt, InAnOrphanedProcessGroupAStopThatDoesNotHappenLeavesTheColoursAsTheyWere) {
  const std::vector<std::string> args = {"-l"};
  struct TStep {
    std::string Input;
    std::string Shown;      ///< what the terminal has last once gmk has written the piece
    const char* StopInside; ///< where the stop comes, or nothing for no stop
  };
  const std::vector<TStep> steps = {
      {"1 \x1b[33mword\x1b[0m Error \x1b[32mgreen ", "\x1b[32mgreen ", "the text's green"},
      {"Error text\x1b[0m end\n2 \x1b[32mgreen Error text\n", " text\r\n",
       "the text's green, across a line end"},
      {"more\x1b[0m end\n3 \x1b[3", "3 \x1b[3", "an SGR sequence of the text"},
      {"3mword Error\n4 \x1b[3\n", "4 \x1b[3\r\n",
       "an SGR sequence that a line end cuts, in the text's yellow"},
      {"2mgreen\x1b[0m end\n5 \x1b[35m\x1b]0;ti", "\x1b]0;ti", "a title string, in magenta"},
      {"tle\x07 Error x\x1b[0m end\n6 \x1b[33mword\x1b[0m Error \x1b[32mgreen Error text\x1b[0m "
       "end\n",
       " end\r\n", nullptr},
  };

  // With stops or without, how gmk ended and what the terminal got.
  const auto run = [&](bool stops) -> std::pair<int, std::string> {
    TInteractiveProcess gmk(GMK_EXE_PATH, args);
    for (const TStep& step : steps) {
      gmk.WriteInput(step.Input);
      if (!gmk.WaitForOutputEnding(step.Shown, 10000)) {
        ADD_FAILURE() << "gmk did not write \"" << Printable(step.Input) << "\" as \""
                      << Printable(step.Shown) << "\""
                      << (stops ? ", after the stops before it" : "") << "; it wrote \""
                      << Printable(gmk.Output()) << "\"";
        break;
      }
      if (!stops || step.StopInside == nullptr)
        continue;
      // The premise, once gmk runs: it leads its session, so that its process group has no
      // member whose parent could continue it.
      if (::getsid(gmk.ProcessId()) != gmk.ProcessId()) {
        ADD_FAILURE() << "gmk does not lead its session: its process group is not orphaned";
        break;
      }
      const std::size_t atStop = gmk.Output().size();
      const std::string leave = LeaveAfter(gmk.Output());
      // Else the stop would come where there is nothing to undo, and prove little.
      EXPECT_NE(leave, "") << "inside " << step.StopInside;
      gmk.Signal(SIGTSTP);
      // A stop that comes while gmk still writes may be followed by the resume at once: what
      // comes first is the leave, and once it is there the handler has acted.
      const bool left = gmk.WaitForOutputSize(atStop + leave.size(), 10000);
      if (!left || gmk.Output().compare(atStop, leave.size(), leave) != 0) {
        ADD_FAILURE() << "a stop inside " << step.StopInside << " left the terminal with \""
                      << Printable(gmk.Output().substr(atStop)) << "\", not \"" << Printable(leave)
                      << "\"";
        break;
      }
    }
    const int exitCode = gmk.Finish();
    return {exitCode, gmk.Output()};
  };

  const auto [undisturbedExit, undisturbed] = run(false);
  ASSERT_EQ(undisturbedExit, 0) << "without a stop";
  const auto [exitCode, output] = run(true);
  // -1: stopped for good, as nothing continues an orphaned group.
  EXPECT_EQ(exitCode, 0) << "with the stops";
  TTerminalModel screen, expected;
  screen.Feed(output);
  expected.Feed(undisturbed);
  if (const auto cell = FirstDifferentCell(screen, expected))
    ADD_FAILURE() << "cell " << *cell << " is " << DescribeCell(screen, *cell)
                  << ", without the stops " << DescribeCell(expected, *cell) << "; gmk wrote \""
                  << Printable(output) << "\"";
  EXPECT_FALSE(screen.InsideSequence());
  EXPECT_EQ(Describe(screen.ColorsInForce()), Describe(TCellColors{}));
}

// ---------------------------------------------------------------------------------------------
// The terminal model itself, where a fault in it would hide one in gmk

std::string CellColorsOf(const TTerminalModel& screen) {
  // One letter per side and cell: d for the default, else the palette index in hex.
  std::string shown;
  const auto letter = [](TTermColor color) {
    return color.Kind == TTermColor::TKind::Default ? 'd' : "0123456789abcdef"[color.Value & 15];
  };
  for (std::size_t i = 0; i < screen.CellCount(); ++i) {
    const auto colors = screen.Cell(i).Colors;
    shown += {letter(colors.Fg), letter(colors.Bg), ' '};
  }
  return shown;
}

TEST(TerminalModel, ColoursEachCellByTheSgrCodesInForce) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::string Text;
    std::string Colors;
  };
  const Case cases[] = {
      {"both sides, then each reset alone", "a\x1b[93;41mb\x1b[39mc\x1b[49md", "abcd",
       "dd b1 d1 dd "},
      {"SGR 0 and the empty SGR reset both sides", "\x1b[31;42mx\x1b[my\x1b[35;100mz\x1b[0m.",
       "xyz.", "12 dd 58 dd "},
      {"bright and dark colours", "\x1b[30;47mk\x1b[97;40mw", "kw", "07 f0 "},
      {"the last code of a side wins", "\x1b[31;32;44;45mx\x1b[;33my", "xy", "25 3d "},
      {"line ends and controls are cells", "\x1b[91m\r\n\t", "\r\n\t", "9d 9d 9d "},
  };
  for (const Case& c : cases) {
    TTerminalModel screen;
    screen.Feed(c.Bytes);
    EXPECT_EQ(screen.Text(), c.Text) << c.Name;
    EXPECT_EQ(CellColorsOf(screen), c.Colors) << c.Name;
    EXPECT_EQ(screen.OddityCount(), 0u) << c.Name;
  }
}

// The cells as runs of equal colours: "ab: fg default, bg default | c: fg index 196, ...".
std::string DescribedRuns(const TTerminalModel& screen) {
  std::string shown;
  for (std::size_t i = 0; i < screen.CellCount(); ++i) {
    const TCell cell = screen.Cell(i);
    if (i == 0 || cell.Colors != screen.Cell(i - 1).Colors)
      shown += (i == 0 ? "" : " | ") + Describe(cell.Colors) + ": ";
    shown += Printable(std::string_view(&cell.Byte, 1));
  }
  return shown;
}

TEST(TerminalModel, KeepsExtendedColoursAndAttributesInTheCells) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::string Runs;
  };
  const Case cases[] = {
      {"256 colours on both sides", "\x1b[38;5;196;48;5;4mab", "fg index 196, bg index 4: ab"},
      {"true colour, then the side's default", "\x1b[38;2;1;2;255mx\x1b[39;48;2;0;0;0my",
       "fg rgb 1,2,255, bg default: x | fg default, bg rgb 0,0,0: y"},
      {"a 256-colour index below 16 is not the palette entry", "\x1b[38;5;1ma\x1b[31mb",
       "fg index 1, bg default: a | fg palette 1, bg default: b"},
      {"codes after an extended colour", "\x1b[38;5;2;1;41mx", "fg index 2, bg palette 1, bold: x"},
      {"each attribute", "\x1b[1ma\x1b[2mb\x1b[0;3;4mc\x1b[0;5md\x1b[0;6;7;8;9me",
       "fg default, bg default, bold: a | fg default, bg default, bold dim: b | "
       "fg default, bg default, italic underline: c | fg default, bg default, blink: d | "
       "fg default, bg default, blink reverse hidden strike: e"},
      {"22 clears bold and dim, 21 is a double underline", "\x1b[1;2;4ma\x1b[22mb\x1b[21mc",
       "fg default, bg default, bold dim underline: a | fg default, bg default, underline: b | "
       "fg default, bg default, double-underline: c"},
      {"underline styles exclude one another, 24 and 4:0 end them",
       "\x1b[4:3ma\x1b[4mb\x1b[4:5mc\x1b[24md\x1b[21me\x1b[4:0mf",
       "fg default, bg default, curly-underline: a | fg default, bg default, underline: b | "
       "fg default, bg default, dashed-underline: c | fg default, bg default: d | "
       "fg default, bg default, double-underline: e | fg default, bg default: f"},
      {"overline, and the colon forms of the colours",
       "\x1b[53;38:5:9;48:2::1:2:3ma\x1b[55;38:2:4:5:6mb",
       "fg index 9, bg rgb 1,2,3, overline: a | fg rgb 4,5,6, bg rgb 1,2,3: b"},
      {"the underline colour", "\x1b[4;58;5;3ma\x1b[58:2::9:9:9mb\x1b[59mc",
       "fg default, bg default, underline index 3, underline: a | "
       "fg default, bg default, underline rgb 9,9,9, underline: b | "
       "fg default, bg default, underline: c"},
      {"the other offs", "\x1b[3;4;5;7;8;9;31ma\x1b[23;24;25;27;28;29mb",
       "fg palette 1, bg default, italic underline blink reverse hidden strike: a | "
       "fg palette 1, bg default: b"},
      {"SGR 0 and the empty SGR clear the attributes", "\x1b[1;4;31ma\x1b[mb\x1b[7mc\x1b[0md",
       "fg palette 1, bg default, bold underline: a | fg default, bg default: b | "
       "fg default, bg default, reverse: c | fg default, bg default: d"},
      {"an OSC 8 hyperlink ended by ST, and one by BEL",
       "\x1b]8;;http://x/Error\x1b\\E\x1b]8;;\x07.", "fg default, bg default: E."},
      {"the other strings",
       "a\x1bPq#0\x1b\\b\x1bXsos\x07"
       "c\x1b^pm\x1b\\d\x1b_apc\x07"
       "e",
       "fg default, bg default: abcde"},
      {"a string swallows control bytes", "\x1b]0;a\r\nb\x07x", "fg default, bg default: x"},
      {"an ESC in a string that is no ST begins a new sequence", "\x1b]0;t\x1b[31mx",
       "fg palette 1, bg default: x"},
  };
  for (const Case& c : cases) {
    TTerminalModel screen;
    screen.Feed(c.Bytes);
    EXPECT_EQ(DescribedRuns(screen), c.Runs) << c.Name;
    EXPECT_FALSE(screen.InsideSequence()) << c.Name;
  }
}

TEST(TerminalModel, SavesRestoresAndResetsTheColoursAsXtermDoes) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::string Runs;
  };
  const Case cases[] = {
      {"DECSC and DECRC", "\x1b[1;31ma\x1b" "7\x1b[0;32mb\x1b" "8c",
       "fg palette 1, bg default, bold: a | fg palette 2, bg default: b | "
       "fg palette 1, bg default, bold: c"},
      {"SCOSC and SCORC, not CSI s with parameters", "\x1b[33m\x1b[s\x1b[34m\x1b[1;2s\x1b[ua",
       "fg palette 3, bg default: a"},
      {"a restore with nothing saved gives the defaults", "\x1b[31ma\x1b" "8b",
       "fg palette 1, bg default: a | fg default, bg default: b"},
      {"RIS forgets what was saved", "\x1b[31m\x1b" "7\x1b" "ca\x1b" "8b",
       "fg default, bg default: ab"},
      {"DECSTR too", "\x1b[4;31m\x1b" "7\x1b[!pa\x1b" "8b", "fg default, bg default: ab"},
      {"the alternate screen and cursor of 1049",
       "\x1b[33m\x1b[?1049h\x1b[34ma\x1b[?1049lb",
       "fg palette 4, bg default: a | fg palette 3, bg default: b"},
      {"each screen keeps its own saved cursor",
       "\x1b[31m\x1b" "7\x1b[?1047h\x1b[32m\x1b" "7\x1b[?1047l\x1b" "8a\x1b[?47h\x1b" "8b",
       "fg palette 1, bg default: a | fg palette 2, bg default: b"},
      {"1048 saves and restores alone", "\x1b[35m\x1b[?1048h\x1b[36m\x1b[?1048la",
       "fg palette 5, bg default: a"},
  };
  for (const Case& c : cases) {
    TTerminalModel screen;
    screen.Feed(c.Bytes);
    EXPECT_EQ(DescribedRuns(screen), c.Runs) << c.Name;
  }
}

TEST(TerminalModel, RecordsEachSequenceAsItEnded) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::vector<TSeenSequence> Sequences;
  };
  const Case cases[] = {
      {"SGR and other CSI",
       "a\x1b[1;31mb\x1b[Kc\x1b[?25l",
       {{"\x1b[1;31m", true}, {"\x1b[K", false}, {"\x1b[?25l", false}}},
      {"a control byte inside is acted on, not recorded", "\x1b[3\n1m", {{"\x1b[31m", true}}},
      {"strings with their terminators",
       "\x1b]8;;u\x1b\\\x1b]0;t\x07",
       {{"\x1b]8;;u\x1b\\", false}, {"\x1b]0;t\x07", false}}},
      {"cut short by a new ESC, in a CSI and in a string",
       "\x1b[31\x1b]0;t\x1b[m",
       {{"\x1b[31", false}, {"\x1b]0;t", false}, {"\x1b[m", true}}},
      {"cancelled by CAN", "\x1b[31\x18x", {{"\x1b[31", false}}},
      {"an escape sequence with an intermediate", "\x1b(Bx", {{"\x1b(B", false}}},
      {"a lone ESC before text", "\x1bxy", {{"\x1bx", false}}},
      {"the one in progress is not yet among them", "\x1b[0m\x1b[3", {{"\x1b[0m", true}}},
  };
  for (const Case& c : cases) {
    TTerminalModel screen;
    screen.Feed(c.Bytes);
    EXPECT_EQ(screen.Sequences(), c.Sequences) << c.Name;
    EXPECT_EQ(screen.SequenceCount(), c.Sequences.size()) << c.Name;
  }
}

TEST(TerminalModel, NotesWhatGmkNeverMeansToWrite) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::string FirstOddity;
    std::string Text;
  };
  const Case cases[] = {
      {"an SGR code it does not know", "a\x1b[1;60mb",
       "byte 1: ESC[1;60m: SGR code 60 is not known", "ab"},
      {"a control sequence other than SGR", "\x1b[2Jx", "byte 0: ESC[2J is not SGR", "x"},
      {"a private SGR", "\x1b[?31mx", "byte 0: ESC[?31m is not SGR", "x"},
      {"an intermediate byte", "\x1b[31 mx", "byte 0: ESC[31 m is not SGR", "x"},
      {"a sequence cut short by a new one", "x\x1b[93;4\x1b[0my",
       "byte 1: ESC[93;4 cut short by ESC", "xy"},
      {"an escape sequence that is no control sequence",
       "\x1b"
       "7x",
       "byte 0: ESC7 is an escape sequence other than a control sequence", "x"},
      {"a sub-parameter it does not know", "\x1b[1:2mx",
       "byte 0: ESC[1:2m: parameter \"1:2\" is not understood", "x"},
      {"a control byte inside", "\x1b[3\n1mx", "byte 0: control byte \\x0a inside ESC[3", "\nx"},
      {"an OSC string", "\x1b]0;title\x07x", "byte 0: ESC]0;title\\x07 is a string, ended by BEL",
       "x"},
      {"a string cut short by an ESC that is no ST", "\x1b_a\x1b[mx",
       "byte 0: ESC_a is a string, cut short by ESC", "x"},
      {"an extended colour without its values", "\x1b[38;5mx",
       "byte 0: ESC[38;5m: SGR code 38 without a 256-colour index or a true colour after it", "x"},
      {"a 256-colour index out of range", "\x1b[48;5;256mx",
       "byte 0: ESC[48;5;256m: SGR code 48 without a 256-colour index or a true colour after it",
       "x"},
  };
  for (const Case& c : cases) {
    TTerminalModel screen;
    screen.Feed(c.Bytes);
    ASSERT_GE(screen.OddityCount(), 1u) << c.Name;
    EXPECT_EQ(screen.Oddities().front(), c.FirstOddity) << c.Name;
    EXPECT_EQ(screen.Text(), c.Text) << c.Name;
    EXPECT_FALSE(screen.InsideSequence()) << c.Name;
  }
}

TEST(TerminalModel, KnowsWhenItStandsInsideASequence) {
  for (const char* bytes : {"\x1b", "x\x1b[", "\x1b[93;41", "\x1b[31 "}) {
    TTerminalModel screen;
    screen.Feed(bytes);
    EXPECT_TRUE(screen.InsideSequence()) << Printable(bytes);
    screen.Feed("m");
    EXPECT_FALSE(screen.InsideSequence()) << Printable(bytes);
  }
}

TEST(TerminalModel, TakesBytesInAnyPiecesAlike) {
  const std::string bytes =
      "ab\x1b[93;41mcd\x1b[0m\r\n\x1b[97;101mErr\x1b[92;40mOK\x1b[0m \x1b[2J\x1b[9\x1b[m."
      "\x1b]8;;u\x1b\\L\x1b]8;;\x07\x1b[38;2;1;2;3;1mB\x1b]0;\x1b[4mU";
  TTerminalModel whole;
  whole.Feed(bytes);
  for (std::size_t piece = 1; piece <= 3; ++piece) {
    TTerminalModel pieces;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      pieces.Feed(std::string_view(bytes).substr(at, piece));
    EXPECT_EQ(FirstDifferentCell(pieces, whole), std::nullopt) << "pieces of " << piece;
    EXPECT_EQ(pieces.Oddities(), whole.Oddities()) << "pieces of " << piece;
    EXPECT_EQ(pieces.SequenceBytes(), whole.SequenceBytes()) << "pieces of " << piece;
    EXPECT_EQ(pieces.Sequences(), whole.Sequences()) << "pieces of " << piece;
  }
}

TEST(TerminalModel, FindsTheFirstCellThatDiffersInByteOrColours) {
  struct Case {
    const char* Name;
    std::string A;
    std::string B;
    std::optional<std::size_t> Expected;
  };
  const Case cases[] = {
      {"the same cells from other sequences", "\x1b[31mab\x1b[0mc", "\x1b[31ma\x1b[31mb\x1b[39mc",
       std::nullopt},
      {"a colour differs", "ab\x1b[31mcd", "ab\x1b[32mcd", 2},
      {"a colour differs late in a run", "\x1b[31mabc\x1b[0md", "\x1b[31mab\x1b[0mcd", 2},
      {"a byte differs", "\x1b[31mabxd", "\x1b[31mabcd", 2},
      {"one is a beginning of the other", "\x1b[31mab", "\x1b[31mabc", 2},
      {"the background alone differs", "\x1b[31;42mab", "\x1b[31;42ma\x1b[43mb", 1},
  };
  for (const Case& c : cases) {
    TTerminalModel a, b;
    a.Feed(c.A);
    b.Feed(c.B);
    EXPECT_EQ(FirstDifferentCell(a, b), c.Expected) << c.Name;
    EXPECT_EQ(FirstDifferentCell(b, a), c.Expected) << c.Name;
  }
}

} // namespace
