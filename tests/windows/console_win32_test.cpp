// The Win32 console backend against a real console: text and colours are written through the
// backend, then read back from the screen buffer cell by cell.
//
// Each test writes into a screen buffer of its own, put in place of standard output, so that it
// neither depends on nor disturbs what the visible console shows. It needs a console attached
// to the process; without one it is skipped, or fails when GMK_REQUIRE_CONSOLE is set.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/windows_api.h"

#include "console/console_state.h"
#include "consoleapp/console_app.h"
#include "engine/color_parser.h"
#include "support/std_out.h"

namespace Orx {
namespace {

using Console::ColorParser::CaseModeInsensitive;
using Console::ColorParser::TConColorParser;

constexpr WORD GrayOnBlack = 0x07;
constexpr WORD WhiteOnBlue = 0x1F;

class Win32ConsoleTest : public ::testing::Test {
protected:
  void SetUp() override {
    Buffer = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (Buffer == INVALID_HANDLE_VALUE) {
      if (std::getenv("GMK_REQUIRE_CONSOLE") != nullptr)
        FAIL() << "no console attached, error " << ::GetLastError();
      GTEST_SKIP() << "no console attached to the process";
    }
    SavedStdOut = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, Buffer);
  }

  void TearDown() override {
    if (Buffer == INVALID_HANDLE_VALUE)
      return;
    PlatformStdOut().Flush();
    Console::ResetConsoleModule();
    ::SetStdHandle(STD_OUTPUT_HANDLE, SavedStdOut);
    ::CloseHandle(Buffer);
  }

  /// Gives the buffer the attributes a user's console might have, then starts the console
  /// module on the platform backend, as the program does at start-up.
  void StartConsole(WORD startupAttr) {
    ::SetConsoleTextAttribute(Buffer, startupAttr);
    Console::StartConsole(Console::PlatformConsoleBackend(), PlatformStdOut());
    ASSERT_TRUE(Console::ConsoleState().IsConsoleOutput);
    ASSERT_EQ(Console::ConsoleState().DefaultTextAttr, startupAttr);
  }

  std::string CharsAt(SHORT row, DWORD count) const {
    std::string chars(count, '\0');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterA(Buffer, chars.data(), count, COORD{0, row}, &read);
    chars.resize(read);
    return chars;
  }

  std::vector<WORD> AttributesAt(SHORT row, DWORD count) const {
    std::vector<WORD> attrs(count, 0);
    DWORD read = 0;
    ::ReadConsoleOutputAttribute(Buffer, attrs.data(), count, COORD{0, row}, &read);
    attrs.resize(read);
    return attrs;
  }

  /// The attributes the buffer gives to text written now.
  WORD AttributesInForce() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(Buffer, &info);
    return info.wAttributes;
  }

  /// One attribute word per character: `plain` where pattern has '.', `marked` elsewhere.
  static std::vector<WORD> Expected(std::string_view pattern, WORD plain, WORD marked) {
    std::vector<WORD> attrs;
    for (char c : pattern)
      attrs.push_back(c == '.' ? plain : marked);
    return attrs;
  }

  HANDLE Buffer = INVALID_HANDLE_VALUE;
  HANDLE SavedStdOut = nullptr;
};

TEST_F(Win32ConsoleTest, HighlightedTextHasItsColoursCellByCell) {
  ASSERT_NO_FATAL_FAILURE(StartConsole(GrayOnBlack));
  TConColorParser parser;
  parser.SetText("an Error, an error.");
  parser.AddHighlightedText("error", "yellow,darkred", CaseModeInsensitive);
  parser.Parse();
  parser.WriteText();

  const std::string text = "an Error, an error.";
  EXPECT_EQ(CharsAt(0, static_cast<DWORD>(text.size())), text);
  // Yellow (14) on DarkRed (4) is 0x4E; the text around it keeps the start-up colours.
  EXPECT_EQ(AttributesAt(0, static_cast<DWORD>(text.size())),
            Expected("...XXXXX.....XXXXX.", GrayOnBlack, 0x4E));
  EXPECT_EQ(AttributesInForce(), GrayOnBlack);
}

TEST_F(Win32ConsoleTest, ColoursReturnToTheStartupAttributesNotToGrayOnBlack) {
  ASSERT_NO_FATAL_FAILURE(StartConsole(WhiteOnBlue));
  TConColorParser parser;
  parser.SetText("ok: fine");
  // No background colour given: the highlighted text keeps the console's own blue.
  parser.AddHighlightedText("fine", "yellow", CaseModeInsensitive);
  parser.Parse();
  parser.WriteText();

  EXPECT_EQ(CharsAt(0, 8), "ok: fine");
  EXPECT_EQ(AttributesAt(0, 8), Expected("....XXXX", WhiteOnBlue, 0x1E));
  EXPECT_EQ(AttributesInForce(), WhiteOnBlue);
}

TEST_F(Win32ConsoleTest, EveryLineOfAnErrorIsColouredAndEndsInTheStartupColours) {
  ASSERT_NO_FATAL_FAILURE(StartConsole(GrayOnBlack));
  ConsoleApp::TZnConsoleApp app;
  app.RestoreCodePage = false;
  app.DisplayError("bad\r\nworse");
  PlatformStdOut().Flush();

  EXPECT_EQ(CharsAt(0, 3), "bad");
  EXPECT_EQ(CharsAt(1, 5), "worse");
  // White (15) on DarkRed (4).
  EXPECT_EQ(AttributesAt(0, 3), Expected("XXX", GrayOnBlack, 0x4F));
  EXPECT_EQ(AttributesAt(1, 5), Expected("XXXXX", GrayOnBlack, 0x4F));
  EXPECT_EQ(AttributesInForce(), GrayOnBlack);
}

TEST_F(Win32ConsoleTest, TheStartupOutputCodePageIsPutBack) {
  ASSERT_NO_FATAL_FAILURE(StartConsole(GrayOnBlack));
  const UINT startup = ::GetConsoleOutputCP();
  ASSERT_EQ(Console::ConsoleState().SavedOutputCodePage, startup);
  const UINT other = startup == 65001 ? 850 : 65001;
  ASSERT_TRUE(::SetConsoleOutputCP(other));
  EXPECT_TRUE(Console::RestoreOutputCodePage());
  EXPECT_EQ(::GetConsoleOutputCP(), startup);
}

TEST_F(Win32ConsoleTest, AConsoleHandleIsACharacterDeviceAndAPipeIsNot) {
  Console::TConsoleBackend& backend = Console::PlatformConsoleBackend();
  EXPECT_TRUE(backend.IsCharacterDevice(reinterpret_cast<Console::THandle>(Buffer)));
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  EXPECT_FALSE(backend.IsCharacterDevice(reinterpret_cast<Console::THandle>(readEnd)));
  std::uint16_t attr = 0;
  EXPECT_FALSE(
      backend.GetScreenBufferAttributes(reinterpret_cast<Console::THandle>(writeEnd), attr));
  ::CloseHandle(readEnd);
  ::CloseHandle(writeEnd);
}

} // namespace
} // namespace Orx
