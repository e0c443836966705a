// The terminal writer: the program's colours over the text's own pen, the way back to that pen
// after a highlight, what the end of the text closes, and what a signal handler would write at
// every point where a write to the terminal stops. A terminal model that knows nothing of the
// product judges the screens.

#include "terminal/writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/out_stream.h"
#include "tests/app/screen_checks.h"
#include "tests/fakes/memory_terminal.h"
#include "tests/fakes/terminal_model.h"

namespace Orx::Terminal {
namespace {

using Testing::HyperlinkLeftOpen;
using Testing::Printable;
using Testing::TTerminalModel;

constexpr std::int8_t Default = TTerminalColors::TerminalDefault;
constexpr TTerminalColors WhiteOnDarkMagenta{15, 5};
constexpr TTerminalColors NoColors{};

/// One call on the writer: text, a change of the program's colours, or a flush.
struct TStep {
  enum class TKind { Text, Colors, Flush };
  TKind Kind;
  std::string Bytes;
  TTerminalColors Colors;
};

TStep Text(std::string bytes) { return {TStep::TKind::Text, std::move(bytes), {}}; }
TStep Colors(TTerminalColors colors) { return {TStep::TKind::Colors, {}, colors}; }
TStep FlushStep() { return {TStep::TKind::Flush, {}, {}}; }

/// The steps around one highlighted word, as the engine makes them.
std::vector<TStep> Highlighted(std::string word, TTerminalColors colors = WhiteOnDarkMagenta) {
  return {Colors(colors), Text(std::move(word)), Colors(NoColors)};
}

void RunSteps(TTerminalWriter& writer, const std::vector<TStep>& steps) {
  for (const TStep& step : steps) {
    switch (step.Kind) {
    case TStep::TKind::Text:
      writer.Text(step.Bytes);
      break;
    case TStep::TKind::Colors:
      writer.SetColors(step.Colors);
      break;
    case TStep::TKind::Flush:
      writer.Flush();
      break;
    }
  }
  writer.EndText();
}

/// What the terminal receives for the steps, the end of the text included.
std::string Written(const std::vector<TStep>& steps, std::size_t bufferSize = 4096) {
  TStringSink screen;
  Testing::TMemoryTerminalDevice device(screen);
  TTerminalWriter writer(device, bufferSize);
  RunSteps(writer, steps);
  return screen.Data;
}

std::vector<TStep> Join(std::initializer_list<std::vector<TStep>> parts) {
  std::vector<TStep> steps;
  for (const auto& part : parts)
    steps.insert(steps.end(), part.begin(), part.end());
  return steps;
}

std::string Repeated(const std::string& piece, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i)
    bytes += piece;
  return bytes;
}

TEST(TerminalWriter, AfterAHighlightTheTextGoesOnInItsOwnPen) {
  struct Case {
    const char* Name;
    std::vector<TStep> Steps;
    std::string Expected;
  };
  const std::string hl = "\x1b[97;45mError";
  const Case cases[] = {
      {"plain text: the sequences of the sixteen colours, a reset back",
       Join({{Text("a ")}, Highlighted("Error"), {Text(" b")}}),
       "a " + hl + "\x1b[0m b"},
      {"bold stays after more colours than any window of them would hold",
       Join({{Text("\x1b[1m" + Repeated("\x1b[31m", 51) + "a ")}, Highlighted("Error"),
             {Text(" b")}}),
       "\x1b[1m" + Repeated("\x1b[31m", 51) + "a " + hl + "\x1b[31;49m b\x1b[0m"},
      {"a line's background under many foregrounds",
       Join({{Text("\x1b[48;5;22m" + Repeated("\x1b[38;5;7mw ", 30))}, Highlighted("Error"),
             {Text(" x")}}),
       "\x1b[48;5;22m" + Repeated("\x1b[38;5;7mw ", 30) + hl + "\x1b[38;5;7;48;5;22m x\x1b[0m"},
      {"DECRC brings back what DECSC saved",
       Join({{Text("\x1b[1;31mA\x1b" "7\x1b[0;32mB\x1b" "8C ")}, Highlighted("Error"),
             {Text(" D")}}),
       "\x1b[1;31mA\x1b" "7\x1b[0;32mB\x1b" "8C " + hl + "\x1b[31;49m D\x1b[0m"},
      {"SCORC likewise",
       Join({{Text("\x1b[35m\x1b[s\x1b[36mx\x1b[u ")}, Highlighted("Error"), {Text("z")}}),
       "\x1b[35m\x1b[s\x1b[36mx\x1b[u " + hl + "\x1b[35;49mz\x1b[0m"},
      {"RIS resets everything",
       Join({{Text("\x1b[1;31mx\x1b" "c")}, Highlighted("Error")}),
       "\x1b[1;31mx\x1b" "c" + hl + "\x1b[0m"},
      {"so does DECSTR",
       Join({{Text("\x1b[4;31mx\x1b[!p")}, Highlighted("Error")}),
       "\x1b[4;31mx\x1b[!p" + hl + "\x1b[0m"},
      {"leaving the alternate screen restores the saved cursor and its pen",
       Join({{Text("\x1b[33m\x1b[?1049h\x1b[34mvi\x1b[?1049l ")}, Highlighted("Error"),
             {Text("z")}}),
       "\x1b[33m\x1b[?1049h\x1b[34mvi\x1b[?1049l " + hl + "\x1b[33;49mz\x1b[0m"},
      {"a true colour in the colon form comes back as it came",
       Join({{Text("\x1b[38:2::1:2:3m")}, Highlighted("Error"), {Text("z")}}),
       "\x1b[38:2::1:2:3m" + hl + "\x1b[38:2::1:2:3;49mz\x1b[0m"},
      {"a highlight of one side gives back that side alone",
       Join({{Text("\x1b[44m")}, Highlighted("ab", {9, Default}), {Text("c")}}),
       "\x1b[44m\x1b[91mab\x1b[39mc\x1b[0m"},
      {"into a highlight only the sides that differ",
       Join({{Text("\x1b[1;97m")}, Highlighted("ab", {15, 4}), {Text("z")}}),
       "\x1b[1;97m\x1b[44mab\x1b[49mz\x1b[0m"},
      {"from one highlight straight into another",
       Join({{Text("\x1b[3m")}, {Colors({15, 5}), Text("a"), Colors({11, 5}), Text("b")},
             {Colors(NoColors), Text("z")}}),
       "\x1b[3m\x1b[97;45ma\x1b[93mb\x1b[39;49mz\x1b[0m"},
      {"a highlight at the end needs no way back before the reset",
       Join({{Text("\x1b[3m")}, Highlighted("Error")}),
       "\x1b[3m" + hl + "\x1b[0m"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Printable(Written(c.Steps)), Printable(c.Expected)) << c.Name;
}

// The colours a terminal may read otherwise than the pen does go back to it as the text wrote
// them: the colon forms, which terminals split into fields in more than one way, and codes
// without a meaning here. The ';' forms and the sixteen colours mean one thing everywhere and
// may be written anew.
TEST(TerminalWriter, GivesTheColoursBackAsTheTextWroteThem) {
  struct Case {
    std::string Sgr;       ///< the parameters of the text's SGR
    std::string Pen;       ///< FormatPen of the pen it leaves
    std::string AfterHighlight; ///< the sequence after a highlight in White on DarkMagenta
  };
  const Case cases[] = {
      // Colon forms: without the colour-space field, with an empty one, with one.
      {"38:2:255:128:0", "0;38:2:255:128:0", "\x1b[38:2:255:128:0;49m"},
      {"38:2::255:128:0", "0;38:2::255:128:0", "\x1b[38:2::255:128:0;49m"},
      {"38:2:0:255:128:0", "0;38:2:0:255:128:0", "\x1b[38:2:0:255:128:0;49m"},
      {"38:5:208", "0;38:5:208", "\x1b[38:5:208;49m"},
      {"48:2:1:2:3", "0;48:2:1:2:3", "\x1b[39;48:2:1:2:3m"},
      {"48:2::1:2:3", "0;48:2::1:2:3", "\x1b[39;48:2::1:2:3m"},
      {"48:5:22", "0;48:5:22", "\x1b[39;48:5:22m"},
      {"38:5:208;48:2::1:2:3", "0;38:5:208;48:2::1:2:3", "\x1b[38:5:208;48:2::1:2:3m"},
      // The underline colour: no highlight changes it, so only FormatPen writes it.
      {"4;58:2::9:8:7", "0;4;58:2::9:8:7", "\x1b[39;49m"},
      {"58:2:9:8:7", "0;58:2:9:8:7", "\x1b[39;49m"},
      {"58:5:9", "0;58:5:9", "\x1b[39;49m"},
      // The ';' forms and the sixteen colours, written anew.
      {"38;5;208", "0;38;5;208", "\x1b[38;5;208;49m"},
      {"38;2;255;128;0", "0;38;2;255;128;0", "\x1b[38;2;255;128;0;49m"},
      {"48;5;22", "0;48;5;22", "\x1b[39;48;5;22m"},
      {"48;2;1;2;3", "0;48;2;1;2;3", "\x1b[39;48;2;1;2;3m"},
      {"38;5;208;48;2;1;2;3", "0;38;5;208;48;2;1;2;3", "\x1b[38;5;208;48;2;1;2;3m"},
      {"58;5;9", "0;58;5;9", "\x1b[39;49m"},
      {"31;44", "0;31;44", "\x1b[31;44m"},
      {"038;05;0208", "0;38;5;208", "\x1b[38;5;208;49m"},
      // Codes without a meaning here: a side's come back after the side.
      {"66;31", "0;31;66", "\x1b[31;49m"},
      {"38:2:1:2", "0;38:2:1:2", "\x1b[39;38:2:1:2;49m"},
      {"1;3;4;38:2:1:2;44", "0;1;3;4;44;38:2:1:2", "\x1b[39;38:2:1:2;44m"},
      {"33;38;3;1;2;3", "0;33;38;3;1;2;3", "\x1b[33;38;3;1;2;3;49m"},
      {"38;5;256;44", "0;44;38;5;256", "\x1b[39;38;5;256;44m"},
      {"48:3:1:2:3", "0;48:3:1:2:3", "\x1b[39;49;48:3:1:2:3m"},
      {"1;3;4;38;3;1;2;3;48:3:1:2:3", "0;1;3;4;38;3;1;2;3;48:3:1:2:3",
       "\x1b[39;38;3;1;2;3;49;48:3:1:2:3m"},
      {"38:2:1:2;32", "0;32", "\x1b[32;49m"},
      // Mixtures in one SGR.
      {"1;38:2::255:128:0;48;5;22;4:3", "0;1;4:3;38:2::255:128:0;48;5;22",
       "\x1b[38:2::255:128:0;48;5;22m"},
      {"38:5:9;48;2;1;2;3;58:2::4:5:6;66", "0;38:5:9;48;2;1;2;3;58:2::4:5:6;66",
       "\x1b[38:5:9;48;2;1;2;3m"},
      {"38;5;9;38:5:9", "0;38:5:9", "\x1b[38:5:9;49m"},
      {"38:5:9;38;5;9", "0;38;5;9", "\x1b[38;5;9;49m"},
      // A colon group too long to keep as the colour is kept as a code without a meaning, after
      // its side, and dropped where it is too long for that too, the side left as it was.
      {"31;38:2:1:00000255:0000128:0000", "0;38:2:1:00000255:0000128:0000",
       "\x1b[38:2:1:00000255:0000128:0000;49m"},
      {"31;38:2:1:0000000255:000000128:000", "0;31;38:2:1:0000000255:000000128:000",
       "\x1b[31;38:2:1:0000000255:000000128:000;49m"},
      {"31;38:2:1:00000000255:000000128:000", "0;31", "\x1b[31;49m"},
  };
  for (const Case& c : cases) {
    TPen pen;
    ApplySgr(pen, c.Sgr);
    char out[MaxPenParameters];
    EXPECT_EQ(std::string(out, FormatPen(pen, out)), c.Pen) << c.Sgr;
    const std::string text = "\x1b[" + c.Sgr + "m";
    const std::string written = Written(Join({{Text(text + "a ")}, Highlighted("E"), {Text("z")}}));
    EXPECT_EQ(Printable(written),
              Printable(text + "a \x1b[97;45mE" + c.AfterHighlight + "z\x1b[0m"))
        << c.Sgr;
  }
}

TEST(TerminalWriter, TheEndOfTheTextClosesWhatItLeftOpenAndResetsItsColours) {
  struct Case {
    const char* Name;
    std::vector<TStep> Steps;
    std::string Expected;
  };
  const Case cases[] = {
      {"plain text gets no byte more", {Text("abc\r\n")}, "abc\r\n"},
      {"a text in its own colour", {Text("abc \x1b[31mred")}, "abc \x1b[31mred\x1b[0m"},
      {"colours set before the last line end", {Text("\x1b[33;44mabc\r\n")},
       "\x1b[33;44mabc\r\n\x1b[0m"},
      {"colours the text reset itself", {Text("\x1b[31mred\x1b[0m\r\n")},
       "\x1b[31mred\x1b[0m\r\n"},
      {"a control sequence cut by the end is cancelled", {Text("abc Error \x1b[3")},
       "abc Error \x1b[3\x18"},
      {"and a colour under it reset", {Text("\x1b[1mabc\x1b[3")}, "\x1b[1mabc\x1b[3\x18\x1b[0m"},
      {"a lone ESC", {Text("abc\x1b")}, "abc\x1b\x18"},
      {"a string is ended by ST", {Text("x \x1b]0;title")}, "x \x1b]0;title\x1b\\"},
      {"an ESC inside a string", {Text("x \x1b]0;t\x1b")}, "x \x1b]0;t\x1b\x1b\\"},
      {"a hyperlink left open is closed", {Text("\x1b]8;;http://example.com/\x1b\\link\r\n")},
       "\x1b]8;;http://example.com/\x1b\\link\r\n\x1b]8;;\x1b\\"},
      {"one opened with BEL and parameters, in the text's colour",
       {Text("\x1b[31m\x1b]8;id=2;u\x07link")},
       "\x1b[31m\x1b]8;id=2;u\x07link\x1b]8;;\x1b\\\x1b[0m"},
      {"a hyperlink the text closed gets no byte more",
       {Text("\x1b]8;;u\x1b\\link\x1b]8;;\x1b\\\r\n")},
       "\x1b]8;;u\x1b\\link\x1b]8;;\x1b\\\r\n"},
      {"nor one that RIS closed", {Text("\x1b]8;;u\x1b\\link\x1b" "c after")},
       "\x1b]8;;u\x1b\\link\x1b" "c after"},
      {"an OSC 8 cut in its address: the ST that ends it opens the link, which is closed",
       {Text("x \x1b]8;;http://x")}, "x \x1b]8;;http://x\x1b\\\x1b]8;;\x1b\\"},
      {"one cut before its address: the ST that ends it closes the link",
       {Text("\x1b]8;;u\x1b\\link\x1b]8;;")}, "\x1b]8;;u\x1b\\link\x1b]8;;\x1b\\"},
      {"one cut after an ESC: the ST gives it up, the link stays open",
       {Text("\x1b]8;;u\x1b\\link\x1b]8;;\x1b")},
       "\x1b]8;;u\x1b\\link\x1b]8;;\x1b\x1b\\\x1b]8;;\x1b\\"},
      {"a link under a highlight at the end: the link closed, then the colours",
       {Text("\x1b]8;;u\x1b\\"), Colors(WhiteOnDarkMagenta), Text("link")},
       "\x1b]8;;u\x1b\\\x1b[97;45mlink\x1b]8;;\x1b\\\x1b[0m"},
      {"a highlight still in force", {Colors(WhiteOnDarkMagenta), Text("x")},
       "\x1b[97;45mx\x1b[0m"},
      {"colours set with no text after them write nothing",
       {Text("x"), Colors(WhiteOnDarkMagenta)}, "x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Printable(Written(c.Steps)), Printable(c.Expected)) << c.Name;
}

// ---- Random texts, as the engine hands them over: highlights only on text between sequences,
// the text's own sequences in pieces cut anywhere.

struct TScript {
  std::vector<TStep> Steps;
  std::string Text; ///< the text alone
  /// Per byte of Text, the program's colours over it.
  std::vector<TTerminalColors> Over;
};

const char* const TextSequences[] = {
    "\x1b[1m",         "\x1b[2m",          "\x1b[3m",           "\x1b[4m",
    "\x1b[4:3m",       "\x1b[21m",         "\x1b[5m",           "\x1b[7m",
    "\x1b[8m",         "\x1b[9m",          "\x1b[53m",          "\x1b[22m",
    "\x1b[24m",        "\x1b[27m",         "\x1b[55m",          "\x1b[0m",
    "\x1b[m",          "\x1b[31m",         "\x1b[92;44m",       "\x1b[39m",
    "\x1b[49m",        "\x1b[38;5;196m",   "\x1b[48;5;22m",     "\x1b[38;2;1;2;3m",
    "\x1b[48:2::9:8:7m", "\x1b[38:5:33m",  "\x1b[58;5;9m",      "\x1b[59m",
    "\x1b[1;31;4m",    "\x1b[0;33;45m",    "\x1b" "7",          "\x1b" "8",
    "\x1b[s",          "\x1b[u",           "\x1b" "c",          "\x1b[!p",
    "\x1b[?1049h",     "\x1b[?1049l",      "\x1b[?1047h",       "\x1b[?47l",
    "\x1b[?1048h",     "\x1b[?1048l",      "\x1b[?25l",         "\x1b[2K",
    "\x1b]8;;http://example.com/a\x1b\\", "\x1b]0;title\x07", "\x1b[31\x18",
    "\x1b[3\r\n1m",    "\x1b(B",
};

const char* const Words[] = {"a", "Error", "word", "\xc3\xa9t\xc3\xa9", "\r\n", "\t", "  ", "42"};

TTerminalColors RandomColors(std::mt19937& random) {
  const auto side = [&]() -> std::int8_t {
    return random() % 4 == 0 ? Default : static_cast<std::int8_t>(random() % 16);
  };
  TTerminalColors colors{side(), side()};
  if (colors == NoColors)
    colors.Fg = 14;
  return colors;
}

TScript RandomScript(std::mt19937& random, std::size_t tokens) {
  TScript script;
  // The bytes of the text not yet handed over, cut at random points.
  std::string pending;
  const auto handOver = [&] {
    while (!pending.empty()) {
      const std::size_t cut = 1 + random() % (pending.size() + 3);
      script.Steps.push_back(Text(pending.substr(0, cut)));
      pending.erase(0, std::min(cut, pending.size()));
    }
  };
  for (std::size_t i = 0; i < tokens; ++i) {
    const unsigned pick = random() % 10;
    std::string bytes;
    TTerminalColors over = NoColors;
    if (pick < 4) {
      bytes = TextSequences[random() % std::size(TextSequences)];
    } else if (pick == 4) {
      bytes = "\x1b]8;;http://example.com/" + std::string(50 + random() % 900, 'p') + "\x1b\\";
    } else {
      bytes = Words[random() % std::size(Words)];
      if (pick >= 8)
        over = RandomColors(random);
    }
    if (over != NoColors || (!script.Over.empty() && script.Over.back() != NoColors)) {
      handOver();
      script.Steps.push_back(Colors(over));
    }
    pending += bytes;
    script.Text += bytes;
    script.Over.insert(script.Over.end(), bytes.size(), over);
    if (random() % 7 == 0) {
      handOver();
      if (random() % 3 == 0)
        script.Steps.push_back(FlushStep());
    }
  }
  handOver();
  script.Steps.push_back(Colors(NoColors));
  return script;
}

/// The pen the program's colours make of the text's pen on a cell.
Testing::TCellColors Expected(Testing::TCellColors text, TTerminalColors over) {
  const auto palette = [](std::int8_t color) {
    return Testing::TTermColor::Palette(static_cast<std::uint32_t>(color));
  };
  if (over.Fg != Default)
    text.Fg = palette(over.Fg);
  if (over.Bg != Default)
    text.Bg = palette(over.Bg);
  return text;
}

/// Every cell of the screen holds the text's byte in the text's own pen, with the program's
/// colours over it where it highlights; "" when so.
std::string CompareCells(const TScript& script, const std::string& output) {
  TTerminalModel text, screen;
  text.Feed(script.Text);
  screen.Feed(output);
  if (screen.Text() != text.Text())
    return "the screen's text is not the text's";
  // Which byte of the text each cell comes from.
  std::vector<std::size_t> byteOfCell;
  {
    TTerminalModel walker;
    for (std::size_t at = 0; at < script.Text.size(); ++at) {
      const std::size_t before = walker.CellCount();
      walker.Feed(std::string_view(script.Text).substr(at, 1));
      for (std::size_t cell = before; cell < walker.CellCount(); ++cell)
        byteOfCell.push_back(at);
    }
  }
  for (std::size_t cell = 0; cell < screen.CellCount(); ++cell) {
    // A line end draws nothing; the writer gives it the text's own colours, so that a row
    // scrolled in is not filled with a highlight's background.
    if (std::string_view("\r\n\v\f").find(screen.Cell(cell).Byte) != std::string_view::npos)
      continue;
    const auto expected = Expected(text.Cell(cell).Colors, script.Over[byteOfCell[cell]]);
    const auto shown = screen.Cell(cell).Colors;
    if (!(shown == expected))
      return "cell " + std::to_string(cell) + " shows " + Testing::Describe(shown) +
             ", the text wants " + Testing::Describe(expected);
  }
  if (screen.InsideSequence())
    return "the screen ends inside a sequence";
  if (HyperlinkLeftOpen(screen))
    return "the screen ends in a hyperlink";
  if (!(screen.ColorsInForce() == Testing::TCellColors{}))
    return "the screen ends in " + Testing::Describe(screen.ColorsInForce());
  return "";
}

TEST(TerminalWriter, RandomTextsShowInTheirOwnPenUnderTheHighlights) {
  std::mt19937 random(20261225);
  for (int round = 0; round < 300; ++round) {
    const TScript script = RandomScript(random, 5 + random() % 120);
    for (const std::size_t bufferSize : {256u, 300u, 4096u}) {
      const std::string output = Written(script.Steps, bufferSize);
      ASSERT_EQ(CompareCells(script, output), "")
          << "round " << round << ", buffer " << bufferSize << ": " << Printable(script.Text);
    }
  }
}

/// The screen of bytes, read by a fresh model.
TTerminalModel Screen(std::string_view bytes) {
  TTerminalModel screen;
  screen.Feed(bytes);
  return screen;
}

/// Whether DECSTR came after the last OSC 8 that ended.
bool SoftResetSinceTheLastLink(const TTerminalModel& screen) {
  bool softReset = false;
  for (const Testing::TSeenSequence& seen : screen.Sequences()) {
    if (seen.Bytes.starts_with("\x1b]8;"))
      softReset = false;
    else if (seen.Bytes == "\x1b[!p")
      softReset = true;
  }
  return softReset;
}

TEST(TerminalWriter, AtEveryStopTheMendLeavesTheTerminalCleanAndBringsItBack) {
  // What some other program may do to the pen while this one is stopped.
  const std::string meanwhile = "\x1b[35;1;4m";
  std::mt19937 random(7);
  for (int round = 0; round < 120; ++round) {
    const TScript script = RandomScript(random, 5 + random() % 60);
    const std::size_t bufferSize = 256 + random() % 200;
    TStringSink screen;
    Testing::TMemoryTerminalDevice device(screen);
    device.Recording = true;
    device.PieceSize = 1 + random() % 40; // a terminal that fills up now and then
    TTerminalWriter writer(device, bufferSize);
    RunSteps(writer, script.Steps);
    const std::string& output = screen.Data;
    const TTerminalModel whole = Screen(output);
    for (const auto& stop : device.Stops) {
      const std::string_view before = std::string_view(output).substr(0, stop.End);
      const TTerminalModel left = Screen(std::string(before) + stop.Leave);
      ASSERT_FALSE(left.InsideSequence())
          << "round " << round << ", stop at " << stop.End << ": " << Printable(before);
      ASSERT_TRUE(left.ColorsInForce() == Testing::TCellColors{})
          << "round " << round << ", stop at " << stop.End << ": "
          << Testing::Describe(left.ColorsInForce());
      // With nothing coloured so far there is no pen to bring back, and no reset is written:
      // what another program leaves is its own business then.
      const std::string other = stop.Resume.rfind("\x1b[0", 0) == 0 ? meanwhile : "";
      const TTerminalModel resumed = Screen(std::string(before) + stop.Leave + other +
                                            stop.Resume + std::string(output.substr(stop.End)));
      ASSERT_EQ(FirstDifferentCell(resumed, whole), std::nullopt)
          << "round " << round << ", stop at " << stop.End << ": " << Printable(before)
          << " | resume " << Printable(stop.Resume);
      // No hyperlink is left open, and the resume opens the one that was, unless DECSTR came
      // after it, which closes it in some terminals.
      ASSERT_FALSE(HyperlinkLeftOpen(left))
          << "round " << round << ", stop at " << stop.End << ": " << Printable(before)
          << " | leave " << Printable(stop.Leave);
      const bool linkBefore = HyperlinkLeftOpen(Screen(before));
      const bool linkResumed = HyperlinkLeftOpen(Screen(std::string(before) + stop.Leave + other +
                                                        stop.Resume));
      const bool softReset = SoftResetSinceTheLastLink(Screen(before));
      ASSERT_TRUE(linkResumed == linkBefore || (linkBefore && softReset))
          << "round " << round << ", stop at " << stop.End << ": " << Printable(before)
          << " | resume " << Printable(stop.Resume);
    }
  }
}

TEST(TerminalWriter, TheMendClosesAHyperlinkAndOpensItAgain) {
  struct Case {
    const char* Name;
    std::string Text; ///< handed over and flushed
    std::string Leave, Resume;
  };
  const std::string link = "\x1b]8;id=1;http://x/\x1b\\";
  const std::string close = "\x1b]8;;\x1b\\";
  const Case cases[] = {
      {"in a link", "a \x1b[31m" + link + "link ", close + "\x1b[0m", "\x1b[0;31m" + link},
      {"in the address of another: ST ends it, which opens a link to close",
       "\x1b]8;;http", "\x1b\\" + close + "\x1b[0m", "\x1b[0;31m" + link + "\x1b]8;;http"},
      {"before an address: ST ends it, which closes the link itself", "://y\x1b\\more\x1b]8;;",
       "\x1b\\\x1b[0m", "\x1b[0;31m\x1b]8;;http://y\x1b\\\x1b]8;;"},
      {"out of it", "\x1b\\\x1b[0mend", "", "\x1b[0m"},
      {"in one too long to open again",
       "\x1b]8;;" + std::string(TTerminalState::LinkCapacity, 'p') + "\x07x", close, "\x1b[0m"},
  };
  TStringSink screen;
  Testing::TMemoryTerminalDevice device(screen);
  device.Recording = true;
  TTerminalWriter writer(device, 8192);
  for (const Case& c : cases) {
    writer.Text(c.Text);
    writer.Flush();
    ASSERT_FALSE(device.Stops.empty());
    EXPECT_EQ(Printable(device.Stops.back().Leave), Printable(c.Leave)) << c.Name;
    EXPECT_EQ(Printable(device.Stops.back().Resume), Printable(c.Resume)) << c.Name;
  }
}

TEST(TerminalWriter, AWriteEndsInsideASequenceOnlyWhenItOutgrowsTheBufferOrAFlushCuts) {
  std::mt19937 random(99);
  for (int round = 0; round < 200; ++round) {
    TScript script = RandomScript(random, 5 + random() % 120);
    // No flush of its own: every write then ends where the buffer was full.
    std::erase_if(script.Steps, [](const TStep& step) { return step.Kind == TStep::TKind::Flush; });
    TStringSink screen;
    Testing::TMemoryTerminalDevice device(screen);
    device.Recording = true;
    TTerminalWriter writer(device, 4096); // longer than every sequence here
    for (const TStep& step : script.Steps) {
      if (step.Kind == TStep::TKind::Text)
        writer.Text(step.Bytes);
      else if (step.Kind == TStep::TKind::Colors)
        writer.SetColors(step.Colors);
    }
    const std::size_t full = screen.Data.size();
    writer.EndText();
    for (const auto& stop : device.Stops) {
      if (stop.End == full || stop.End == screen.Data.size())
        continue; // the end of the text and its closing bytes
      ASSERT_FALSE(Screen(std::string_view(screen.Data).substr(0, stop.End)).InsideSequence())
          << "round " << round << ", write ending at " << stop.End;
      ASSERT_EQ(stop.Leave.find('\x18'), std::string::npos);
    }
  }
}

/// A device that fails once it has taken failAt bytes, as a terminal that goes away does.
class TFailingDevice final : public TTerminalDevice {
public:
  TFailingDevice(TByteSink& screen, std::size_t failAt) : Screen(screen), FailAt(failAt) {}

  void Write(std::string_view chunk, TMendSource& source) override {
    if (Failed || Taken + chunk.size() <= FailAt) {
      Screen.WriteAll(chunk);
      Taken += chunk.size();
      source.FormatMend(chunk.size(), Mend);
      return;
    }
    const std::size_t part = FailAt - Taken;
    Screen.WriteAll(chunk.substr(0, part));
    Taken += part;
    source.FormatMend(part, Mend);
    Failed = true;
    throw std::runtime_error("the terminal went away");
  }

private:
  TByteSink& Screen;
  std::size_t FailAt;
  std::size_t Taken = 0;
  bool Failed = false;
  TTerminalMend Mend;
};

TEST(TerminalWriter, AfterAFailedWriteTheEndClosesWhatTheTerminalHasOpen) {
  const std::string text = "\x1b[1;31mred \x1b]8;;http://example.com/" + std::string(600, 'p');
  for (const std::size_t failAt : {3u, 9u, 20u, 300u}) {
    TStringSink screen;
    TFailingDevice device(screen, failAt);
    TTerminalWriter writer(device, 256);
    try {
      writer.Text(text);
      writer.Flush();
      ADD_FAILURE() << "the write did not fail";
    } catch (const std::runtime_error&) {
    }
    writer.EndText();
    const TTerminalModel shown = Screen(screen.Data);
    EXPECT_FALSE(shown.InsideSequence()) << failAt << ": " << Printable(screen.Data);
    EXPECT_TRUE(shown.ColorsInForce() == Testing::TCellColors{})
        << failAt << ": " << Printable(screen.Data);
  }
}

/// What a terminal of the given width receives for the steps; with addsReturns, the way to it
/// turns each LF into CR LF, as a tty in its usual modes does.
std::string WrittenOn(const std::vector<TStep>& steps, int width, bool addsReturns = false,
                      std::size_t bufferSize = 4096) {
  TStringSink screen;
  Testing::TMemoryTerminalDevice device(screen);
  device.Width = width;
  device.AddsCarriageReturns = addsReturns;
  TTerminalWriter writer(device, bufferSize);
  RunSteps(writer, steps);
  return screen.Data;
}

TEST(TerminalWriterRows, NoRowWrapsOrScrollsInAHighlightsBackground) {
  // A terminal fills a row it scrolls in with the background in force: where a row ends inside
  // a highlight, the text's own colours take over, and the highlight goes on after.
  struct Case {
    const char* Name;
    std::vector<TStep> Steps;
    int Width;
    std::string Expected;
  };
  const std::string hl = "\x1b[97;45m", back = "\x1b[0m";
  const Case cases[] = {
      {"a highlight across the right edge: the first character past it drawn twice",
       Join({{Text("xxxxxxxx")}, Highlighted("right"), {Text(" tail")}}), 10,
       "xxxxxxxx" + hl + "ri" + back + "g\b" + hl + "ght" + back + " tail"},
      {"a highlight that begins past the edge",
       Join({{Text("xxxxxxxxxx")}, Highlighted("ab")}), 10,
       "xxxxxxxxxxa\b" + hl + "ab" + back},
      {"a highlight that ends at the edge needs nothing",
       Join({{Text("xxxxxxxx")}, Highlighted("ab"), {Text("c")}}), 10,
       "xxxxxxxx" + hl + "ab" + back + "c"},
      {"a wide character past the edge, two columns back",
       Join({{Text("xxxxxxxxx")}, Highlighted("\xe4\xb8\x80z")}), 10,
       "xxxxxxxxx\xe4\xb8\x80\b\b" + hl + "\xe4\xb8\x80z" + back},
      {"a line end inside a highlight",
       Join({{Text("a")}, Highlighted("b\r\nc"), {Text("d")}}), 10,
       "a" + hl + "b" + back + "\r\n" + hl + "c" + back + "d"},
      {"a highlight longer than a row: at each edge",
       Join({{Text("xxxx")}, Highlighted(std::string(12, 'y'))}), 5,
       "xxxx" + hl + "y" + back + "y\b" + hl + "yyyyy" + back + "y\b" + hl + "yyyyy" + back +
           "y\b" + hl + "y" + back},
      {"the text's own background in force: its colours, not the defaults, at the edge",
       Join({{Text("\x1b[44mxxxxxxxx")}, Highlighted("right")}), 10,
       "\x1b[44mxxxxxxxx" + hl + "ri\x1b[39;44mg\b" + hl + "ght" + back},
      {"a foreground alone spreads nothing: no change at the edge",
       Join({{Text("xxxxxxxx")}, Highlighted("right", {11, Default})}), 10,
       "xxxxxxxx\x1b[93mright" + back},
      {"a terminal that does not tell its width: nothing foreseen",
       Join({{Text("xxxxxxxx")}, Highlighted("right")}), 0,
       "xxxxxxxx" + hl + "right" + back},
      {"a combining mark after a highlight joins its character before the colours change",
       Join({Highlighted("resume"), {Text("\xcc\x81 as")}}), 80,
       hl + "resume\xcc\x81" + back + " as"},
      {"the input's cursor moves are followed",
       Join({{Text("abc\x1b[8G")}, Highlighted("right")}), 10,
       "abc\x1b[8G" + hl + "rig" + back + "h\b" + hl + "ht" + back},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Printable(WrittenOn(c.Steps, c.Width)), Printable(c.Expected)) << c.Name;
}

TEST(TerminalWriterRows, TheBytesAreTheSameWhereverTheTextIsCut) {
  // The steps of a highlight over three rows, handed over in pieces cut at every point.
  const std::string text = "xxxxxx" "right \xe4\xb8\x80\xe4\xb8\x80 word\r\nnext";
  const std::vector<TStep> whole = {Text("xx"), Colors(WhiteOnDarkMagenta), Text(text),
                                    Colors(NoColors), Text("end")};
  const std::string expected = WrittenOn(whole, 7);
  for (std::size_t cut = 1; cut < text.size(); ++cut) {
    const std::vector<TStep> cutSteps = {Text("xx"), Colors(WhiteOnDarkMagenta),
                                         Text(text.substr(0, cut)), FlushStep(),
                                         Text(text.substr(cut)), Colors(NoColors), Text("end")};
    // char is unsigned on arm64: the bytes are read as unsigned ones.
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    if (byte(cut - 1) >= 0x80 && (byte(cut) & 0xc0) == 0x80)
      continue; // a character cut in two cannot be drawn again whole
    EXPECT_EQ(Printable(WrittenOn(cutSteps, 7)), Printable(expected)) << "cut at " << cut;
  }
}

TEST(TerminalWriterLineEnds, OneCrPerLineEndWhereTheTtyAddsIt) {
  struct Case {
    const char* Name;
    std::vector<TStep> Steps;
    std::size_t BufferSize;
    std::string Expected;
  };
  const Case cases[] = {
      {"CR LF goes out as LF", {Text("a\r\nb\r\n")}, 4096, "a\nb\n"},
      {"a CR alone stays", {Text("a\rb\r\r\n")}, 4096, "a\rb\r\n"},
      {"CR and LF in two pieces", {Text("a\r"), Text("\nb")}, 4096, "a\nb"},
      {"in a highlight", Join({Highlighted("a\r\nb")}), 4096, "\x1b[97;45ma\x1b[0m\n\x1b[97;45mb\x1b[0m"},
      {"CR at the end of a full buffer, LF in the next",
       {Text(std::string(255, 'x') + "\r\ny")}, 256, std::string(255, 'x') + "\ny"},
      {"a flush between them lets the CR go", {Text("a\r"), FlushStep(), Text("\nb")}, 4096,
       "a\r\nb"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Printable(WrittenOn(c.Steps, 80, true, c.BufferSize)), Printable(c.Expected))
        << c.Name;
  EXPECT_EQ(Printable(WrittenOn({Text("a\r\nb\r\n")}, 80, false)), Printable("a\r\nb\r\n"))
      << "a raw tty gets the CR LF as it is";
}

} // namespace
} // namespace Orx::Terminal
