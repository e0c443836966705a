#include "console/console_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/console_fixture.h"

namespace Orx::Console {
namespace {

using Testing::TConsoleTest;
using Testing::TTerminalTest;
using Testing::AttrMark;

using TAttrList = std::vector<std::uint16_t>;

TEST_F(TConsoleTest, StartUpRecordsTheConsoleAsItIs) {
  StartFakeConsole();
  const TConsoleState& state = ConsoleState();
  EXPECT_TRUE(state.IsConsoleOutput);
  EXPECT_EQ(state.StdInHandle, 10);
  EXPECT_EQ(state.StdOutHandle, 11);
  EXPECT_EQ(state.DefaultTextAttr, 0x07);
  EXPECT_EQ(state.CurrentTextAttr, 0x07);
  EXPECT_EQ(state.SavedOutputCodePage, 437u);
  EXPECT_EQ(Fake.Calls, (std::vector<std::string>{
                            "GetStdHandle(Input)", "GetStdHandle(Output)",
                            "GetScreenBufferAttributes(11)", "GetOutputCodePage"}));
  EXPECT_EQ(Output(), "") << "start-up sets no colours";
}

// The background is the high four bits and the foreground the low four: 0x07 becomes 0x17 with
// background 1, then 0x1C with foreground 12.
TEST_F(TConsoleTest, EachSideKeepsTheOtherAndResetReturnsToStartUp) {
  StartFakeConsole();
  SetBgColor(1);
  SetFgColor(12);
  EXPECT_EQ(ConsoleState().CurrentTextAttr, 0x1C);
  ResetColors();
  EXPECT_EQ(ConsoleState().CurrentTextAttr, 0x07);
  EXPECT_EQ(Fake.AttributesSet, (TAttrList{0x17, 0x1C, 0x07}));
  EXPECT_EQ(Fake.CountCalls("SetTextAttribute(11,"), 3) << "attributes go to standard output";
}

// Setting a side keeps only the other side's four bits: 0x8F7 with foreground 12 becomes 0xFC,
// without the 0x800. Reset hands back the complete start-up word, and setting a side after it
// drops the flag again, giving 0x27.
TEST_F(TConsoleTest, FlagsAboveTheColoursAreDroppedBySetAndRestoredByReset) {
  Fake.StartupAttr = 0x8F7;
  StartFakeConsole();
  SetFgColor(12);
  EXPECT_EQ(ConsoleState().CurrentTextAttr, 0xFC);
  SetBgColor(1);
  EXPECT_EQ(ConsoleState().CurrentTextAttr, 0x1C);
  ResetColors();
  EXPECT_EQ(ConsoleState().CurrentTextAttr, 0x8F7);
  SetBgColor(2);
  EXPECT_EQ(Fake.AttributesSet, (TAttrList{0xFC, 0x1C, 0x8F7, 0x27}));
}

// Excess bits must not spill into the other side: foreground 0xF3 counts as 3 and leaves
// background A alone, so 0xAA becomes 0xA3.
TEST_F(TConsoleTest, OnlyTheLowFourBitsOfAColourCount) {
  StartFakeConsole();
  SetFgColor(0x1A);
  EXPECT_EQ(ConsoleState().CurrentTextAttr, 0x0A);
  SetBgColor(0x1A);
  EXPECT_EQ(ConsoleState().CurrentTextAttr, 0xAA);
  SetFgColor(0xF3);
  EXPECT_EQ(ConsoleState().CurrentTextAttr, 0xA3);
}

// After such a call the state no longer tells which colours were last handed to the console: it
// still says 0x0C while the console got 0x1F.
TEST_F(TConsoleTest, SetTextAttributesHandsOverWithoutChangingTheCurrentWord) {
  StartFakeConsole();
  SetFgColor(12);
  SetTextAttributes(0x1F);
  EXPECT_EQ(ConsoleState().CurrentTextAttr, 0x0C);
  EXPECT_EQ(Fake.AttributesSet, (TAttrList{0x0C, 0x1F}));
}

TEST_F(TConsoleTest, WithoutAConsoleEveryColourOperationDoesNothing) {
  Fake.OutputIsConsole = false;
  Fake.InputIsCharacterDevice = false; // a pipe on standard input
  StartFakeConsole();
  EXPECT_FALSE(ConsoleState().IsConsoleOutput);
  SetFgColor(12);
  SetBgColor(1);
  SetTextAttributes(0x1F);
  Write("text");
  ResetColors();
  EXPECT_EQ(Fake.CountCalls("SetTextAttribute"), 0);
  EXPECT_EQ(Output(), "text");
  EXPECT_EQ(ConsoleState().DefaultTextAttr, 0);
  EXPECT_EQ(ConsoleState().CurrentTextAttr, 0);
  EXPECT_FALSE(IsStdInRedirected()) << "input is only read when output is a console";
}

// The handle is checked before the console is queried, hence no attribute request at all.
TEST_F(TConsoleTest, AnInvalidOutputHandleIsNoConsole) {
  Fake.OutputHandle = InvalidHandle;
  StartFakeConsole();
  EXPECT_FALSE(ConsoleState().IsConsoleOutput);
  EXPECT_EQ(Fake.CountCalls("GetScreenBufferAttributes"), 0);
  SetFgColor(12);
  EXPECT_EQ(Fake.CountCalls("SetTextAttribute"), 0);
}

// The guard keeps a console from ending up in a highlight's colours; there is nothing to guard
// when output goes to a file or pipe.
TEST_F(TConsoleTest, OnlyAConsoleIsGuardedWithItsStartUpAttributes) {
  Fake.StartupAttr = 0x1E;
  StartFakeConsole();
  GuardStartupColors();
  EXPECT_EQ(Fake.CountCalls("GuardStartupColors(11,{1E})"), 1);

  // Without clearing the calls, the guard recorded in the first half would still be counted below.
  ResetConsoleModule();
  Fake.Calls.clear();
  Fake.OutputIsConsole = false;
  StartFakeConsole();
  GuardStartupColors();
  EXPECT_EQ(Fake.CountCalls("GuardStartupColors"), 0);
}

// The answer is not fixed at start-up: changing the fake afterwards changes the next result.
TEST_F(TConsoleTest, StdInIsRedirectedWhenItIsNoCharacterDevice) {
  Fake.InputIsCharacterDevice = false;
  StartFakeConsole();
  EXPECT_TRUE(IsStdInRedirected());
  EXPECT_EQ(Fake.Calls.back(), "IsCharacterDevice(10)") << "asks about standard input";
  Fake.InputIsCharacterDevice = true;
  EXPECT_FALSE(IsStdInRedirected());
}

// On a console of attribute words a segment is the calls it stands for, each word handed over at
// once: a reset, the foreground where it is given, the background where it is given, then the
// text. The words and the state it leaves are those of the calls made one by one.
TEST_F(TConsoleTest, ASegmentIsAResetAndItsSidesHandedOverOneByOne) {
  struct TCase {
    std::uint16_t Startup;
    TColor Fg;
    TColor Bg;
  };
  const TCase cases[] = {{0x07, 12, NoColor}, {0x07, NoColor, 1},   {0x07, 12, 1},
                         {0x8F7, 12, NoColor}, {0x8F7, NoColor, 2}, {0x8F7, 0x1A, 0xF3},
                         {0x1E, NoColor, NoColor}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Startup) + " " + std::to_string(c.Fg) + " " +
                 std::to_string(c.Bg));
    Fake.StartupAttr = c.Startup;
    StartFakeConsole();
    SetFgColor(5); // colours left by an earlier segment
    ResetColors();
    if (c.Fg != NoColor)
      SetFgColor(c.Fg);
    if (c.Bg != NoColor)
      SetBgColor(c.Bg);
    Write("seg");
    SetBgColor(6); // what a later call keeps of the segment's colours
    const TAttrList oneByOne = Fake.AttributesSet;
    const std::uint16_t oneByOneWord = ConsoleState().CurrentTextAttr;
    const std::string oneByOneOutput = Output();
    EXPECT_EQ(oneByOne.size(), 3u + (c.Fg != NoColor) + (c.Bg != NoColor));

