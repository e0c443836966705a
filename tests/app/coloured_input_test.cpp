// End to end: a text that brings its own colours and other control sequences, on a terminal.
// Nothing matches inside a sequence, the sequences reach the terminal unchanged, and the text's
// own colours and attributes come back after each highlight. The terminal model reads both the
// input and gmk's output, and the cells must agree: outside the highlights exactly the input's,
// inside them the highlight's colours on the sides its rule sets and the input's elsewhere.

#include "tests/app/gmk_run.h"
#include "tests/app/screen_checks.h"
#include "tests/fakes/interactive_process.h"
#include "tests/fakes/line_ends.h"
#include "tests/fakes/terminal_model.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using Orx::Testing::Describe;
using Orx::Testing::DescribeCellOf;
using Orx::Testing::Gmk;
using Orx::Testing::ClosedAtTheEnd;
using Orx::Testing::LeftOtherwiseThanFound;
using Orx::Testing::OdditiesAdded;
using Orx::Testing::Printable;
using Orx::Testing::ScreenOf;
using Orx::Testing::SequencesAltered;
using Orx::Testing::TCellColors;
using Orx::Testing::TextAltered;
using Orx::Testing::TInteractiveProcess;
using Orx::Testing::TRunResult;
using Orx::Testing::TStdinKind;
using Orx::Testing::TStdoutKind;
using Orx::Testing::TTermColor;
using Orx::Testing::TTerminalModel;
using Orx::Testing::WithCrLfLineEnds;

/// The sides a highlight's rule sets; the others show the text's own colour.
struct THighlight {
  std::optional<TTermColor> Fg;
  std::optional<TTermColor> Bg;
};

TTermColor Palette(std::uint32_t index) {
  return TTermColor::Palette(index);
}

const THighlight DefaultRule = {Palette(15), Palette(5)}; // -t without -c: White,DarkMagenta
const THighlight ErrorPreset = {Palette(15), Palette(9)}; // -l "Error": White,LightRed

struct TCase {
  const char* Name;
  std::vector<std::string> Args;
  std::string Input;
  /// The visible text of the input, line ends as CR LF, each highlight in braces.
  std::string Marked;
  /// The colours of the highlights in order; the last one for any beyond.
  std::vector<THighlight> Highlights;
  /// The output's very bytes, where they are known.
  std::optional<std::string> Exact = std::nullopt;
};

std::string Repeated(const std::string& piece, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i)
    bytes += piece;
  return bytes;
}

