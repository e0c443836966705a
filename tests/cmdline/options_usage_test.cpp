// The options list of the help screen: layouts, widths, wrapping and the program's own list.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/program_options.h"
#include "cmdline/cmd_line_parser.h"
#include "fake_command_line_source.h"
#include "support/strings.h"

namespace Orx::CmdLineParser {
namespace {

using GMK::App::RegisterProgramOptions;
using Testing::TFakeCommandLineSource;
using Testing::WordsSource;

// The fixture file is kept with LF line ends so that it reads well and survives editors; the
// program's text uses CR LF. Reading drops every CR, turns each LF into CR LF and drops the one
// line end after the last line, as the options list itself has no line end at its end.
std::string ReadFixture(const std::string& name) {
  // Binary mode hands over the bytes as they are stored. In text mode Windows would fold CR LF
  // before the loop below sees it, and the result would depend on the platform.
  std::ifstream file(std::string(GMK_CMDLINE_FIXTURES_DIR) + "/" + name, std::ios::binary);
  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. A missing file
  // is reported with its name and leaves the text empty.
  EXPECT_TRUE(file.is_open()) << name;
  std::stringstream content;
  content << file.rdbuf();
  std::string text;
  // For example, "a\r\nb\n" grows to "a\r\nb\r\n" here and leaves the function as "a\r\nb".
  for (char c : content.str()) {
    if (c == '\r')
      continue;
    if (c == '\n')
      text += "\r\n";
    else
      text += c;
  }
  // Only one line end goes: a fixture that ends in an empty line keeps the line end before it, so
  // the comparison notices the extra line.
  if (text.ends_with("\r\n"))
    text.resize(text.size() - 2);
  return text;
}

Strings::TStringArray Lines(const std::string& text) {
  Strings::TStringArray lines;
  Strings::SplitStr(text, "\r\n", lines);
  return lines;
}

// Each test gets its own parser with nothing registered, so a test must register its options and
// choose a layout before it asks for the usage text.
class OptionsUsageTest : public ::testing::Test {
protected:
  // The application's call.
  std::string ProgramUsage() { return Parser.OptionsUsageStr("  ", "info", 110, "  ", 30); }

