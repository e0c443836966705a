// Streamed text reaches the console piece by piece: when WriteStreamed returns, every byte of
// the piece that no match still to come can change has been handed on to the console's output,
// with nothing flushed by anyone else, on the Windows console and on a terminal alike.

#include "console/console_state.h"
#include "engine/color_parser.h"
#include "support/out_stream.h"
#include "tests/fakes/console_fixture.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace Orx::Console::ColorParser {
namespace {

/// The text that has reached the console's output, without the colour changes: the fake
/// console's {XX} marks, a terminal's control sequences.
std::string TextHandedOn(const Testing::TConsoleCapture& console) {
  static const std::regex colourChanges("\\{[0-9A-F]{2}\\}|\x1b\\[[0-9;:?]*[@-~]");
  return std::regex_replace(console.Arrived(), colourChanges, "");
}

TEST(WriteStreamed, EachPieceIsHandedToTheConsoleBeforeTheNextComes) {
  struct TPiece {
    std::string Bytes;
    /// What has reached the console once WriteStreamed has taken the piece.
    std::string HandedOn;
  };
  const std::vector<TPiece> pieces = {
      {"an Error\r\n", "an Error\r\n"},
      {"no Err", "an Error\r\nno "}, // "Err" may yet begin "Error"
      {"or here\r\n", "an Error\r\nno Error here\r\n"},
      {"plain", "an Error\r\nno Error here\r\nplain"},
  };
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "on a terminal" : "on the Windows console");
    Testing::TConsoleCapture console(terminal);
    TConColorParser engine;
    engine.FollowControlSequences = terminal;
    engine.AddHighlightedText("Error", 15, 5, CaseModeInsensitive);
    for (const TPiece& piece : pieces) {
      engine.WriteStreamed(piece.Bytes);
      EXPECT_EQ(TextHandedOn(console), piece.HandedOn);
    }
    engine.EndStream();
    EXPECT_EQ(TextHandedOn(console), pieces.back().HandedOn);
  }
}

} // namespace
} // namespace Orx::Console::ColorParser
