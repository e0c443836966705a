// End-to-end tests: the built gmk run as a user runs it, standard output on a pseudo-terminal or
// a pipe, standard input from a pipe, a file or the terminal; exit codes and exact bytes.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/app/gmk_run.h"
#include "tests/fakes/process_runner.h"

namespace {

using Orx::Testing::DefaultRule;
using Orx::Testing::ErrorColors;
using Orx::Testing::Gmk;
using Orx::Testing::Reset;
using Orx::Testing::RunProgram;
using Orx::Testing::TRunOptions;
using Orx::Testing::TRunResult;
using Orx::Testing::TStdinKind;
using Orx::Testing::TStdoutKind;

const std::string WhiteOnBlack = "\x1b[97;40m"; // the hint's and the license name's tag

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// The fixtures keep LF line ends and show ESC as \e, so that a reviewer can read them.
std::string Fixture(const std::string& name) {
  std::string text = ReadFile(std::string(GMK_FIXTURES_DIR) + "/" + name);
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      result += "\r\n";
    } else if (text.compare(i, 2, "\\e") == 0) {
      result += '\x1b';
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

std::string UsageAndHint(const std::string& exe = "gmk") {
  return "\r\nUsage: " + exe + " \x1b[96mTEXT\x1b[0m [-c=COLORS] [-s=1|0] [-t=\x1b[93mSTR\x1b[0m] [-l] [-h] "
         "[-V] [--license] [--home]\r\n\r\n"
         "Mandatory arguments to short options are mandatory for long options too.\r\n"
         "Options are case-sensitive. Options and values in square brackets are optional.\r\n"
         "You can use the " + WhiteOnBlack + "-t" + Reset + ", " + WhiteOnBlack + "-c" + Reset +
         ", and " + WhiteOnBlack + "-s" + Reset + " options multiple times.\r\n" +
         "\r\nTry " + WhiteOnBlack + exe + " --help" + Reset + " for more information.\r\n";
}

std::string TryHelp() {
  return "\r\nTry " + WhiteOnBlack + "gmk --help" + Reset + " for more information.\r\n";
}

// ---------------------------------------------------------------------------------------------
// Help, version, license

TEST(GmkHelp, FullHelpOnTheTerminalMatchesTheFixture) {
  const std::string expected = Fixture("help_terminal.txt");
  struct Case {
    std::vector<std::string> Args;
    std::string Input;
    TStdinKind Stdin;
  };
  const Case cases[] = {
      {{"-h"}, "", TStdinKind::Terminal},
      {{"--help"}, "", TStdinKind::Terminal},
      {{"-?"}, "", TStdinKind::Terminal},
      {{"/h"}, "", TStdinKind::Terminal},
      {{"/?"}, "", TStdinKind::Terminal},
      {{}, "", TStdinKind::Terminal},
      // Piped input is read, then dropped: no arguments still means help.
      {{}, "some piped text\n", TStdinKind::Pipe},
      {{"-t", "x", "-h"}, "x marks the spot\n", TStdinKind::Pipe},
      {{"-h"}, "\x1anever read\n", TStdinKind::Pipe},
      // An invalid -s is no matter when the help is asked for.
      {{"-s", "2", "-h"}, "", TStdinKind::Pipe},
      // Help wins over the home page.
      {{"--home", "-h"}, "", TStdinKind::Terminal},
  };
  for (const Case& c : cases) {
    const TRunResult r = Gmk(c.Args, c.Input, c.Stdin);
    EXPECT_EQ(r.ExitCode, 0) << ::testing::PrintToString(c.Args);
    EXPECT_EQ(r.Output, expected) << ::testing::PrintToString(c.Args);
  }
}

TEST(GmkHelp, FullHelpThroughAPipeHasNoColorsAndNoTags) {
  const TRunResult r = Gmk({"-h"}, "", TStdinKind::Terminal, TStdoutKind::Pipe);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output, Fixture("help_plain.txt"));
}

TEST(GmkHelp, TextsNameTheExecutableWithoutItsExtension) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("gmk-e2e-name-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path copy = dir / "my.tool.bin";
  std::filesystem::copy_file(GMK_EXE_PATH, copy, std::filesystem::copy_options::overwrite_existing);
  TRunOptions options;
  options.Program = copy.string();
  options.Args = {"-x"};
  options.Stdin = TStdinKind::Terminal;
  const TRunResult r = RunProgram(options);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Output, "x - Unregistered option  (Position: 1)\r\n" + UsageAndHint("my.tool"));
}