  // Source has to stand before Parser: members are constructed in the order of their declaration,
  // and Parser is constructed from Source.
  TFakeCommandLineSource Source = WordsSource({});
  TZnCmdLineParser Parser{Source};
};

TEST_F(OptionsUsageTest, ProgramOptionsListMatchesTheFixture) {
  RegisterProgramOptions(Parser);
  Parser.SetUsageFormat(ufTwoColumns);
  EXPECT_EQ(ProgramUsage(), ReadFixture("options_usage.txt"));
}

// The same facts again, so that a fixture whose blanks an editor stripped cannot hide a fault.
TEST_F(OptionsUsageTest, ProgramOptionsListColumns) {
  RegisterProgramOptions(Parser);
  Parser.SetUsageFormat(ufTwoColumns);
  const std::string usage = ProgramUsage();
  const Strings::TStringArray lines = Lines(usage);
  // ASSERT ends the test here if there are fewer lines, since lines[0] to lines[2] are read next.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "  -t, --glowmark=STR            Text to be highlighted.");
  EXPECT_EQ(lines[1],
            "  -c, --colors=FgColor[,BgColor]  The foreground and background color used to "
            "highlight the specified text. ");
  // The names take 2 + 4 + 26 = 32 characters, two more than the names width of 30, so this
  // description starts at 34 instead of 32. Its first 74 characters, the last blank included, end
  // at 108; the next word, "See", would reach 111 and goes to the following line, which is
  // indented by the regular 30 + 2.
  EXPECT_EQ(lines[1].size(), 108u);
  EXPECT_EQ(lines[2], std::string(32, ' ') + "See the list of available colors below.");
  // The option "?" is registered, as parsing "/?" gives no error, but it must not be listed.
  EXPECT_EQ(usage.find("-?"), std::string::npos);
  // Without a short name the long one still starts at 2 + 4 = 6, and 6 + 9 + 15 fills the names
  // width of 30 before the two blanks of the delimiter.
  EXPECT_NE(
      usage.find("\r\n      --license" + std::string(15, ' ') + "  Display program license.\r\n"),
      std::string::npos);
  EXPECT_TRUE(usage.ends_with("\r\n      --home" + std::string(18, ' ') +
                              "  Opens program home page in the default browser."));
  for (const std::string& line : lines)
    EXPECT_LE(line.size(), 110u) << line;
}

// Three ways to get an empty list: no options at all, a group name that differs in case, and a
// hidden option, which stays out of the last result too. An empty group name lists options of
// every group, here one registered under "info".
TEST_F(OptionsUsageTest, EmptyWhenNothingIsListed) {
  EXPECT_EQ(ProgramUsage(), "");
  Parser.RegisterShortOption("?", vtNone, false, true, "", "", "info");
  Parser.RegisterOption("h", "help", vtNone, false, false, "Show this help.", "", "info");
  EXPECT_EQ(Parser.OptionsUsageStr("  ", "Info", 110, "  ", 30), ""); // groups compare exactly
  EXPECT_EQ(Parser.OptionsUsageStr("  ", "", 110, "  ", 30), "  -h, --help  Show this help.");
}

TEST_F(OptionsUsageTest, NamesWidthNotBelowTheLineLengthFallsBackTo90And30) {
  RegisterProgramOptions(Parser);
  Parser.SetUsageFormat(ufTwoColumns);
  const std::string fallback = Parser.OptionsUsageStr("  ", "info", 90, "  ", 30);
  // Shows that a line length of 90 gives another text than 110. Without this, the two comparisons
  // below could pass even if the fallback were never used.
  EXPECT_NE(fallback, ProgramUsage());
  // Equal widths already count as "not below", so 40 and 40 fall back just as 20 and 50 do.
  EXPECT_EQ(Parser.OptionsUsageStr("  ", "info", 40, "  ", 40), fallback);
  EXPECT_EQ(Parser.OptionsUsageStr("  ", "info", 20, "  ", 50), fallback);
}

// One option of each shape, in every layout.
class OptionShapesTest : public OptionsUsageTest {
protected:
  // The four shapes cover long and short names, required and optional values, and given and empty
  // value names. An empty value name is shown as ARG, an optional value stands in brackets, and a
  // long name is joined to its placeholder by "=" where a short one uses a blank.
  void SetUp() override {
    Parser.RegisterOption("a", "alpha", vtRequired, false, false, "Alpha.", "", "");
    Parser.RegisterOption("", "beta", vtOptional, false, false, "Beta.", "B", "");
    Parser.RegisterOption("x", "", vtRequired, false, false, "Ex.", "N", "");
    Parser.RegisterOption("o", "", vtOptional, false, false, "", "", "");
  }
  std::string Usage(std::int32_t format) {
    Parser.SetUsageFormat(format);
    return Parser.OptionsUsageStr(" ", "", 80, " ", 40);
  }
};

// Nothing is padded in this layout: a description follows its names after the one-blank delimiter.
// The last option has no description, and no delimiter is left behind it.
TEST_F(OptionShapesTest, Plain) {
  EXPECT_EQ(Usage(ufPlain), " -a, --alpha=ARG Alpha.\r\n"
                            " --beta=[B] Beta.\r\n"
                            " -x N Ex.\r\n"
                            " -o [ARG]");
}

// MaxNames is 2 + 11 + 2 = 15 from "-a, --alpha=ARG"; the placeholders of -x and -o are not
// measured, as other options have long names, but are shown.
TEST_F(OptionShapesTest, Aligned) {
  EXPECT_EQ(Usage(ufAligned), " -a, --alpha=ARG Alpha.\r\n"
                              " --beta=[B]      Beta.\r\n"
                              " -x N            Ex.\r\n"
                              " -o [ARG]");
}

// MaxShort 2, MaxLong 11: long names start at column 5, descriptions at 1 + 2 + 11 + 2 = 16.
TEST_F(OptionShapesTest, TwoColumns) {
  EXPECT_EQ(Usage(ufTwoColumns), " -a, --alpha=ARG Alpha.\r\n"
                                 "     --beta=[B]  Beta.\r\n"
                                 " -x N            Ex.\r\n"
                                 " -o [ARG]");
}

// The names column is as wide as "-x NUM", 2 + 1 + 3 = 6, so "-y" gets four blanks of padding and
// one of the delimiter.
TEST_F(OptionsUsageTest, ShortPlaceholderCountsWhenNoOptionHasALongName) {
  Parser.RegisterOption("x", "", vtRequired, false, false, "Ex.", "NUM", "");
  Parser.RegisterOption("y", "", vtNone, false, false, "Why.", "", "");
  Parser.SetUsageFormat(ufTwoColumns);
  EXPECT_EQ(Parser.OptionsUsageStr("", "", 80, " ", 40), "-x NUM Ex.\r\n"
                                                         "-y     Why.");
}

// The two blanks before "--home" are the width of the joiner ", " alone, with 0 added for the
// short names.
TEST_F(OptionsUsageTest, HiddenShortNameStillReservesTheJoinerInTwoColumns) {
  Parser.RegisterShortOption("?", vtNone, false, true, "", "", "");
  Parser.RegisterLongOption("home", vtNone, false, false, "Home.", "", "");
  Parser.SetUsageFormat(ufTwoColumns);
  // MaxShort is 0 (only listed options are measured), but one option has a short name.
  EXPECT_EQ(Parser.OptionsUsageStr("", "", 80, " ", 40), "  --home Home.");
}

// The names column is 3 wide, from "-bb", so "-a" is followed by one blank of padding and two of
// the delimiter, although no description comes after them.
TEST_F(OptionsUsageTest, EmptyDescriptionKeepsItsBlanksUnlessLast) {
  Parser.RegisterOption("a", "", vtNone, false, false, "", "", "");
  Parser.RegisterOption("bb", "", vtNone, false, false, "B.", "", "");
  Parser.SetUsageFormat(ufAligned);
  EXPECT_EQ(Parser.OptionsUsageStr("", "", 80, "  ", 40), "-a   \r\n"
                                                          "-bb  B.");
}

// The infos are added in the reverse order of the options and by either name, yet each is printed
// below its own option. Every line of an info is indented, the empty one included, while the line
// end that closes the info is dropped.
TEST_F(OptionsUsageTest, ExtraInfoFollowsItsOption) {
  Parser.RegisterOption("a", "alpha", vtNone, false, false, "Alpha.", "", "");
  Parser.RegisterOption("", "beta", vtNone, false, false, "Beta.", "", "");
  Parser.AddOptionExtraInfo({"beta", 3, "one\r\n\r\ntwo\r\n"});
  Parser.AddOptionExtraInfo({"a", 1, "x"});
  EXPECT_EQ(Parser.OptionsUsageStr("", "", 80, " ", 40), "-a, --alpha Alpha.\r\n"
                                                         " x\r\n"
                                                         "--beta      Beta.\r\n"
                                                         "   one\r\n"
                                                         "   \r\n"
                                                         "   two");
}

// Both options come out as empty text but still take their line: one line end parts the two
// options, the second parts "b" from its note.
TEST_F(OptionsUsageTest, UnknownFormatKeepsOnlyTheExtraInfo) {
  Parser.RegisterOption("a", "alpha", vtNone, false, false, "Alpha.", "", "");
  Parser.RegisterOption("b", "", vtNone, false, false, "Bee.", "", "");
  Parser.AddOptionExtraInfo({"b", 2, "note"});
  Parser.SetUsageFormat(7);
  EXPECT_EQ(Parser.OptionsUsageStr("", "", 80, " ", 40), "\r\n\r\n  note");
}

// Positions count from 1, and -1 means that no break was found. In "a b" the blank is at 2, so 3
// and 2 both give 2, while 0 and 4 lie outside the text and give -1. The 13-character row holds
// punctuation that must not break a line.
TEST(FindBreakPos, LastBreakCharacterAtOrBeforeThePosition) {
  struct TCase {
    const char* Text;
    std::int32_t Position;
    std::int32_t Expected;
  };
  const TCase cases[] = {
      {"", 1, -1},     {"a b", 0, -1},  {"a b", 4, -1},
      {"a b", 3, 2},   {"a b", 2, 2},   {"a b", 1, -1},
      {"a-b c", 3, 2}, {"a-b c", 5, 4}, {"a&b'c/d?e_f`g", 13, -1},
      {"ab12", 4, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(FindBreakPos(c.Text, c.Position), c.Expected);
  }
}

TEST(FindBreakPos, ExactlyTheBreakCharacters) {
  const std::string breakChars = " \",@!#$%()*+-.:;<=>[\\]^{|}~";
  // Guards the literal above, where a slip in an escape would change the set without notice.
  ASSERT_EQ(breakChars.size(), 27u);
  // Code 0 is left out; codes from 128 up are included, so no byte outside ASCII may count as a
  // break. Tab, CR and LF are not breaks either.
  for (int code = 1; code < 256; ++code) {
    const char c = static_cast<char>(code);
    const bool isBreak = breakChars.find(c) != std::string::npos;
    EXPECT_EQ(FindBreakPos(std::string(1, c), 1), isBreak ? 1 : -1) << "code " << code;
  }
}

// A text is left alone only if it is shorter than the line length, so 7 characters at length 7 do
// wrap. Continuation lines have MaxLineLen minus Indent characters for text: at 6 and 2 a long
// word is cut into pieces of 4. If that leaves no room, as with 4 and 5, the pieces are MaxLineLen
// long and the indent comes on top.
TEST(WrapText, Lines) {
  struct TCase {
    const char* Title;
    const char* Text;
    std::int32_t MaxLineLen;
    std::int32_t Indent;
    const char* Expected;
  };
  const TCase cases[] = {
      {"shorter than the line", "aaa bbb", 10, 2, "aaa bbb"},
      {"not longer than the indent", "abc   ", 10, 6, "abc   "},
      {"no line length", "aaa bbb ccc", 0, 2, "aaa bbb ccc"},
      {"exactly the line length breaks", "aaa bbb", 7, 2, "aaa \r\n  bbb"},
      {"first line keeps its break char", "aa-bb-cc-dd", 7, 0, "aa-bb-\r\ncc-dd"},
      {"continuations trimmed", "aaaa bbb ccc ddd", 6, 2, "aaaa \r\n  bbb\r\n  ccc\r\n  ddd"},
      {"long first word cut at the line length", "abcdefghij kl", 6, 2, "abcdef\r\n  ghij\r\n  kl"},
      {"long continuation word cut at the width", "ab cdefghijkl", 6, 2,
       "ab \r\n  cdef\r\n  ghij\r\n  kl"},
      {"no room right of the indent", "ab cdefgh", 4, 5, "ab \r\n     cdef\r\n     gh"},
      {"end of the whole trimmed", "aa bb   ", 4, 0, "aa \r\nbb"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    EXPECT_EQ(WrapText(c.Text, c.MaxLineLen, c.Indent), c.Expected);
  }
}

} // namespace
} // namespace Orx::CmdLineParser