    ResetConsoleModule();
    ClearOutput();
    StartFakeConsole();
    SetFgColor(5);
    WriteInSegmentColors("seg", c.Fg, c.Bg);
    SetBgColor(6);
    EXPECT_EQ(Fake.AttributesSet, oneByOne);
    EXPECT_EQ(ConsoleState().CurrentTextAttr, oneByOneWord);
    EXPECT_EQ(Output(), oneByOneOutput);
    ResetConsoleModule();
    ClearOutput();
  }
}

struct TCodePageCase {
  const char* Name;
  std::uint32_t CodePageAtExit; // what the console shows when the code page is put back
  // What the fake reports for the request, kept apart from whether the page really changes.
  bool SetSucceeds;
  bool SetTakesEffect;
  bool Expected;
  int SetRequests;
};

// Success means that the console ends up on the saved page. A request that reports success but
// changes nothing must therefore return false, and a page that is still 437 needs no request.
TEST_F(TConsoleTest, RestoreOutputCodePage) {
  const TCodePageCase cases[] = {
      {"unchanged", 437, true, true, true, 0},
      {"changed back", 65001, true, true, true, 1},
      {"set fails", 65001, false, true, false, 1},
      {"set has no effect", 65001, true, false, false, 1},
  };
  for (const TCodePageCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Start-up saves the page it finds, so 437 has to be in place before the start and the page at
    // exit may be set only after it.
    Fake.CodePage = 437;
    StartFakeConsole();
    Fake.Calls.clear();
    Fake.CodePage = c.CodePageAtExit;
    Fake.SetCodePageSucceeds = c.SetSucceeds;
    Fake.SetCodePageTakesEffect = c.SetTakesEffect;
    EXPECT_EQ(RestoreOutputCodePage(), c.Expected);
    EXPECT_EQ(Fake.CountCalls("SetOutputCodePage("), c.SetRequests);
    if (c.SetRequests > 0) {
      EXPECT_EQ(Fake.CountCalls("SetOutputCodePage(437)"), 1) << "the saved page is asked for";
    }
  }
}

