// The terminal backend's colour sequences: lazily emitted, in front of the console's next text
// or at its flush, and the same bytes as SgrTransition.

#include "console/ansi_console.h"
#include "console/console_state.h"
#include "tests/fakes/memory_terminal.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace Orx::Console {
namespace {

/// What a terminal shows after attr with the sides set: a side not set keeps its own default.
TTerminalColors ColorsOf(std::uint16_t attr, TSidesSet sides) {
  return {sides.Fg ? static_cast<std::int8_t>(attr & 0x0F) : TTerminalColors::TerminalDefault,
          sides.Bg ? static_cast<std::int8_t>(attr >> 4) : TTerminalColors::TerminalDefault};
}

TEST(AnsiConsole, EveryTransitionIsSgrTransitionAlsoAfterThousandsOfOthers) {
  TStringSink sink;
  TOutStream out(sink);
  Testing::TMemoryTerminal terminal;
  StartConsole(terminal, out);
  std::mt19937 random(99);
  std::string expected;
  TTerminalColors inForce, wanted;
  // Random pairs over all sixteen colours and the terminal's default on both sides: far more
  // distinct transitions than the backend keeps, so remembered ones are replaced all the time.
  for (int i = 0; i < 20000; ++i) {
    const auto attr = static_cast<std::uint16_t>(random() & 0xFF);
    const TSidesSet sides{random() % 4 != 0, random() % 4 != 0};
    terminal.SetTextAttribute(1, attr, sides);
    wanted = ColorsOf(attr, sides);
    if (random() % 3 == 0)
      continue; // a change with no text after it sends nothing
    Write("x");
    expected += SgrTransition(inForce, wanted) + "x";
    inForce = wanted;
  }
  Flush(); // a flush sends the colours last asked for, even with no text after them
  ResetConsoleModule();
  expected += SgrTransition(inForce, wanted);
  const auto differ =
      std::mismatch(sink.Data.begin(), sink.Data.end(), expected.begin(), expected.end());
  EXPECT_TRUE(sink.Data == expected)
      << "first difference at byte " << (differ.first - sink.Data.begin()) << " of "
      << sink.Data.size() << " (expected " << expected.size() << ")";
}

// Keeps apart every write that reaches the terminal, with the colours it is said to end in.
class TWriteRecordingTerminal : public Testing::TMemoryTerminal {
public:
  struct TDelivery {
    std::size_t End; ///< where the write ends, counted over all bytes delivered
    TTerminalColors ShownAfter;
  };
  std::vector<TDelivery> Deliveries;
  std::size_t Delivered = 0;

protected:
  void DeliverToTerminal(Orx::TByteSink& terminal, std::string_view bytes,
                         TTerminalColors shownAfter, bool colored) override {
    Delivered += bytes.size();
    Deliveries.push_back({Delivered, shownAfter});
    TMemoryTerminal::DeliverToTerminal(terminal, bytes, shownAfter, colored);
  }
};

// A signal handler writes between two writes to the terminal, so each write must end between two
// sequences, and say truly which colours the terminal then shows. Small buffers, down to the
// longest sequence ("ESC[39;101m", 9 bytes), make the stream cut often, right in front of, inside
// and after sequences.
TEST(AnsiConsole, EveryWriteEndsBetweenSequencesInTheColoursItNames) {
  for (const std::size_t bufferSize : {9u, 10u, 13u, 16u, 64u}) {
    SCOPED_TRACE("buffer of " + std::to_string(bufferSize));
    TStringSink sink;
    TOutStream out(sink, bufferSize);
    TWriteRecordingTerminal terminal;
    StartConsole(terminal, out);
    std::mt19937 random(static_cast<std::uint32_t>(bufferSize));
    // Where each sequence starts and ends, and the colours from its end on.
    struct TSpan {
      std::size_t Begin, End;
      TTerminalColors After;
    };
    std::vector<TSpan> spans;
    std::string expected;
    TTerminalColors inForce, wanted;
    const auto addSequence = [&] {
      const std::string sequence = SgrTransition(inForce, wanted);
      if (sequence.empty())
        return;
      spans.push_back({expected.size(), expected.size() + sequence.size(), wanted});
      expected += sequence;
      inForce = wanted;
    };
    for (int i = 0; i < 3000; ++i) {
      const auto attr = static_cast<std::uint16_t>(random() & 0xFF);
      const TSidesSet sides{random() % 3 != 0, random() % 3 != 0};
      terminal.SetTextAttribute(1, attr, sides);
      wanted = ColorsOf(attr, sides);
      const std::string text(random() % 12, static_cast<char>('a' + i % 26));
      Write(text);
      if (!text.empty())
        addSequence();
      expected += text;
    }
    Flush();
    ResetConsoleModule();
    addSequence();
    ASSERT_TRUE(sink.Data == expected) << "the bytes themselves differ";
    ASSERT_FALSE(terminal.Deliveries.empty());
    EXPECT_EQ(terminal.Deliveries.back().End, expected.size());
    std::size_t span = 0;
    TTerminalColors shown;
    for (const auto& delivery : terminal.Deliveries) {
      while (span < spans.size() && spans[span].End <= delivery.End)
        shown = spans[span++].After;
      if (span < spans.size()) {
        ASSERT_LE(delivery.End, spans[span].Begin) << "a write ends inside a sequence";
      }
      ASSERT_EQ(delivery.ShownAfter, shown) << "write ending at byte " << delivery.End;
    }
  }
}

} // namespace
} // namespace Orx::Console
