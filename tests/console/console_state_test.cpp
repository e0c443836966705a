#include "console/console_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/console_fixture.h"

namespace Orx::Console {
namespace {

using Testing::TConsoleTest;
using Testing::TTerminalTest;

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
                            "GetStdHandle(Input)", "GetStdHandle(Output)", "GetStdHandle(Error)",
                            "GetScreenBufferAttributes(11)", "GetOutputCodePage"}));
  EXPECT_EQ(Output(), "") << "start-up sets no colours";
}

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

TEST_F(TConsoleTest, OnlyTheLowFourBitsOfAColourCount) {
  StartFakeConsole();
  SetFgColor(0x1A);
  EXPECT_EQ(ConsoleState().CurrentTextAttr, 0x0A);
  SetBgColor(0x1A);
  EXPECT_EQ(ConsoleState().CurrentTextAttr, 0xAA);
  SetFgColor(0xF3);
  EXPECT_EQ(ConsoleState().CurrentTextAttr, 0xA3);
}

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

  ResetConsoleModule();
  Fake.Calls.clear();
  Fake.OutputIsConsole = false;
  StartFakeConsole();
  GuardStartupColors();
  EXPECT_EQ(Fake.CountCalls("GuardStartupColors"), 0);
}

TEST_F(TConsoleTest, StdInIsRedirectedWhenItIsNoCharacterDevice) {
  Fake.InputIsCharacterDevice = false;
  StartFakeConsole();
  EXPECT_TRUE(IsStdInRedirected());
  EXPECT_EQ(Fake.Calls.back(), "IsCharacterDevice(10)") << "asks about standard input";
  Fake.InputIsCharacterDevice = true;
  EXPECT_FALSE(IsStdInRedirected());
}

struct TCodePageCase {
  const char* Name;
  std::uint32_t CodePageAtExit; // what the console shows when the code page is put back
  bool SetSucceeds;
  bool SetTakesEffect;
  bool Expected;
  int SetRequests;
};

TEST_F(TConsoleTest, RestoreOutputCodePage) {
  const TCodePageCase cases[] = {
      {"unchanged", 437, true, true, true, 0},
      {"changed back", 65001, true, true, true, 1},
      {"set fails", 65001, false, true, false, 1},
      {"set has no effect", 65001, true, false, false, 1},
  };
  for (const TCodePageCase& c : cases) {
    SCOPED_TRACE(c.Name);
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

} // namespace
} // namespace Orx::Console
