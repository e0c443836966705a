// Live output: with piped input, every complete line reaches the terminal before the next one
// is written, and the bytes are those of the same input given in one piece. A run whose answer
// needs no text gives it at once and then reads the input to its end.

#include "tests/app/gmk_run.h"
#include "tests/fakes/interactive_process.h"
#include "tests/fakes/process_runner.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Orx::Testing::TInteractiveProcess;

const std::vector<std::string> LogArgs = {"-l", "-c", "yellow", "-t", "job"};

// What gmk writes for the whole input at once, on a terminal.
std::string OnePieceOutput(const std::vector<std::string>& args, const std::string& input) {
  Orx::Testing::TRunOptions options;
  options.Program = GMK_EXE_PATH;
  options.Args = args;
  options.Input = input;
  const Orx::Testing::TRunResult r = Orx::Testing::RunProgram(options);
  EXPECT_EQ(r.ExitCode, 0);
  return r.Output;
}

TEST(GmkStreaming, EachLineIsShownBeforeTheNextArrives) {
  // Also when a program sharing the pipe has made it non-blocking: an empty pipe is then a wait
  // for the next line, not an error.
  for (const bool nonBlockingInput : {false, true}) {
    SCOPED_TRACE(nonBlockingInput ? "non-blocking input" : "blocking input");
    const std::vector<std::string> lines = {
        "job 1 started\n",
        "Warning: disk almost full\n",
        "job 1 Failed: file not found\r\n",
        "plain line\r",
        "\n", // the LF of a CR LF split across two writes: no empty line
        "Error in job 2\n",
    };
    const std::vector<std::string> shown = {
        "\x1b[93mjob\x1b[0m 1 started\r\n",
        "\x1b[93;40mWarning\x1b[0m: disk almost full\r\n",
        "\x1b[93mjob\x1b[0m 1 \x1b[91;40mFailed\x1b[0m: file \x1b[95;40mnot found\x1b[0m\r\n",
        "plain line\r\n",
        "",
        "\x1b[97;101mError\x1b[0m in \x1b[93mjob\x1b[0m 2\r\n",
    };
    TInteractiveProcess gmk(GMK_EXE_PATH, LogArgs, nonBlockingInput);
    std::string expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      gmk.WriteInput(lines[i]);
      expected += shown[i];
      if (!shown[i].empty()) {
        // The next line is not written until this one is on the screen.
        EXPECT_TRUE(gmk.WaitForOutputEnding(shown[i], 10000)) << "line " << i;
        EXPECT_EQ(gmk.Output(), expected) << "line " << i;
      }
    }
    EXPECT_EQ(gmk.Finish(), 0);
    EXPECT_EQ(gmk.Output(), expected);

    std::string whole;
    for (const std::string& line : lines)
      whole += line;
    EXPECT_EQ(OnePieceOutput(LogArgs, whole), expected);
  }
}

TEST(GmkStreaming, AnIncompleteLastLineIsWrittenAsItArrivesAndFreeTextValuesFollowAtTheEnd) {
  const std::vector<std::string> args = {"-t", "end", "free end"};
  const std::string rule = "\x1b[97;45m", reset = "\x1b[0m";
  TInteractiveProcess gmk(GMK_EXE_PATH, args);
  gmk.WriteInput("first\nno line end at the end");
  // Nothing can change the colours of what has arrived: it is all on the screen, the last line
  // without its line end, before the input ends.
  EXPECT_TRUE(gmk.WaitForOutputEnding("first\r\nno line " + rule + "end" + reset + " at the " +
                                          rule + "end",
                                      10000))
      << gmk.Output();
  EXPECT_EQ(gmk.Finish(), 0);
  const std::string expected = "first\r\nno line " + rule + "end" + reset + " at the " + rule +
                               "end" + reset + "\r\nfree " + rule + "end" + reset;
  EXPECT_EQ(gmk.Output(), expected);
  EXPECT_EQ(OnePieceOutput(args, "first\nno line end at the end"), expected);
}

TEST(GmkStreaming, ARuleWithALineBreakMatchesAcrossLinesAndEachLineIsShownWhenItIsSettled) {
  // A line is on the screen as soon as no match can change its colours: at once when nothing at
  // its end may begin the rule, else when the next line shows whether the rule goes on.
  const std::vector<std::string> args = {"-t", "timeout\r\nretry"};
  const std::string rule = "\x1b[97;45m", reset = "\x1b[0m";
  struct TStep {
    std::string Line;
    std::string Shown; ///< what is on the screen once the line has arrived
  };
  const std::vector<TStep> steps = {
      {"a line\n", "a line\r\n"},
      {"the timeout\n", "the "},
      // Around the line end, the text's own colours: a row that the line feed scrolls in is
      // filled with the background in force.
      {"retry now\n", rule + "timeout" + reset + "\r\n" + rule + "retry" + reset + " now\r\n"},
      {"a timeout\r", "a "},
      {"\n", ""}, // the LF of a CR LF split across two writes
      {"nothing more\n", "timeout\r\nnothing more\r\n"},
  };
  TInteractiveProcess gmk(GMK_EXE_PATH, args);
  std::string expected, whole;
  for (const TStep& step : steps) {
    gmk.WriteInput(step.Line);
    whole += step.Line;
    expected += step.Shown;
    if (!step.Shown.empty()) {
      // The next line is not written until this one's settled part is on the screen.
      EXPECT_TRUE(gmk.WaitForOutputEnding(step.Shown, 10000)) << step.Line;
      EXPECT_EQ(gmk.Output(), expected) << step.Line;
    }
  }
  EXPECT_EQ(gmk.Finish(), 0);
  EXPECT_EQ(gmk.Output(), expected);
  EXPECT_EQ(OnePieceOutput(args, whole), expected);
}

