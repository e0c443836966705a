// Coloured text on a terminal: the engine searches only the text between the text's own control
// sequences, writes them as they came, and the text goes on in its own colours after each
// highlight. The bytes are those a terminal receives (the real ANSI backend, in memory), the end
// of the text included, as the program ends it.

#include "engine/color_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/console_fixture.h"
#include "tests/fakes/terminal_model.h"

namespace Orx::Console::ColorParser {
namespace {

using Testing::TTerminalTest;

struct TItem {
  std::string Text;
  TColor Fg;
  TColor Bg;
};

constexpr TColor White = 15, DarkMagenta = 5, Yellow = 14, Black = 0, LightRed = 12;

const std::string Highlight = "\x1b[97;45m"; // White,DarkMagenta
const std::string Reset = "\x1b[0m";

class ColouredTextTest : public TTerminalTest {
protected:
  /// Highlights the texts one after the other with one engine, as streamed input is, through
  /// ParseAndWriteText; with wholeSegments, one text through Parse and WriteText.
  std::string Highlighted(const std::vector<std::string>& texts, const std::vector<TItem>& items,
                          bool follow = true, bool wholeSegments = false) {
    Sink.Data.clear();
    TConColorParser engine;
    engine.FollowControlSequences = follow;
    for (const TItem& item : items)
      engine.AddHighlightedText(item.Text, item.Fg, item.Bg, CaseModeSensitive);
    for (const std::string& text : texts) {
      engine.SetText(text);
      if (wholeSegments) {
        engine.Parse();
        engine.WriteText();
      } else {
        engine.ParseAndWriteText();
      }
    }
    EndText();
    return Output();
  }
};

TEST_F(ColouredTextTest, HighlightsOnlyTheTextBetweenSequencesAndPutsTheTextsColoursBack) {
  struct Case {
    const char* Name;
    std::vector<std::string> Texts;
    std::vector<TItem> Items;
    std::string Expected;
  };
  const TItem error{"Error", White, LightRed};
  const Case cases[] = {
      {"a match in the parameters of a sequence is none",
       {"x \x1b[31mred\x1b[0m 31 y\r\n"},
       {{"31", White, DarkMagenta}},
       "x \x1b[31mred\x1b[0m " + Highlight + "31" + Reset + " y\r\n"},
      {"the text goes on in its colour after a highlight",
       {"\x1b[33mWARN the Error here\x1b[0m\r\n"},
       {error},
       "\x1b[33mWARN the \x1b[97;101mError\x1b[33;49m here\x1b[0m\r\n"},
      {"the text's pen comes back, attributes and 256 colours",
       {"\x1b[1m\x1b[0;4m\x1b[38;5;196mx Error y\r\n"},
       {error},
       "\x1b[1m\x1b[0;4m\x1b[38;5;196mx \x1b[97;101mError\x1b[38;5;196;49m y\r\n" + Reset},
      {"a side going back to its default takes the text's colour",
       {"\x1b[44mab\x1b[0m"},
       {{"a", Yellow, Black}, {"b", White, NoColor}},
       "\x1b[44m\x1b[93;40ma\x1b[97;44mb\x1b[39m\x1b[0m"},
      {"a highlight that ends at a line end",
       {"\x1b[44mError\r\n"},
       {error},
       "\x1b[44m\x1b[97;101mError\x1b[39;44m\r\n" + Reset},
      {"an occurrence with a sequence inside is none",
       {"Err\x1b[1mor Error"},
       {{"Error", White, DarkMagenta}},
       // The flush after the text sends the way back; the end of the text resets.
       "Err\x1b[1mor " + Highlight + "Error\x1b[39;49m" + Reset},
      {"an item that is a sequence finds nothing",
       {"\x1b[31mX\x1b[K"},
       {{"\x1b[31m", White, DarkMagenta}, {"[K", White, DarkMagenta}},
       "\x1b[31mX\x1b[K" + Reset},
      {"a hyperlink's address is not searched, its text is",
       {"\x1b]8;;http://e.com/Error\x1b\\Error\x1b]8;;\x1b\\\r\n"},
       {{"Error", White, DarkMagenta}},
       "\x1b]8;;http://e.com/Error\x1b\\" + Highlight + "Error" + Reset +
           "\x1b]8;;\x1b\\\r\n"},
      {"a sequence open at the end of one text goes on in the next",
       {"x \x1b]8;;http://a/Error\r\n", "Error\x1b\\Error\r\n"},
       {{"Error", White, DarkMagenta}},
       "x \x1b]8;;http://a/Error\r\nError\x1b\\" + Highlight + "Error" + Reset +
           "\r\n\x1b]8;;\x1b\\"}, // and the link it opened is closed at the end
      {"an SGR split over two texts is followed",
       {"x \x1b[3\r\n", "3mError\r\n"},
       {error},
       "x \x1b[3\r\n3m\x1b[97;101mError\x1b[33;49m\r\n" + Reset},
      {"a lone ESC and an ESC at the very end, which the end cancels",
       {"a\x1b b Error\x1b"},
       {{"Error", White, DarkMagenta}, {"b", White, DarkMagenta}},
       "a\x1b b " + Highlight + "Error" + Reset + "\x1b\x18"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Testing::Printable(Highlighted(c.Texts, c.Items)), Testing::Printable(c.Expected))
        << c.Name;
    if (c.Texts.size() == 1) {
      EXPECT_EQ(Testing::Printable(Highlighted(c.Texts, c.Items, true, true)),
                Testing::Printable(c.Expected))
          << c.Name << ", through Parse and WriteText";
    }
  }
}

TEST_F(ColouredTextTest, ATextWithoutEscGivesTheSameBytesWhetherSequencesAreFollowedOrNot) {
  const std::vector<std::string> texts = {"an Error and a warning\r\n", "warnings: Error\r\n",
                                          std::string(5000, 'e') + "Error\r\n"};
  const std::vector<TItem> items = {
      {"Error", White, LightRed}, {"warn", Yellow, NoColor}, {"ing", NoColor, Black}};
  const std::string followed = Highlighted(texts, items, true);
  EXPECT_EQ(followed, Highlighted(texts, items, false));
  EXPECT_NE(followed.find("\x1b[97;101mError"), std::string::npos);
}

// On a console that shows the bytes of a sequence (the Windows one), they are text. The fake
// console writes each colour change as {attribute word}.
class WhereSequencesAreText : public Testing::TConsoleTest {};

TEST_F(WhereSequencesAreText, TheyAreSearchedLikeText) {
  StartFakeConsole();
  TConColorParser engine;
  engine.FollowControlSequences = false;
  engine.AddHighlightedText("31", White, DarkMagenta, CaseModeSensitive);
  engine.SetText("\x1b[31m31");
  engine.ParseAndWriteText();
  EXPECT_EQ(Output(), "{07}\x1b[{07}{0F}{5F}31{07}m{07}{0F}{5F}31{07}");
}

// The engine forgets the sequence its search stood in; the terminal behind it is the console's
// business.
class ClearingTheEngine : public Testing::TConsoleTest {};

TEST_F(ClearingTheEngine, ForgetsTheSequenceItsSearchStoodIn) {
  StartFakeConsole();
  TConColorParser engine;
  engine.FollowControlSequences = true;
  engine.AddHighlightedText("Error", White, DarkMagenta, CaseModeSensitive);
  engine.SetText("\x1b]0;title ");
  engine.ParseAndWriteText();
  engine.Clear();
  engine.AddHighlightedText("Error", White, DarkMagenta, CaseModeSensitive);
  engine.SetText("Error");
  engine.ParseAndWriteText();
  EXPECT_EQ(Output(), "{07}\x1b]0;title {07}{07}{0F}{5F}Error{07}");
}

} // namespace
} // namespace Orx::Console::ColorParser
