// Acquiring the command line in both modes, splitting a typed command line, and TrimQuotes.

#include <gtest/gtest.h>

#include "cmdline/cmd_line_parser.h"
#include "fake_command_line_source.h"

namespace Orx::CmdLineParser {
namespace {

using Testing::TFakeCommandLineSource;
using Testing::TypedSource;
using Testing::WordsSource;

// The arguments of a typed command line, as the parser's mode 0 builds them.
TArgv ArgvOfTypedLine(const std::string& text) {
  TFakeCommandLineSource source = TypedSource(text);
  TZnCmdLineParser parser(source);
  // ArgCount and Argv must agree for every typed line that goes through this helper.
  EXPECT_EQ(parser.ArgCount(), static_cast<std::int32_t>(parser.Argv().size()));
  // Returned by value, since the parser holding the list ends with this function.
  return parser.Argv();
}

TEST(SplitCommandLine, TableAfterTheProgramName) {
  struct TCase {
    const char* Text;
    TArgv Expected;
  };
  // A quote at the start of a word, or after the equals sign in -t="two words", holds blanks
  // together, while one in the middle of a plain word does not: a"b c"d splits at its blank. A
  // closing quote counts only before a blank or the end, so in "a"b c -s 1 the second quote closes
  // nothing and the word runs on to the end of the line.
  const TCase cases[] = {
      {R"(-t "two words" -c red)", {"-t", R"("two words")", "-c", "red"}},
      {R"(-t="two words")", {R"(-t="two words")"}},
      {"--colors=red,black   x", {"--colors=red,black", "x"}},
      {R"(a"b c"d)", {R"(a"b)", R"(c"d)"}},
      {R"(-t "a"b c -s 1)", {"-t", R"("a"b c -s 1)"}},
      {R"("" x)", {R"("")", "x"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // The "gmk " in front stands for the program name, which the parser drops from the arguments.
    EXPECT_EQ(ArgvOfTypedLine(std::string("gmk ") + c.Text), c.Expected);
  }
}

// Calls SplitCommandLine directly, which drops no program name: the first word of the text is in
// the result.
TEST(SplitCommandLine, BlanksTabsAndBackslashes) {
  struct TCase {
    const char* Text;
    TArgv Expected;
  };
  const TCase cases[] = {
      {"", {}},
      {"   ", {}},
      {"  a    b  ", {"a", "b"}},
      {"a\tb", {"a\tb"}},            // only blanks separate
      {R"(a\" b)", {R"(a\")", "b"}}, // no escape character
      {R"(x "open to the end)", {"x", R"("open to the end)"}},
      {R"(x "a" "b")", {"x", R"("a")", R"("b")"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TArgv args;
    SplitCommandLine(c.Text, args);
    EXPECT_EQ(args, c.Expected);
  }
}

// The function does not clear the list, so a caller that wants only the new words has to pass an
// empty one.
TEST(SplitCommandLine, AppendsToTheList) {
  TArgv args{"kept"};
  SplitCommandLine("a b", args);
  EXPECT_EQ(args, (TArgv{"kept", "a", "b"}));
}

// If the quoted path were split at its blank, Files\gmk.exe" would be left over as a first
// argument. The second line adds leading blanks, which must not count as a word of their own.
TEST(SplitCommandLine, QuotedProgramPathWithBlanksIsTheOneDroppedWord) {
  EXPECT_EQ(ArgvOfTypedLine(R"("C:\Program Files\gmk.exe" -t x)"), (TArgv{"-t", "x"}));
  EXPECT_EQ(ArgvOfTypedLine(R"(  "C:\My Tools\gmk.exe")"), TArgv{});
}

// The empty line has no word to drop and must still give an empty list.
TEST(SplitCommandLine, ProgramNameAloneGivesNoArguments) {
  EXPECT_EQ(ArgvOfTypedLine("gmk.exe"), TArgv{});
  EXPECT_EQ(ArgvOfTypedLine(""), TArgv{});
}

TEST(CommandLineModes, TypedLineIsKeptWithoutLeadingBlanks) {
  TFakeCommandLineSource source = TypedSource("  gmk -t x ");
  TZnCmdLineParser parser(source);
  // Only the leading blanks go; the one at the end stays.
  EXPECT_EQ(parser.CommandLine(), "gmk -t x ");
  EXPECT_EQ(parser.Argv(), (TArgv{"-t", "x"}));
  EXPECT_EQ(parser.ArgCount(), 2);
}

// Without a typed command line the shell's words are the arguments, exactly; joining and
// splitting them again would break an argument such as  a" b.
TEST(CommandLineModes, WordsAreTakenAsTheyAreWithoutATypedLine) {
  TFakeCommandLineSource source = WordsSource({"a\" b", "-t", "", "two words"});
  TZnCmdLineParser parser(source);
  EXPECT_EQ(parser.Argv(), (TArgv{"a\" b", "-t", "", "two words"}));
  EXPECT_EQ(parser.ArgCount(), 4);
  // The joined line is for reading, not for splitting again: the empty argument leaves just two
  // blanks in a row, and the inner quote of a" b is not marked in any way.
  EXPECT_EQ(parser.CommandLine(), "gmk \"a\" b\" -t  \"two words\"");
  EXPECT_EQ(source.TextReads, 0);
}

// Item 0 appears in the joined line but not in Argv. The quotes are added to the joined line
// alone; the argument itself stays a b.
TEST(CommandLineModes, ArgumentVectorModeQuotesItemsWithBlanks) {
  TFakeCommandLineSource source =
      TypedSource("ignored typed line", {"C:\\My Tools\\gmk.exe", "-t", "a b"});
  TZnCmdLineParser parser(source);
  parser.SetCommandLineMode(clmArgumentVector);
  EXPECT_EQ(parser.CommandLine(), "\"C:\\My Tools\\gmk.exe\" -t \"a b\"");
  EXPECT_EQ(parser.Argv(), (TArgv{"-t", "a b"}));
  EXPECT_EQ(parser.ArgCount(), 2);
}

TEST(CommandLineModes, AnUnknownModeGivesNoArgumentsButAJoinedLine) {
  TFakeCommandLineSource source = TypedSource("gmk -x", {"gmk", "-x"});
  TZnCmdLineParser parser(source);
  // The parser starts in the typed-line mode, where -x is an argument, so the switch must leave
  // nothing of it behind.
  parser.SetCommandLineMode(static_cast<TClpCommandLineMode>(5));
  EXPECT_EQ(parser.CommandLine(), "gmk -x");
  EXPECT_TRUE(parser.Argv().empty());
  EXPECT_EQ(parser.ArgCount(), 0);
}

TEST(CommandLineModes, SettingTheSameModeReadsNothingAgain) {
  TFakeCommandLineSource source = TypedSource("gmk a", {"gmk", "b"});
  TZnCmdLineParser parser(source);
  // Construction has already read the source, so the counts are taken after it and later reads
  // show as a difference.
  const int textReads = source.TextReads;
  const int vectorReads = source.VectorReads;
  EXPECT_GT(textReads, 0);
  parser.SetCommandLineMode(clmProcessCommandLine);
  EXPECT_EQ(source.TextReads, textReads);
  EXPECT_EQ(source.VectorReads, vectorReads);

  // The typed line holds a and the vector holds b, so the argument tells which of the two was
  // used. After switching back the list is a alone: each switch replaces the arguments instead of
  // adding to them.
  parser.SetCommandLineMode(clmArgumentVector);
  EXPECT_GT(source.VectorReads, vectorReads);
  EXPECT_EQ(parser.Argv(), TArgv{"b"});
  parser.SetCommandLineMode(clmProcessCommandLine);
  EXPECT_EQ(parser.Argv(), TArgv{"a"});
}

// Only the arguments are read again on a switch, so options may be registered before or after the
// mode is set.
TEST(CommandLineModes, ChangingTheModeKeepsOptions) {
  TFakeCommandLineSource source = TypedSource("gmk -h", {"gmk", "-h"});
  TZnCmdLineParser parser(source);
  parser.RegisterOption("h", "help", vtNone, false, false, "", "", "");
  parser.SetCommandLineMode(clmArgumentVector);
  EXPECT_EQ(parser.Options().size(), 1u);
}

TEST(TrimQuotes, RemovesOneEnclosingPairOnly) {
  struct TCase {
    const char* Text;
    char Quote;
    const char* Expected;
  };
  // A lone quote is both the first and the last character but no pair, so it stays, while two
  // quotes give an empty text. From ""a"" one pair goes and "a" remains. Quotes of the other kind
  // are left as ordinary characters.
  const TCase cases[] = {
      {R"("")", '"', ""},
      {R"(")", '"', R"(")"},
      {R"("a b")", '"', "a b"},
      {R"(""a"")", '"', R"("a")"},
      {R"("a)", '"', R"("a)"},
      {R"(a")", '"', R"(a")"},
      {"", '"', ""},
      {"'x'", '\'', "x"},
      {R"("x")", '\'', R"("x")"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(TrimQuotes(c.Text, c.Quote), c.Expected);
  }
}

} // namespace
} // namespace Orx::CmdLineParser