const TCase Cases[] = {
    {"the digits of a colour sequence, and the same digits as text",
     {"-t", "31"},
     "x \x1b[31mred\x1b[0m 31 y\n",
     "x red {31} y\r\n",
     {DefaultRule},
     "x \x1b[31mred\x1b[0m \x1b[97;45m31\x1b[0m y\r\n"},
    {"a log preset inside a yellow line: yellow again after it",
     {"-l"},
     "\x1b[33mWARN the Error here stays yellow\x1b[0m\n",
     "WARN the {Error} here stays yellow\r\n",
     {ErrorPreset},
     "\x1b[33mWARN the \x1b[97;101mError\x1b[33;49m here stays yellow\x1b[0m\r\n"},
    {"a compiler's message, the letter of its erase-line sequences",
     {"-t", "K"},
     "\x1b[01;31m\x1b[Kerror:\x1b[m\x1b[K\n",
     "error:\r\n",
     {},
     "\x1b[01;31m\x1b[Kerror:\x1b[m\x1b[K\r\n"},
    {"a compiler's message, its bold red word",
     {"-t", "error"},
     "\x1b[01;31m\x1b[Kerror:\x1b[m\x1b[K\n",
     "{error}:\r\n",
     {DefaultRule}},
    {"256 colours around and between highlights",
     {"-t", "hit"},
     "\x1b[38;5;208mbefore hit \x1b[48;5;22mmid hit\x1b[0m after hit\n",
     "before {hit} mid {hit} after {hit}\r\n",
     {DefaultRule}},
    {"a background-only rule over 256 colours keeps the text's foreground",
     {"-c", "none,Blue", "-t", "hit"},
     "\x1b[38;5;208;48;5;22mhit and hit\x1b[0m\n",
     "{hit} and {hit}\r\n",
     {{std::nullopt, Palette(12)}}},
    {"a foreground-only rule over true colours keeps the text's background",
     {"-c", "yellow", "-t", "hit"},
     "\x1b[38;2;10;20;30;48;2;200;100;0mhit and hit\x1b[0m, hit\n",
     "{hit} and {hit}, {hit}\r\n",
     {{Palette(11), std::nullopt}}},
    {"a hyperlink: its text is highlighted, its address is not",
     {"-t", "Error"},
     "\x1b]8;;http://example.com/Error\x1b\\Error\x1b]8;;\x1b\\\n",
     "{Error}\r\n",
     {DefaultRule},
     "\x1b]8;;http://example.com/Error\x1b\\\x1b[97;45mError\x1b[0m\x1b]8;;\x1b\\\r\n"},
    {"a title ended by BEL inside coloured text",
     {"-t", "title"},
     "\x1b[32mthe \x1b]0;my title\x07title bar\x1b[0m\n",
     "the {title} bar\r\n",
     {DefaultRule}},
    {"an APC string swallows a candidate, CAN cancels a CSI before one",
     {"-t", "Error"},
     "\x1b[31mred \x1b_apc Error\x1b\\Error \x1b[1\x18"
     "Error\x1b[0m\n",
     "red {Error} {Error}\r\n",
     {DefaultRule}},
    {"bold under more colour changes than a window of them would hold",
     {"-t", "Error"},
     "\x1b[1m" + Repeated("\x1b[31m", 51) + "a Error b\x1b[0m\n",
     "a {Error} b\r\n",
     {DefaultRule}},
    {"a line's background under many foregrounds, as a diff pager colours it",
     {"-t", "Error"},
     "\x1b[48;5;22m" + Repeated("\x1b[38;5;7mw \x1b[38;5;117mx ", 15) + "Error y\x1b[0m\n",
     Repeated("w x ", 15) + "{Error} y\r\n",
     {DefaultRule}},
    {"after DECRC the terminal is in the pen DECSC saved",
     {"-t", "Error"},
     "\x1b[1;31mA\x1b" "7\x1b[0;32mB\x1b" "8C Error D\x1b[0m\n",
     "ABC {Error} D\r\n",
     {DefaultRule}},
    {"leaving the alternate screen restores the saved cursor's pen, as SCORC does",
     {"-t", "Error"},
     "\x1b[33m\x1b[?1049h\x1b[34mvi\x1b[?1049l Error \x1b[35m\x1b[s\x1b[36mx\x1b[u Error\x1b[0m\n",
     "vi {Error} x {Error}\r\n",
     {DefaultRule}},
    {"RIS and DECSTR reset the pen",
     {"-t", "Error"},
     "\x1b[4;31mx\x1b" "c Error \x1b[1;32my\x1b[!p Error\n",
     "x {Error} y {Error}\r\n",
     {DefaultRule}},
    {"underline styles, overline and the colon forms",
     {"-t", "Error"},
     "\x1b[4:3;53;38:2::1:2:3;58:5:9mError x\x1b[0m\n",
     "{Error} x\r\n",
     {DefaultRule}},
    {"ESC at the very end of the input, no line end: the end cancels it, resets the green",
     {"-t", "end"},
     "\x1b[32mthe end\x1b",
     "the {end}\r\n",
     {DefaultRule},
     "\x1b[32mthe \x1b[97;45mend\x1b[32;49m\x1b\r\n\x18\x1b[0m"},
    {"input ending in its own colour gets a reset, a hyperlink cut in its address gets ST, "
     "which opens the link, and the link is closed",
     {"-t", "x"},
     "abc \x1b[31mred \x1b]8;;http://x",
     "abc red ", // the last line end is inside the string
     {DefaultRule},
     "abc \x1b[31mred \x1b]8;;http://x\r\n\x1b\\\x1b]8;;\x1b\\\x1b[0m"},
    {"a hyperlink left open is closed at the end",
     {"-t", "link"},
     "\x1b]8;;http://example.com/\x1b\\link text\n",
     "{link} text\r\n",
     {DefaultRule},
     "\x1b]8;;http://example.com/\x1b\\\x1b[97;45mlink\x1b[0m text\r\n\x1b]8;;\x1b\\"},
    {"a coloured hyperlink the text closes gets no byte more",
     {"-t", "link"},
     "\x1b[32m\x1b]8;id=3;http://e.com/\x07go link\x1b]8;;\x07\x1b[0m\n",
     "go {link}\r\n",
     {DefaultRule},
     "\x1b[32m\x1b]8;id=3;http://e.com/\x07go \x1b[97;45mlink\x1b[32;49m\x1b]8;;\x07\x1b[0m\r\n"},
    {"a hyperlink cut before its address: the ST that ends it closes the link",
     {"-t", "link"},
     "\x1b]8;;http://e.com/\x1b\\link\x1b]8;;",
     "{link}", // the line end gmk adds is inside the string, where it is no address
     {DefaultRule},
     "\x1b]8;;http://e.com/\x1b\\\x1b[97;45mlink\x1b[0m\x1b]8;;\r\n\x1b\\"},
    {"RIS inside a hyperlink closes it: no byte more",
     {"-t", "link"},
     "\x1b]8;;http://e.com/\x1b\\link \x1b" "c after link\n",
     "{link}  after {link}\r\n",
     {DefaultRule},
     "\x1b]8;;http://e.com/\x1b\\\x1b[97;45mlink\x1b[0m \x1b" "c after \x1b[97;45mlink\x1b[0m\r\n"},
    {"ESC at the end of a line: the first letter of the next ends it",
     {"-t", "x"},
     "\x1b[32ma x\x1b\nnext x\n",
     "a {x}\r\ne{x}t {x}\r\n",
     {DefaultRule}},
    {"a lone ESC before text takes the first letter",
     {"-t", "Error"},
     "\x1b"
     "Error here, Error\n",
     "rror here, {Error}\r\n",
     {DefaultRule}},
    {"a sequence inside a candidate: no match there",
     {"-t", "Error"},
     "Err\x1b[1mor and Error here\x1b[0m\n",
     "Error and {Error} here\r\n",
     {DefaultRule}},
    {"an item that is itself a colour sequence finds nothing",
     {"-t", "\x1b[31m"},
     "x \x1b[31mred\x1b[0m\n",
     "x red\r\n",
     {},
     "x \x1b[31mred\x1b[0m\r\n"},
    {"adjacent highlights on a blue background, the second without one",
     {"-c", "yellow,darkred", "-t", "foo", "-c", "lime", "-t", "bar"},
     "\x1b[44mxfoobarx foo\x1b[0m\n",
     "x{foo}{bar}x {foo}\r\n",
     {{Palette(11), Palette(1)}, {Palette(10), std::nullopt}, {Palette(11), Palette(1)}}},
    {"adjacent highlights on a blue background, the one without a background first",
     {"-c", "yellow,darkred", "-t", "foo", "-c", "lime", "-t", "bar"},
     "\x1b[44mxbarfoox\x1b[0m\n",
     "x{bar}{foo}x\r\n",
     {{Palette(10), std::nullopt}, {Palette(11), Palette(1)}}},
    {"bold and underlined text around a highlight",
     {"-t", "mid"},
     "\x1b[1mbold \x1b[4mmid\x1b[22m under mid\x1b[0m\n",
     "bold {mid} under {mid}\r\n",
     {DefaultRule}},
    {"the log presets on a coloured line",
     {"-l"},
     "\x1b[36m[info] job Failed: file not found\x1b[0m\n",
     "[info] job {Failed}: file {not found}\r\n",
     {{Palette(9), Palette(0)}, {Palette(13), Palette(0)}}},
    {"a case-sensitive item in coloured text",
     {"-s", "1", "-t", "Error"},
     "\x1b[35merror Error ERROR\x1b[0m\n",
     "error {Error} ERROR\r\n",
     {DefaultRule}},
};