TEST(GmkHelp, VersionIsOnePlainLine) {
  for (const char* option : {"-V", "--version"}) {
    for (TStdinKind stdinKind : {TStdinKind::Terminal, TStdinKind::Pipe, TStdinKind::File}) {
      // Piped input changes nothing: it is read and dropped.
      const TRunResult r = Gmk({option}, "piped text\n", stdinKind);
      EXPECT_EQ(r.ExitCode, 0) << option << " " << static_cast<int>(stdinKind);
      EXPECT_EQ(r.Output, "Glowmark 1.0 [Linux 64-bit] (2020.10.13)\r\n")
          << option << " " << static_cast<int>(stdinKind);
    }
  }
  // The version wins over the license.
  EXPECT_EQ(Gmk({"--license", "-V"}, "", TStdinKind::Terminal).Output,
            "Glowmark 1.0 [Linux 64-bit] (2020.10.13)\r\n");
}

TEST(GmkHelp, LicenseIsItsNameInWhiteOnBlackThenTheText) {
  const TRunResult r = Gmk({"--license"}, "", TStdinKind::Terminal);
  EXPECT_EQ(r.ExitCode, 0);
  const std::string head = WhiteOnBlack + "MIT License" + Reset + "\r\n";
  ASSERT_EQ(r.Output.substr(0, head.size()), head);
  EXPECT_NE(r.Output.find("Copyright (c) 2020 The Glowmark authors\r\n"), std::string::npos);
  EXPECT_NE(r.Output.find("Permission is hereby granted, free of charge"), std::string::npos);
  const std::string tail = "https://example.org/glowmark\r\n";
  ASSERT_GE(r.Output.size(), tail.size());
  EXPECT_EQ(r.Output.substr(r.Output.size() - tail.size()), tail);
}

// ---------------------------------------------------------------------------------------------
// Errors a user can make

TEST(GmkErrors, ParseErrorsShowTheErrorsUsageAndHint) {
  const TRunResult r = Gmk({"-x", "-t"}, "", TStdinKind::Terminal);
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Output,
            "x - Unregistered option  (Position: 1)\r\n"
            "t - Option requires value  (Position: 2)\r\n" +
                UsageAndHint());
}

TEST(GmkErrors, ParseErrorsComeBeforeHelp) {
  const TRunResult r = Gmk({"-h", "--nope"}, "", TStdinKind::Terminal);
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Output, "nope - Unregistered option  (Position: 2)\r\n" + UsageAndHint());
}

TEST(GmkErrors, InvalidCaseValueEndsTheRunWithoutText) {
  struct Case {
    std::vector<std::string> Args;
    std::string Value;
  };
  const Case cases[] = {
      {{"-t", "a", "-s", "yes"}, "yes"},
      {{"-t", "a", "--case-sensitive=2"}, "2"},
      {{"-s="}, ""},
      {{"-s", "1", "-t", "a", "-s", " 0"}, " 0"},
  };
  for (const Case& c : cases) {
    const TRunResult r = Gmk(c.Args, "a line with a\n");
    EXPECT_EQ(r.ExitCode, 2) << ::testing::PrintToString(c.Args);
    EXPECT_EQ(r.Output, ErrorColors + "Invalid value for the \"-s\" option: " + c.Value + Reset +
                            "\r\n" + TryHelp())
        << ::testing::PrintToString(c.Args);
  }
}

TEST(GmkErrors, AnInvalidCaseValueIsTheAnswerOnlyWhenThereIsText) {
  const std::string invalidCase =
      ErrorColors + "Invalid value for the \"-s\" option: 2" + Reset + "\r\n" + TryHelp();
  const std::string noText = ErrorColors + "No input text was provided!" + Reset + "\r\n";
  struct Case {
    std::vector<std::string> Args;
    std::string Input;
    TStdinKind Stdin;
    std::string Expected;
    int ExitCode;
  };
  const Case cases[] = {
      {{"-s", "2", "-t", "a"}, "", TStdinKind::Pipe, noText, 1},
      {{"-s", "2", "-t", "a"}, "\x1anever read\n", TStdinKind::Pipe, noText, 1},
      {{"-s", "2", "-t", "a"}, "", TStdinKind::Closed, noText, 1},
      // A lone line end is a line of text.
      {{"-s", "2", "-t", "a"}, "\n", TStdinKind::Pipe, invalidCase, 2},
      {{"-s", "2", "-t", "a"}, "text", TStdinKind::File, invalidCase, 2},
      {{"free", "-s", "2"}, "", TStdinKind::Terminal, invalidCase, 2},
      {{"free", "-s", "2"}, "\x1a", TStdinKind::Pipe, invalidCase, 2},
      // Quotes alone make no text.
      {{"\"\"", "-s", "2"}, "", TStdinKind::Terminal, noText, 1},
  };
  for (const Case& c : cases) {
    const TRunResult r = Gmk(c.Args, c.Input, c.Stdin);
    const std::string trace =
        ::testing::PrintToString(c.Args) + " " + ::testing::PrintToString(c.Input);
    EXPECT_EQ(r.ExitCode, c.ExitCode) << trace;
    EXPECT_EQ(r.Output, c.Expected) << trace;
  }
}

