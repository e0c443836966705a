// Live output: with piped input, every complete line reaches the terminal before the next one
// is written, and the bytes are those of the same input given in one piece.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/interactive_process.h"
#include "tests/fakes/process_runner.h"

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
  TInteractiveProcess gmk(GMK_EXE_PATH, LogArgs);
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

TEST(GmkStreaming, AnIncompleteLastLineAndFreeTextValuesFollowAtTheEnd) {
  const std::vector<std::string> args = {"-t", "end", "free end"};
  TInteractiveProcess gmk(GMK_EXE_PATH, args);
  gmk.WriteInput("first\nno line end at the end");
  EXPECT_TRUE(gmk.WaitForOutputEnding("first\r\n", 10000));
  EXPECT_EQ(gmk.Finish(), 0);
  const std::string rule = "\x1b[97;45m", reset = "\x1b[0m";
  const std::string expected = "first\r\nno line " + rule + "end" + reset + " at the " + rule +
                               "end" + reset + "\r\nfree " + rule + "end" + reset;
  EXPECT_EQ(gmk.Output(), expected);
  EXPECT_EQ(OnePieceOutput(args, "first\nno line end at the end"), expected);
}

TEST(GmkStreaming, ARuleWithALineBreakStillMatchesAcrossLines) {
  // A rule holding a line break may match across lines: then the text is taken as a whole.
  const std::vector<std::string> args = {"-t", "one\r\ntwo"};
  const std::string rule = "\x1b[97;45m", reset = "\x1b[0m";
  EXPECT_EQ(OnePieceOutput(args, "one\ntwo\nthree\n"),
            rule + "one\r\ntwo" + reset + "\r\nthree\r\n");
  TInteractiveProcess gmk(GMK_EXE_PATH, args);
  gmk.WriteInput("one\n");
  gmk.WriteInput("two\n");
  EXPECT_EQ(gmk.Finish(), 0);
  EXPECT_EQ(gmk.Output(), rule + "one\r\ntwo" + reset + "\r\n");
}

TEST(GmkStreaming, DecisionsThatEndTheRunStillReadTheWholeInput) {
  // An invalid -s is known before any text is written: nothing of the input is shown.
  TInteractiveProcess gmk(GMK_EXE_PATH, {"-t", "a", "-s", "yes"});
  gmk.WriteInput("a line\n");
  gmk.WriteInput("another line\n");
  EXPECT_EQ(gmk.Finish(), 2);
  EXPECT_EQ(gmk.Output(), "\x1b[97;41mInvalid value for the \"-s\" option: yes\x1b[0m\r\n"
                          "\r\nTry \x1b[97;40mgmk --help\x1b[0m for more information.\r\n");
}

TEST(GmkStreaming, ByteTwentySixEndsTheStream) {
  TInteractiveProcess gmk(GMK_EXE_PATH, {"-t", "b"});
  gmk.WriteInput("ab\n");
  EXPECT_TRUE(gmk.WaitForOutputEnding("\r\n", 10000));
  gmk.WriteInput(std::string("cb\x1a" "db\n", 6));
  EXPECT_EQ(gmk.Finish(), 0);
  const std::string rule = "\x1b[97;45m", reset = "\x1b[0m";
  EXPECT_EQ(gmk.Output(), "a" + rule + "b" + reset + "\r\nc" + rule + "b" + reset + "\r\n");
}

} // namespace