/// Which highlight each cell of the marked text belongs to, -1 for none; the text without the
/// braces comes out in visible.
std::vector<int> HighlightOfEachCell(const std::string& marked, std::string& visible) {
  std::vector<int> highlight;
  int current = -1, count = 0;
  for (const char ch : marked) {
    if (ch == '{') {
      current = count++;
    } else if (ch == '}') {
      current = -1;
    } else {
      visible += ch;
      highlight.push_back(current);
    }
  }
  return highlight;
}

TCellColors Highlighted(TCellColors colors, const THighlight& highlight) {
  if (highlight.Fg)
    colors.Fg = *highlight.Fg;
  if (highlight.Bg)
    colors.Bg = *highlight.Bg;
  return colors;
}

/// What is wrong with the cells of output for the case, empty when nothing.
std::string CellProblems(const TCase& c, const TTerminalModel& input,
                         const TTerminalModel& output) {
  std::string visible;
  const std::vector<int> highlights = HighlightOfEachCell(c.Marked, visible);
  if (visible != input.Text())
    return "the case's marked text is not the input's visible text \"" + Printable(input.Text()) +
           "\"";
  const std::string text = TextAltered(input, output);
  if (!text.empty())
    return text;
  for (std::size_t i = 0; i < output.CellCount(); ++i) {
    const int highlight = highlights[i];
    TCellColors expected = input.Cell(i).Colors;
    if (highlight >= 0) {
      const std::size_t last = c.Highlights.size() - 1;
      expected = Highlighted(
          expected, c.Highlights[std::min<std::size_t>(static_cast<std::size_t>(highlight), last)]);
    }
    if (output.Cell(i).Colors != expected)
      return "cell " + std::to_string(i) + " is " + DescribeCellOf(output, i) + ", not in " +
             Describe(expected) + (highlight >= 0 ? " (highlight " : " (outside the highlights") +
             (highlight >= 0 ? std::to_string(highlight) + ")" : ")");
  }
  return {};
}