TEST(GmkErrors, NoInputText) {
  // Options only, nothing piped in.
  TRunResult r = Gmk({"-l"}, "", TStdinKind::Terminal);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Output, ErrorColors + "No input text was provided!" + Reset + "\r\n");
  // Piped input that starts with byte 26 counts as empty.
  r = Gmk({"-l"}, "\x1a" "after the end\n");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Output, ErrorColors + "No input text was provided!" + Reset + "\r\n");
  // With standard output redirected, piped input is not read at all, and no colours are used.
  r = Gmk({"-l"}, "piped text\n", TStdinKind::Pipe, TStdoutKind::Pipe);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Output, "No input text was provided!\r\n");
}

// ---------------------------------------------------------------------------------------------
// Highlighting

TEST(GmkHighlight, LogPresetsOnPipedText) {
  const TRunResult r = Gmk({"-l"},
                           "Build Error in step 2\n"
                           "warning: disk almost full\n"
                           "upload FAILED, file not found\n"
                           "all good: success\n");
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output, "Build \x1b[97;101mError\x1b[0m in step 2\r\n"
                      "\x1b[93;40mwarning\x1b[0m: disk almost full\r\n"
                      "upload \x1b[91;40mFAILED\x1b[0m, file \x1b[95;40mnot found\x1b[0m\r\n"
                      "all good: \x1b[92;40msuccess\x1b[0m\r\n");
}

TEST(GmkHighlight, ColorsAndCaseApplyToTheTextsAfterThem) {
  struct Case {
    std::vector<std::string> Args;
    std::string Expected;
  };
  const Case cases[] = {
      // -t before any -c gets the default colours; -c red applies to b only.
      {{"a b", "-t", "a", "-c", "red", "-t", "b"}, DefaultRule + "a" + Reset + " \x1b[91mb" + Reset},
      // -s 1 makes only the exact bytes match; -s 0 returns to ignoring case.
      {{"Abc abc", "-s", "1", "-t", "abc"}, "Abc " + DefaultRule + "abc" + Reset},
      {{"Abc XYZ", "-s", "1", "-t", "abc", "-s", "0", "-t", "xyz"},
       "Abc " + DefaultRule + "XYZ" + Reset},
      // Aliases, in any case, inside longer values too.
      {{"ab", "-c", "FUCHSIA,lime", "-t", "a"}, "\x1b[95;102ma" + Reset + "b"},
      // A -c after the last -t changes nothing.
      {{"ab", "-t", "b", "-c", "red"}, "a" + DefaultRule + "b" + Reset},
      // Long forms and attached values.
      {{"ab", "--colors=yellow", "--glowmark=a"}, "\x1b[93ma" + Reset + "b"},
  };
  for (const Case& c : cases) {
    const TRunResult r = Gmk(c.Args, "", TStdinKind::Terminal);
    EXPECT_EQ(r.ExitCode, 0) << ::testing::PrintToString(c.Args);
    EXPECT_EQ(r.Output, c.Expected) << ::testing::PrintToString(c.Args);
  }
}

TEST(GmkHighlight, TheLaterRuleWinsWhereMatchesOverlap) {
  // -t beats the presets; the later -t beats the earlier one on the letters they share.
  TRunResult r = Gmk({"-l", "-c", "yellow", "-t", "Error"}, "Error\n");
  EXPECT_EQ(r.Output, "\x1b[93mError" + Reset + "\r\n");
  r = Gmk({"abcdef", "-c", "yellow,blue", "-t", "abcdef", "-c", "red", "-t", "cd"}, "",
          TStdinKind::Terminal);
  // cd keeps the terminal's own background: its rule names no background colour.
  EXPECT_EQ(r.Output, "\x1b[93;104mab\x1b[91;49mcd\x1b[93;104mef" + Reset);
}

TEST(GmkHighlight, FreeTextValuesFollowThePipedText) {
  const TRunResult r = Gmk({"one", "\"two\"", "three"}, "piped\r\nlines\rhere\n");
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output, "piped\r\nlines\r\nhere\r\nonetwothree");
}

TEST(GmkHighlight, ByteTwentySixEndsTheInput) {
  const TRunResult r = Gmk({"-t", "b"}, std::string("ab\x1a" "cd\n", 6));
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output, "a" + DefaultRule + "b" + Reset + "\r\n");
}

TEST(GmkHighlight, InputFromAFileWorksLikeAPipe) {
  const TRunResult r = Gmk({"-t", "x"}, "x\ny", TStdinKind::File);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output, DefaultRule + "x" + Reset + "\r\ny\r\n");
}

TEST(GmkHighlight, WithoutATerminalTheTextIsWrittenPlain) {
  const TRunResult r = Gmk({"x and y", "-t", "x"}, "", TStdinKind::Terminal, TStdoutKind::Pipe);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output, "x and y");
}