TEST(GmkStreaming, AnInvalidCaseValueShowsNoneOfTheInput) {
  // An invalid -s is known before any text is written: nothing of the input is shown.
  TInteractiveProcess gmk(GMK_EXE_PATH, {"-t", "a", "-s", "yes"});
  gmk.WriteInput("a line\n");
  gmk.WriteInput("another line\n");
  EXPECT_EQ(gmk.Finish(), 2);
  EXPECT_EQ(gmk.Output(), "\x1b[97;41mInvalid value for the \"-s\" option: yes\x1b[0m\r\n"
                          "\r\nTry \x1b[97;40mgmk --help\x1b[0m for more information.\r\n");
}

const std::string InvalidCaseTwo =
    Orx::Testing::ErrorColors + "Invalid value for the \"-s\" option: 2" + Orx::Testing::Reset +
    "\r\n\r\nTry \x1b[97;40mgmk --help\x1b[0m for more information.\r\n";
const std::string NoInputText =
    Orx::Testing::ErrorColors + "No input text was provided!" + Orx::Testing::Reset + "\r\n";

// What gmk answers without any piped input, standard input on the terminal.
std::string AnswerWithoutInput(const std::vector<std::string>& args) {
  return Orx::Testing::Gmk(args, "", Orx::Testing::TStdinKind::Terminal).Output;
}

/// A MiB of log lines.
std::string OneMiBOfLines() {
  const std::string line = "2024-06-11 12:00:00 INFO worker-3 a line that nobody asked for\n";
  std::string text;
  while (text.size() < (1u << 20))
    text += line;
  return text;
}

TEST(GmkStreaming, AnswersThatNeedNoTextComeWhileTheInputGoesOn) {
  struct Case {
    std::vector<std::string> Args;
    std::string FirstInput; ///< written before the answer is awaited
    std::string Answer;
    int ExitCode;
  };
  const Case cases[] = {
      {{"-V"}, "", AnswerWithoutInput({"-V"}), 0},
      {{"-h"}, "", AnswerWithoutInput({"-h"}), 0},
      {{"--license"}, "", AnswerWithoutInput({"--license"}), 0},
      {{}, "", AnswerWithoutInput({}), 0},
      // An invalid -s needs to know only that there is text: its first byte.
      {{"-s", "2", "-t", "a"}, "x", InvalidCaseTwo, 2},
      // A free text value is text: no input is needed.
      {{"free text", "-s", "2"}, "", InvalidCaseTwo, 2},
  };
  const std::string more = OneMiBOfLines();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    TInteractiveProcess gmk(GMK_EXE_PATH, c.Args);
    gmk.WriteInput(c.FirstInput);
    EXPECT_TRUE(gmk.WaitForOutputEnding(c.Answer, 10000));
    // The rest of the input is read to its end, so the writer is never cut off.
    for (int i = 0; i < 8; ++i)
      ASSERT_NO_THROW(gmk.WriteInput(more)) << "gmk stopped reading after " << i << " MiB";
    EXPECT_EQ(gmk.Finish(), c.ExitCode);
    EXPECT_EQ(gmk.Output(), c.Answer);
  }
}

TEST(GmkStreaming, AByteTwentySixEndsAnInputThatIsNotNeeded) {
  struct Case {
    std::vector<std::string> Args;
    std::string Input;
    std::string Answer;
    int ExitCode;
  };
  const Case cases[] = {
      {{"-V"}, "a line\n\x1a", AnswerWithoutInput({"-V"}), 0},
      // An input that starts with byte 26 holds no text.
      {{"-s", "2", "-t", "a"}, "\x1a", NoInputText, 1},
  };
  const std::string more = OneMiBOfLines();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    TInteractiveProcess gmk(GMK_EXE_PATH, c.Args);
    gmk.WriteInput(c.Input);
    // gmk ends without reading on, although the input is still open: a write soon finds the
    // pipe without a reader.
    bool cutOff = false;
    for (int i = 0; i < 64 && !cutOff; ++i) {
      try {
        gmk.WriteInput(more);
      } catch (const std::runtime_error&) {
        cutOff = true;
      }
    }
    EXPECT_TRUE(cutOff) << "gmk read on past the byte 26";
    EXPECT_EQ(gmk.Finish(), c.ExitCode);
    EXPECT_EQ(gmk.Output(), c.Answer);
  }
}

TEST(GmkStreaming, ByteTwentySixEndsTheStream) {
  TInteractiveProcess gmk(GMK_EXE_PATH, {"-t", "b"});
  gmk.WriteInput("ab\n");
  EXPECT_TRUE(gmk.WaitForOutputEnding("\r\n", 10000));
  gmk.WriteInput(std::string("cb\x1a"
                             "db\n",
                             6));
  EXPECT_EQ(gmk.Finish(), 0);
  const std::string rule = "\x1b[97;45m", reset = "\x1b[0m";
  EXPECT_EQ(gmk.Output(), "a" + rule + "b" + reset + "\r\nc" + rule + "b" + reset + "\r\n");
}

} // namespace