// The terminal backend draws a side that was not set since the last reset in the terminal's
// own colour, so the sides passed along decide what the user sees.
TEST_F(TTerminalTest, SidesNotSetSinceResetStayInTheTerminalDefaults) {
  SetBgColor(4);
  Write("a");
  SetFgColor(14);
  Write("b");
  ResetColors();
  Write("c");
  SetFgColor(7);
  Write("d");
  ResetColors();
  SetBgColor(0);
  Write("e");
  ResetColors();
  // Only the bytes of the next text count: the reset before "e" and its background merge.
  EXPECT_EQ(Output(), "\x1b[41ma\x1b[93mb\x1b[0mc\x1b[37md\x1b[39;40me\x1b[0m");
}

// A terminal takes a segment's colours as the calls it stands for would leave them: a side it
// does not give is the terminal's own, and a later call keeps the side it does not set. An
// attribute word shows its two colours until the next call.
TEST_F(TTerminalTest, ASegmentLeavesTheColoursItsCallsWouldLeave) {
  SetFgColor(12);
  WriteInSegmentColors("a", NoColor, 1);
  SetFgColor(14);
  Write("b");
  WriteInSegmentColors("c", 0x1A, NoColor);
  SetBgColor(4);
  Write("d");
  WriteInSegmentColors("e", NoColor, NoColor);
  SetTextAttributes(0x1F);
  Write("f");
  SetFgColor(7);
  Write("g");
  ResetColors();
  EXPECT_EQ(Output(), "\x1b[44ma\x1b[93mb\x1b[92;49mc\x1b[41md\x1b[0me"
                      "\x1b[97;44mf\x1b[37;49mg\x1b[0m");
}

} // namespace
} // namespace Orx::Console
