// The road to the Windows console, chosen by standard output's output mode: a console that acts
// on control sequences is written to as a terminal, any other gets the attribute calls. A fake
// mode query stands for what wine cannot show (a mode that cannot be had, a console without
// the mode, as before Windows 10); the backends it chooses then write into a screen buffer of
// the test's own, read back cell by cell, and so does gmk.exe itself, with the mode off.
//
// Wine keeps a buffer's output mode but does not act on the sequences: their bytes land in the
// cells as characters, and without ENABLE_PROCESSED_OUTPUT every other byte does too.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_backend_win32.h"
#include "console/console_state.h"
#include "engine/color_parser.h"
#include "screen_buffer.h"
#include "support/std_out.h"

namespace Orx {
namespace {

using Console::ColorParser::CaseModeInsensitive;
using Console::ColorParser::TConColorParser;
using Testing::TScreenBuffer;

constexpr WORD GrayOnBlack = 0x07;
constexpr WORD YellowOnDarkRed = 0x4E;
/// What a shell leaves on for a program: processed output and wrapping.
constexpr DWORD UsualMode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
/// Every byte a cell of its own, the sequences' too (wine does not act on them).
constexpr DWORD RawVirtualTerminal = ENABLE_VIRTUAL_TERMINAL_PROCESSING | ENABLE_WRAP_AT_EOL_OUTPUT;

/// The input's own colour around a text that its sequence holds.
constexpr std::string_view ColouredText = "\x1b[32mgreen 32\x1b[0m";

class TFakeModeQuery final : public Console::TOutputModeQuery {
public:
  TFakeModeQuery(bool answers, std::uint32_t mode) : Answers(answers), Mode(mode) {}

  /// A query that fails still writes its mode, so that a choice that reads it anyway shows.
  bool OutputMode(std::uint32_t& mode) override {
    ++Asked;
    mode = Mode;
    return Answers;
  }

  const bool Answers;
  const std::uint32_t Mode;
  int Asked = 0;
};

struct TRoadCase {
  const char* Console;
  bool Answers;
  std::uint32_t Mode;
  bool Terminal;
};

TEST(Win32ConsoleRoad, OnlyAConsoleThatSaysItActsOnSequencesIsWrittenToAsATerminal) {
  const TRoadCase cases[] = {
      {"whose mode cannot be had", false, UsualMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING, false},
      {"without the mode (or refusing it, as before Windows 10)", true, UsualMode, false},
      {"with every other output flag", true,
       UsualMode | DISABLE_NEWLINE_AUTO_RETURN | ENABLE_LVB_GRID_WORLDWIDE, false},
      {"with the mode", true, UsualMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING, true},
      {"with the mode alone", true, ENABLE_VIRTUAL_TERMINAL_PROCESSING, true},
      {"with the mode and no auto return", true,
       UsualMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN, true},
  };
  for (const TRoadCase& road : cases) {
    SCOPED_TRACE(std::string("a console ") + road.Console);
    TFakeModeQuery query(road.Answers, road.Mode);
    const std::unique_ptr<Console::TConsoleBackend> backend =
        Console::MakeWin32ConsoleBackend(query);
    EXPECT_EQ(backend->InterpretsControlSequences(), road.Terminal);
    EXPECT_EQ(query.Asked, 1);
  }
}

class Win32ConsoleRoadOnABuffer : public ::testing::Test {
protected:
  void SetUp() override {
    Buffer = std::make_unique<TScreenBuffer>(SHORT{80}, SHORT{150}, RawVirtualTerminal);
    if (!Buffer->Valid()) {
      if (std::getenv("GMK_REQUIRE_CONSOLE") != nullptr)
        FAIL() << Buffer->Error;
      GTEST_SKIP() << Buffer->Error;
    }
    SavedStdOut = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, Buffer->Get());
    ::SetConsoleTextAttribute(Buffer->Get(), GrayOnBlack);
  }

  void TearDown() override {
    if (SavedStdOut == nullptr)
      return;
    PlatformStdOut().Flush();
    Console::ResetConsoleModule();
    Backend.reset();
    ::SetStdHandle(STD_OUTPUT_HANDLE, SavedStdOut);
  }

  /// Starts the console module on the backend that query chooses, then has the engine write
  /// ColouredText with "32" highlighted, as the program sets it up.
  void HighlightColouredText(TFakeModeQuery query) {
    Backend = Console::MakeWin32ConsoleBackend(query);
    Console::StartConsole(*Backend, PlatformStdOut());
    ASSERT_TRUE(Console::ConsoleState().IsConsoleOutput);
    TConColorParser engine;
    engine.FollowControlSequences = Console::InterpretsControlSequences();
    engine.SetText(std::string(ColouredText));
    engine.AddHighlightedText("32", "yellow,darkred", CaseModeInsensitive);
    engine.Parse();
    engine.WriteText();
    Console::EndText();
  }

