#include "console/color_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_state.h"
#include "support/errors.h"
#include "tests/fakes/console_fixture.h"
#include "tests/fakes/memory_terminal.h"

namespace Orx::Console {
namespace {

using Testing::TConsoleTest;
using Testing::TTerminalTest;

const std::string Lorem = "Lorem <color=yellow,darkred>ipsum</color> <color=Black,LightGreen>"
                          "dolor</color> sit amet...";

struct TMarkupCase {
  std::string Text;
  // What reaches the fake console from start-up colours 0x07: text with "{XX}" for every
  // attribute word handed over.
  std::string Output;
};

class TColorMarkupTest : public TConsoleTest {
protected:
  TColorMarkupTest() { StartFakeConsole(); }

  void ExpectMarkup(const std::vector<TMarkupCase>& cases) {
    for (const TMarkupCase& c : cases) {
      SCOPED_TRACE("text \"" + c.Text + "\"");
      WriteColoredText(c.Text);
      EXPECT_EQ(Output(), c.Output);
      EXPECT_EQ(ConsoleState().CurrentTextAttr, 0x07) << "every call ends in the start-up colours";
      ClearOutput();
    }
  }
};

TEST_F(TColorMarkupTest, TaggedStretchesReturnToTheStartUpColours) {
  ExpectMarkup({
      {Lorem, "Lorem {0E}{4E}ipsum{07} {00}{A0}dolor{07} sit amet...{07}"},
      {"<color=red>a</color>", "{0C}a{07}{07}"},
      {"<color=Red FG,Black BG>x</color>", "{0C}{0C}x{07}{07}"},
      {"<color=red>a\r\nb</color>\r\n", "{0C}a\r\nb{07}\r\n{07}"},
      {"<color=red></color>", "{0C}{07}{07}"},
      // Only the first ">" ends the colour specification.
      {"<color=red>>x</color>", "{0C}>x{07}{07}"},
  });
}

TEST_F(TColorMarkupTest, ASideWithoutAColourKeepsTheColourInForce) {
  ExpectMarkup({
      {"<color=none,    Red>  </color>", "{C7}  {07}{07}"},
      {"<color=,blue>x</color>", "{97}x{07}{07}"},
      {"<color=>x</color>", "x{07}{07}"},
      {"<color=none>x</color>", "x{07}{07}"},
      {"<color=Lime,Orange>x</color>", "x{07}{07}"},
  });
}

TEST_F(TColorMarkupTest, TextWithoutAnOpeningTagIsWrittenAsItStands) {
  ExpectMarkup({
      {"", ""},
      {"plain text\r\nsecond line", "plain text\r\nsecond line"},
      {"</color>a", "</color>a"},
      {"<COLOR=red>x</COLOR>", "<COLOR=red>x</COLOR>"},
      {"<Color=red>x</color>", "<Color=red>x</color>"},
      {"<color red>x</color>", "<color red>x</color>"},
  });
}

TEST_F(TColorMarkupTest, MalformedTagsLoseTheirMarkupButNotTheirText) {
  ExpectMarkup({
      // No closing tag: the colours are dropped with the opening tag.
      {"<color=red>abc", "abc{07}"},
      {"<color=red>abc</color", "abc</color{07}"},
      {"<color=red>abc</COLOR>", "abc</COLOR>{07}"},
      // No ">": the seven bytes of the opening tag are lost.
      {"x<color=red abc", "xred abc{07}"},
      {"x<color=", "x{07}"},
      // A stray closing tag outside a stretch is plain text.
      {"a</color><color=red>b</color>", "a</color>{0C}b{07}{07}"},
      // After an unclosed tag the rest is read as markup again.
      {"<color=red>a<color=blue", "ablue{07}"},
  });
}

TEST_F(TColorMarkupTest, TagsDoNotNest) {
  ExpectMarkup({
      {"<color=red>a<color=blue>b</color>c</color>", "{0C}a<color=blue>b{07}c</color>{07}"},
      // An opening tag inside a colour specification is part of that colour specification.
      {"<color=<color=red>x</color>", "x{07}{07}"},
      // The closing tag is looked for after the ">" only, not inside the colour specification.
      {"<color=</color>x</color>", "x{07}{07}"},
  });
}

TEST_F(TColorMarkupTest, TextBeforeTheFirstTagKeepsTheColoursInForce) {
  SetFgColor(10);
  SetBgColor(1);
  ClearOutput();
  WriteColoredText("a<color=,red>b</color>c");
  // "a" in green on blue, "b" keeps the green, "c" is back in the start-up colours.
  EXPECT_EQ(Output(), "a{CA}b{07}c{07}");
}

TEST_F(TColorMarkupTest, TextWithoutTagsLeavesTheColoursInForce) {
  SetFgColor(10);
  ClearOutput();
  WriteColoredTextLine("no tags");
  EXPECT_EQ(Output(), "no tags\r\n");
  EXPECT_EQ(ConsoleState().CurrentTextAttr, 0x0A);
}

TEST_F(TColorMarkupTest, LineEndFollowsTheFinalResetAndIsFlushed) {
  WriteColoredTextLine(Lorem);
  EXPECT_EQ(Sink.Data, "Lorem {0E}{4E}ipsum{07} {00}{A0}dolor{07} sit amet...{07}\r\n")
      << "everything has reached the sink without a further flush";
  ClearOutput();
  WriteColoredTextLine("");
  EXPECT_EQ(Sink.Data, "\r\n");
  EXPECT_EQ(Fake.CountCalls("SetTextAttribute"), 0);
}

TEST_F(TColorMarkupTest, WithoutAConsoleOnlyTheTextRemains) {
  Fake.OutputIsConsole = false;
  StartFakeConsole();
  WriteColoredTextLine(Lorem);
  EXPECT_EQ(Output(), "Lorem ipsum dolor sit amet...\r\n");
  EXPECT_EQ(Fake.CountCalls("SetTextAttribute"), 0);
}

// The same texts on a terminal: the exact bytes it receives.
TEST_F(TTerminalTest, MarkupBecomesSgrSequences) {
  WriteColoredTextLine(Lorem);
  EXPECT_EQ(Output(), "Lorem \x1b[93;41mipsum\x1b[0m \x1b[30;102mdolor\x1b[0m sit amet...\r\n");
}

TEST_F(TTerminalTest, ASideWithoutAColourShowsTheTerminalDefault) {
  WriteColoredTextLine("<color=none,    Red>  </color>|<color=Yellow>x</color>");
  EXPECT_EQ(Output(), "\x1b[101m  \x1b[0m|\x1b[93mx\x1b[0m\r\n");
}

TEST_F(TTerminalTest, NoSequenceWhereTheColoursDoNotChange) {
  // Two adjacent stretches in one colour, an empty stretch, and stretches without colours:
  // the terminal sees a sequence only where the colour of the next byte differs.
  WriteColoredTextLine("<color=red>a</color><color=red>b</color><color=blue></color>c"
                       "<color=none>d</color><color=red,blue>e</color><color=red>f</color>");
  EXPECT_EQ(Output(), "\x1b[91mab\x1b[0mcd\x1b[91;104me\x1b[49mf\x1b[0m\r\n");
}

TEST_F(TTerminalTest, TextWithoutTagsHasNoSequences) {
  WriteColoredTextLine("plain <COLOR=red>text</COLOR>");
  EXPECT_EQ(Output(), "plain <COLOR=red>text</COLOR>\r\n");
}

// A sink that refuses every byte, as a closed standard output does.
class TFailingSink : public TByteSink {
public:
  void WriteAll(std::string_view) override { throw EInOutError("Write failed", 32); }
};

TEST(ColorMarkupFailure, AFailedWriteReachesTheCaller) {
  TFailingSink sink;
  TOutStream stream(sink);
  Testing::TMemoryTerminal terminal(sink);
  StartConsole(terminal, stream);
  try {
    WriteColoredTextLine(Lorem);
    ADD_FAILURE() << "the write failure was swallowed";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.OsErrorCode(), 32);
  }
  ResetConsoleModule();
}

// Without a line end too, tagged or not, the text reaches the console within the call, and so
// does its failure; nothing is left for a later write to fail on.
TEST(ColorMarkupFailure, WriteColoredTextFailsWithinTheCall) {
  for (const std::string& text : {Lorem, std::string("plain text")}) {
    SCOPED_TRACE(text);
    TFailingSink sink;
    TOutStream stream(sink);
    Testing::TMemoryTerminal terminal(sink);
    StartConsole(terminal, stream);
    EXPECT_THROW(WriteColoredText(text), EInOutError);
    ResetConsoleModule();
  }
}

} // namespace
} // namespace Orx::Console