// ---------------------------------------------------------------------------------------------
// Failures of the streams

TEST(GmkStreams, AFailedWriteIsReportedOnStandardErrorWithExitCodeOne) {
  // Everything else goes to standard output, but a report there would be lost with the rest:
  // standard error gets it, for the text, the help, the version and the message that no text
  // came alike (piped input unread, as standard output is no terminal). A pipe whose reader has
  // gone gets no report: the reader wants nothing more.
  const std::string report = "EInOutError: Write to standard output failed\r\n";
  struct Kind {
    TStdoutKind Stdout;
    std::string Errors;
  };
  const Kind kinds[] = {
      {TStdoutKind::DevFull, report + "OS Error No. 28: No space left on device\r\n"},
      {TStdoutKind::Closed, report + "OS Error No. 9: Bad file descriptor\r\n"},
      {TStdoutKind::ClosedPipe, ""},
  };
  struct Run {
    std::vector<std::string> Args;
    TStdinKind Stdin;
    std::string Input;
  };
  const Run runs[] = {
      {{"some text", "-t", "x"}, TStdinKind::Terminal, ""},
      {{"-V"}, TStdinKind::Terminal, ""},
      {{"-h"}, TStdinKind::Terminal, ""},
      {{"-t", "x"}, TStdinKind::Pipe, "x\n"},
  };
  for (const Kind& kind : kinds) {
    for (const Run& run : runs) {
      TRunOptions options;
      options.Program = GMK_EXE_PATH;
      options.Args = run.Args;
      options.Stdin = run.Stdin;
      options.Input = run.Input;
      options.Stdout = kind.Stdout;
      const TRunResult r = RunProgram(options);
      const std::string what =
          std::to_string(static_cast<int>(kind.Stdout)) + " " + ::testing::PrintToString(run.Args);
      EXPECT_EQ(r.ExitCode, 1) << what;
      EXPECT_EQ(r.Errors, kind.Errors) << what;
    }
  }
}

TEST(GmkStreams, AFailedReadIsReportedWithItsOsError) {
  // A directory on standard input: it is no terminal, so gmk reads it (standard output is a
  // terminal), and the very first read fails. That is a failure, not an input without text,
  // both where the main action reads and where an invalid -s value first asks whether any text
  // has come.
  const std::vector<std::string> argLists[] = {{"-t", "x"}, {"-s", "yes", "-t", "x"}};
  for (const std::vector<std::string>& args : argLists) {
    TRunOptions options;
    options.Program = GMK_EXE_PATH;
    options.Args = args;
    options.Stdin = TStdinKind::File;
    options.InputPath = "/";
    const TRunResult r = RunProgram(options);
    EXPECT_EQ(r.ExitCode, 1) << ::testing::PrintToString(args);
    EXPECT_EQ(r.Output,
              "EInOutError: Read from standard input failed\r\nOS Error No. 21: Is a directory\r\n")
        << ::testing::PrintToString(args);
    EXPECT_EQ(r.Errors, "") << ::testing::PrintToString(args);
  }
}

// ---------------------------------------------------------------------------------------------
// Home page

TEST(GmkHome, StartsTheBrowserHelperWithoutWaitingForIt) {
  // A stand-in for the browser helper: it records its arguments, then blocks as long as its
  // folder is there.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("gmk-e2e-home-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string record = (dir / "args").string();
  const std::string helper = (dir / "xdg-open").string();
  std::ofstream(helper) << "#!/bin/sh\n"
                           "printf '%s\\n' \"$#\" \"$@\" > '" + record + ".tmp'\n"
                           "mv '" + record + ".tmp' '" + record + "'\n"
                           "while [ -d '" + dir.string() + "' ]; do sleep 0.05; done\n";
  ::chmod(helper.c_str(), 0755);

  TRunOptions options;
  options.Program = GMK_EXE_PATH;
  options.Args = {"--home"};
  options.Stdin = TStdinKind::Terminal;
  // Not on a terminal of its own: gmk would lead its session there, and its end would send
  // SIGHUP to a helper that has not yet made a session of its own. Under qemu-user, whose
  // vfork is a fork, gmk does not wait for that, and now and then the helper never ran.
  options.Stdout = TStdoutKind::Pipe;
  options.Env["PATH"] = dir.string() + ":/usr/bin:/bin";
  const TRunResult r = RunProgram(options);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output, "");
  // gmk has ended while the helper is still blocked: it did not wait for it. The record comes
  // when the helper has started, which on a loaded machine under an emulator may take seconds;
  // the minute is a safety net only.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadFile(record), "1\nhttps://example.org/glowmark\n");
  std::filesystem::remove_all(dir); // lets the helper go, however long it takes to notice
}

} // namespace