/// Every promise for the output of the case's input; fails with what is wrong.
void ExpectTheInputsOwnCellsAndSequences(const TCase& c, const std::string& output) {
  const TTerminalModel input = ScreenOf(ClosedAtTheEnd(WithCrLfLineEnds(c.Input)));
  const TTerminalModel screen = ScreenOf(output);
  const std::string context = std::string(c.Name) + ", output \"" + Printable(output) + "\"";
  EXPECT_EQ(CellProblems(c, input, screen), "") << context;
  EXPECT_EQ(SequencesAltered(input, screen), "") << context;
  EXPECT_EQ(OdditiesAdded(input, screen), "") << context;
  EXPECT_EQ(LeftOtherwiseThanFound(screen), "") << context;
  if (c.Exact) {
    EXPECT_EQ(Printable(output), Printable(*c.Exact)) << c.Name;
  }
}

TEST(GmkColouredInput, OnATerminalTheTextKeepsItsSequencesAndItsColoursAroundHighlights) {
  for (const TCase& c : Cases) {
    const TRunResult r = Gmk(c.Args, c.Input);
    EXPECT_EQ(r.ExitCode, 0) << c.Name;
    ExpectTheInputsOwnCellsAndSequences(c, r.Output);
  }
}

// With standard output redirected gmk reads no input and writes its text values as they are:
// the same texts as values, sequences and all, must come out byte for byte, with nothing added.
TEST(GmkColouredInput, OnAPipeTheTextComesOutAsItCameIn) {
  for (const TCase& c : Cases) {
    std::vector<std::string> args = c.Args;
    args.push_back(c.Input);
    const TRunResult r = Gmk(args, {}, TStdinKind::Closed, TStdoutKind::Pipe);
    EXPECT_EQ(r.ExitCode, 0) << c.Name;
    EXPECT_EQ(Printable(r.Output), Printable(c.Input)) << c.Name;
  }
}

// The first line ends inside a CSI: the terminal acts on the LF there and the sequence goes on
// in the next line, which gmk reads as a batch of its own, after the first is on the screen.
TEST(GmkColouredInput, ASequenceSplitBetweenTwoLinesGoesOnInTheSecond) {
  const std::string first = "x \x1b[3\n", second = "1mError here, no mError\n";
  const TCase c = {"a CSI split between two batches",
                   {"-t", "Error", "-c", "yellow", "-t", "mError"},
                   first + second,
                   "x \r\n{Error} here, no {mError}\r\n",
                   {DefaultRule, {Palette(11), std::nullopt}}};
  TInteractiveProcess gmk(GMK_EXE_PATH, c.Args);
  gmk.WriteInput(first);
  ASSERT_TRUE(gmk.WaitForOutputEnding("x \x1b[3\r\n", 10000))
      << "the first line did not come out alone: \"" << Printable(gmk.Output()) << "\"";
  gmk.WriteInput(second);
  EXPECT_EQ(gmk.Finish(), 0);
  ExpectTheInputsOwnCellsAndSequences(c, gmk.Output());
  // The whole text in one piece is read alike.
  EXPECT_EQ(Printable(Gmk(c.Args, c.Input).Output), Printable(gmk.Output()));
}

// The checks above, each shown to reject the fault it is there for, where the others may not.
TEST(ScreenChecks, RejectTheFaultEachIsThereFor) {
  struct Case {
    const char* Name;
    std::string Input;
    std::string Output;
    bool TextWrong, SequencesWrong, OdditiesWrong;
  };
  const Case cases[] = {
      {"only an SGR added", "a\x1b[Kb", "a\x1b[1mb\x1b[0m\x1b[K", false, false, false},
      {"a sequence dropped", "a\x1b[Kb", "ab", false, true, true},
      {"a sequence turned into another", "a\x1b[Kb", "a\x1b[Jb", false, true, true},
      {"a sequence added that is no SGR", "ab", "a\x1b[Kb", false, true, true},
      {"two sequences swapped", "\x1b[31mx\x1b[Ky", "\x1b[Kx\x1b[31my", false, true, false},
      {"a string ended otherwise", "\x1b]0;t\x07x", "\x1b]0;t\x1b\\x", false, true, true},
      {"an SGR written into a sequence in progress", "x\x1b[3", "x\x1b[3\x1b[0m", false, true,
       true},
      {"the text altered", "ab", "a b", true, false, false},
  };
  for (const Case& c : cases) {
    const TTerminalModel input = ScreenOf(c.Input), output = ScreenOf(c.Output);
    EXPECT_EQ(!TextAltered(input, output).empty(), c.TextWrong) << c.Name;
    EXPECT_EQ(!SequencesAltered(input, output).empty(), c.SequencesWrong) << c.Name;
    EXPECT_EQ(!OdditiesAdded(input, output).empty(), c.OdditiesWrong) << c.Name;
  }
}

} // namespace