  std::unique_ptr<TScreenBuffer> Buffer;
  std::unique_ptr<Console::TConsoleBackend> Backend;
  HANDLE SavedStdOut = nullptr;
};

// Here the buffer does have the mode; a query that fails must not be taken for it.
TEST_F(Win32ConsoleRoadOnABuffer, AFailedModeQueryKeepsTheAttributeCallsAndTheSequencesAreText) {
  ASSERT_NO_FATAL_FAILURE(HighlightColouredText(TFakeModeQuery(false, RawVirtualTerminal)));
  const auto size = static_cast<DWORD>(ColouredText.size());
  EXPECT_EQ(Buffer->Chars(size + 1), std::string(ColouredText) + ' ');
  // "32" in the sequence is text like the other.
  const std::vector<WORD> expected = {GrayOnBlack,     GrayOnBlack, YellowOnDarkRed,
                                      YellowOnDarkRed, GrayOnBlack, GrayOnBlack,
                                      GrayOnBlack,     GrayOnBlack, GrayOnBlack,
                                      GrayOnBlack,     GrayOnBlack, YellowOnDarkRed,
                                      YellowOnDarkRed, GrayOnBlack, GrayOnBlack,
                                      GrayOnBlack,     GrayOnBlack};
  EXPECT_EQ(Buffer->Attributes(size), expected);
  EXPECT_EQ(Buffer->Mode(), RawVirtualTerminal);
}

TEST_F(Win32ConsoleRoadOnABuffer, AConsoleThatActsOnSequencesGetsThemWholeAndNoAttributeCall) {
  ASSERT_NO_FATAL_FAILURE(HighlightColouredText(TFakeModeQuery(true, RawVirtualTerminal)));
  const DWORD written = Buffer->CursorCell();
  const std::string cells = Buffer->Chars(written);
  // The text's sequence and the text up to the highlight as they came, then one of the
  // program's own in front of the "32" (its bytes are the terminal writer's, checked against
  // the Linux build by scripts/test-windows.sh).
  EXPECT_EQ(cells.substr(0, 11), "\x1b[32mgreen ") << cells;
  ASSERT_GT(cells.size(), 12u);
  EXPECT_EQ(cells.substr(11, 2), "\x1b[") << cells;
  EXPECT_NE(cells.find("m32\x1b["), std::string::npos) << cells;
  EXPECT_TRUE(cells.ends_with("\x1b[0m")) << cells;
  EXPECT_EQ(Buffer->Attributes(written), std::vector<WORD>(written, GrayOnBlack));
  EXPECT_EQ(Buffer->Mode(), RawVirtualTerminal);
}

TEST(Win32GmkOnALegacyConsole, TheSequencesAreTextTheAttributesAsEverAndTheModeStays) {
  const TScreenBuffer buffer(SHORT{80}, SHORT{150}, UsualMode);
  if (!buffer.Valid()) {
    if (std::getenv("GMK_REQUIRE_CONSOLE") != nullptr)
      FAIL() << buffer.Error;
    GTEST_SKIP() << buffer.Error;
  }
  ::SetConsoleTextAttribute(buffer.Get(), GrayOnBlack);
  char folder[MAX_PATH];
  ASSERT_NE(::GetTempPathA(MAX_PATH, folder), 0u);
  const std::string inputPath = std::string(folder) + "gmk-legacy-console-input.txt";
  std::ofstream(inputPath, std::ios::binary) << ColouredText << "\n" << ColouredText << "\n";
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE input = ::CreateFileA(inputPath.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(input, INVALID_HANDLE_VALUE);
  std::string error;
  const auto exitCode = Testing::RunWithOutput(
      Testing::QuotedArgument(GMK_PROGRAM_PATH) + " -c yellow,darkred -t 32", buffer.Get(), input,
      error);
  ::CloseHandle(input);
  ::DeleteFileA(inputPath.c_str());
  ASSERT_TRUE(exitCode.has_value()) << error;
  EXPECT_EQ(*exitCode, 0u);

  const auto size = static_cast<DWORD>(ColouredText.size());
  const std::string cells = buffer.Chars(2 * 80 + 1);
  EXPECT_EQ(cells.substr(0, size), ColouredText);
  EXPECT_EQ(cells.substr(80, size), ColouredText);
  EXPECT_EQ(cells.substr(2 * 80), " ");
  std::vector<WORD> expected(size, GrayOnBlack);
  for (std::size_t at : {2, 3, 11, 12})
    expected[at] = YellowOnDarkRed;
  const std::vector<WORD> attrs = buffer.Attributes(2 * 80);
  EXPECT_EQ(std::vector<WORD>(attrs.begin(), attrs.begin() + size), expected);
  EXPECT_EQ(std::vector<WORD>(attrs.begin() + 80, attrs.begin() + 80 + size), expected);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(buffer.Get(), &info));
  EXPECT_EQ(info.wAttributes, GrayOnBlack);
  EXPECT_EQ(buffer.Mode(), UsualMode);
}

} // namespace
} // namespace Orx
