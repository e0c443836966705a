// Reading a terminal's control sequences out of a text that comes in pieces of any size, and
// keeping the colours that a text sets itself.

#include "engine/control_sequences.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace Orx::Console::ColorParser {
namespace {

/// The text with every sequence in brackets, and the SGR sequences reported, as read in pieces
/// of the given sizes (the last size repeats).
struct TReading {
  // An unfinished sequence gets its opening bracket but no closing one: "abc" followed by a lone
  // ESC reads as "abc[" and the ESC.
  std::string Marked;
  std::vector<std::string> Sgrs;
  bool OpenAtEnd = false;
};

// sizes must hold at least one entry, since the index is capped at sizes.size() - 1, and no size
// may be 0, or the outer loop would stop advancing.
TReading ReadInPieces(std::string_view text, const std::vector<std::size_t>& sizes) {
  TControlSequenceScanner scanner;
  TReading reading;
  // Lives across pieces, so that a sequence cut between two of them is opened with one bracket,
  // not one per piece.
  bool inSequence = false;
  std::size_t at = 0;
  for (std::size_t piece = 0; at < text.size(); ++piece) {
    // substr shortens the last piece to what is left. With sizes {3, 1}, six bytes are read as 3,
    // 1, 1 and 1.
    std::string_view rest = text.substr(at, sizes[std::min(piece, sizes.size() - 1)]);
    at += rest.size();
    while (!rest.empty()) {
      // TextLength is static and knows nothing of earlier pieces, so it may be asked only while
      // the scanner stands outside a sequence. Inside one, the piece begins with that sequence's
      // next bytes.
      if (!scanner.Inside()) {
        const std::size_t length = TControlSequenceScanner::TextLength(rest);
        reading.Marked.append(rest.substr(0, length));
        rest.remove_prefix(length);
        // The piece was text to its end. Going on would open a bracket for a sequence that has not
        // begun.
        if (rest.empty())
          break;
      }
      if (!inSequence)
        reading.Marked += '[';
      const std::size_t length = scanner.ReadSequence(rest);
      // rest shrinks here only by what is read, so progress depends on at least one byte being
      // taken.
      EXPECT_GT(length, 0u);
      reading.Marked.append(rest.substr(0, length));
      rest.remove_prefix(length);
      // ReadSequence stops at the end of the sequence or of the piece; Inside tells which of the
      // two it was.
      inSequence = scanner.Inside();
      if (!inSequence) {
        reading.Marked += ']';
        // Empty for a finished sequence that is no SGR, such as erase in line. The text is copied
        // before the scanner reads on.
        if (!scanner.CompletedSgr().empty())
          reading.Sgrs.emplace_back(scanner.CompletedSgr());
      }
    }
  }
  reading.OpenAtEnd = scanner.Inside();
  return reading;
}

TEST(ControlSequenceScanner, FindsEachSequenceAsATerminalReadsIt) {
  struct Case {
    const char* Name;
    std::string Text;
    std::string Marked;
    std::vector<std::string> Sgrs;
    bool OpenAtEnd = false;
  };
  // Some literals are written in two parts, as "\x07" "b", because a hex escape would otherwise
  // take the following hex digit as its own.
  const Case cases[] = {
      {"plain text", "no escape here\r\n", "no escape here\r\n", {}},
      {"SGR", "x \x1b[31mred\x1b[0m 31", "x [\x1b[31m]red[\x1b[0m] 31", {"\x1b[31m", "\x1b[0m"}},
      {"SGR without parameters and with colons",
       "\x1b[m\x1b[38:2::1:2:3m",
       "[\x1b[m][\x1b[38:2::1:2:3m]",
       {"\x1b[m", "\x1b[38:2::1:2:3m"}},
      {"256 and true colours",
       "\x1b[38;5;196;48;2;1;2;3mX",
       "[\x1b[38;5;196;48;2;1;2;3m]X",
       {"\x1b[38;5;196;48;2;1;2;3m"}},
      {"erase in line is no SGR", "\x1b[K\x1b[2J", "[\x1b[K][\x1b[2J]", {}},
      {"a private marker makes no SGR", "\x1b[?25m\x1b[>4;1m", "[\x1b[?25m][\x1b[>4;1m]", {}},
      {"an intermediate makes no SGR", "\x1b[1 mX", "[\x1b[1 m]X", {}},
      {"a parameter after an intermediate: skipped to the final byte",
       "\x1b[1 2;3mX",
       "[\x1b[1 2;3m]X",
       {}},
      {"OSC 8 hyperlink, ended by ST",
       "\x1b]8;;http://e.com/Error\x1b\\Error\x1b]8;;\x1b\\",
       "[\x1b]8;;http://e.com/Error\x1b\\]Error[\x1b]8;;\x1b\\]",
       {}},
      {"OSC ended by BEL, with UTF-8 and a line end in it",
       "\x1b]0;t\xc3\xa9\r\nx\x07y",
       "[\x1b]0;t\xc3\xa9\r\nx\x07]y",
       {}},
      {"the other strings", "\x1bPq#0\x1b\\a\x1b_x\x07" "b", "[\x1bPq#0\x1b\\]a[\x1b_x\x07]b", {}},
      {"an ESC in a string that is no ST starts a new sequence",
       "\x1b]0;t\x1b[1mX",
       "[\x1b]0;t\x1b[1m]X",
       {"\x1b[1m"}},
      {"two-byte and charset forms", "\x1b" "7\x1b(B\x1b=x", "[\x1b" "7][\x1b(B][\x1b=]x", {}},
      {"a lone ESC takes the next byte that ends it", "a\x1b b", "a[\x1b b]", {}},
      {"control bytes inside a CSI are acted on; the sequence goes on",
       "x \x1b[3\r\n1mError",
       "x [\x1b[3\r\n1m]Error",
       {"\x1b[31m"}},
      {"a new ESC gives up the sequence in progress",
       "\x1b[31\x1b[32mX",
       "[\x1b[31\x1b[32m]X",
       {"\x1b[32m"}},
      {"CAN cancels", "\x1b[31\x18X", "[\x1b[31\x18]X", {}},
      {"a byte above 0x7F ends a CSI", "\x1b[31\xc3\xa9", "[\x1b[31\xc3]\xa9", {}},
      {"ESC at the very end", "abc\x1b", "abc[\x1b", {}, true},
      {"a CSI cut by the end", "abc\x1b[38;5", "abc[\x1b[38;5", {}, true},
      {"an OSC cut by the end", "abc\x1b]8;;x", "abc[\x1b]8;;x", {}, true},
  };
  // A fixed seed gives the same piece sizes on each run.
  std::mt19937 random(7);
  for (const Case& c : cases) {
    // The first split hands over the whole text at once and {1} cuts between all bytes; the last
    // picks a size from 1 to 5. The expected reading is the same for each, so a result may not
    // depend on where the cuts fall.
    const std::vector<std::vector<std::size_t>> splits = {
        {c.Text.size() + 1}, {1}, {2}, {3, 1}, {static_cast<std::size_t>(random() % 5 + 1)}};
    for (const auto& sizes : splits) {
      const TReading reading = ReadInPieces(c.Text, sizes);
      EXPECT_EQ(reading.Marked, c.Marked) << c.Name << ", pieces of " << sizes[0];
      EXPECT_EQ(reading.Sgrs, c.Sgrs) << c.Name << ", pieces of " << sizes[0];
      EXPECT_EQ(reading.OpenAtEnd, c.OpenAtEnd) << c.Name << ", pieces of " << sizes[0];
    }
  }
}

TEST(ControlSequenceScanner, AnSgrTooLongToKeepIsStillOneSequence) {
  // 203 bytes with ESC, "[" and "m". The brackets must still close at the "m", though no SGR is
  // reported.
  const std::string longSgr = "\x1b[" + std::string(200, '1') + "m";
  const TReading reading = ReadInPieces(longSgr + "x", {7});
  EXPECT_EQ(reading.Marked, "[" + longSgr + "]x");
  EXPECT_TRUE(reading.Sgrs.empty());
  // The 3 stands for ESC, "[" and "m", which makes this exactly MaxSgrLength bytes: the bound
  // itself is still kept.
  const std::string longest =
      "\x1b[" + std::string(TControlSequenceScanner::MaxSgrLength - 3, '1') + "m";
  EXPECT_EQ(ReadInPieces(longest, {5}).Sgrs, std::vector<std::string>{longest});
}

TEST(TextColors, KeepsTheSequencesSinceTheLastReset) {
  struct Case {
    const char* Name;
    std::vector<std::string> Taken;
    std::string Kept;
  };
  // What is kept is the sequences themselves, joined, not a colour worked out from them: 31
  // followed by 39 stays as both. A reset that also sets a colour, such as 0;33, drops what came
  // before it but is kept whole.
  const Case cases[] = {
      {"none", {}, ""},
      {"in order", {"\x1b[1m", "\x1b[31m"}, "\x1b[1m\x1b[31m"},
      {"a reset forgets them", {"\x1b[1m", "\x1b[0m"}, ""},
      {"as do ESC[m and ESC[00;0m", {"\x1b[1m", "\x1b[m", "\x1b[4m", "\x1b[00;0m"}, ""},
      {"a reset with more after it starts afresh",
       {"\x1b[1m", "\x1b[0;33m", "\x1b[4m"},
       "\x1b[0;33m\x1b[4m"},
      {"an empty first parameter is a reset too", {"\x1b[1m", "\x1b[;33m"}, "\x1b[;33m"},
      {"39 and 49 are no reset", {"\x1b[31m", "\x1b[39m"}, "\x1b[31m\x1b[39m"},
      {"a colour that only starts with 0 digits is no reset",
       {"\x1b[1m", "\x1b[38;5;0m"},
       "\x1b[1m\x1b[38;5;0m"},
  };
  for (const Case& c : cases) {
    TTextColors colors;
    for (const std::string& sgr : c.Taken)
      colors.Take(sgr);
    EXPECT_EQ(colors.Sequences(), c.Kept) << c.Name;
  }
}

TEST(TextColors, DropsTheOldestWholeSequencesBeyondItsBound) {
  TTextColors colors;
  colors.Take("\x1b[1m");
  std::string last;
  // Each sequence is 9 to 11 bytes long, about 2,090 in all, so that old ones have to go.
  for (int i = 0; i < 200; ++i) {
    last = "\x1b[38;5;" + std::to_string(i) + "m";
    colors.Take(last);
  }
  const std::string& kept = colors.Sequences();
  EXPECT_LE(kept.size(), TTextColors::MaxKept);
  // Dropping only as much as needed leaves less than one sequence of free room, at most 11 bytes
  // here; 16 allows for that and still catches dropping too much.
  EXPECT_GT(kept.size(), TTextColors::MaxKept - 16);
  EXPECT_EQ(kept.substr(kept.size() - last.size()), last);
  // rfind from position 0 can match only at the very start, so this fails if a sequence was cut in
  // the middle or the first bold one is still there.
  EXPECT_EQ(kept.rfind("\x1b[38;5;", 0), 0u) << "starts at a whole sequence";
}

TEST(TextColorFollower, FollowsTheColoursThroughPiecesAndTellsWhenTheyChange) {
  TTextColorFollower follower;
  EXPECT_FALSE(follower.Follow("plain "));
  // An SGR counts as a change only in the piece that completes it.
  EXPECT_FALSE(follower.Follow("\x1b[3"));
  EXPECT_TRUE(follower.Follow("1mred \x1b]0;t\x07"));
  EXPECT_EQ(follower.Sequences(), "\x1b[31m");
  EXPECT_FALSE(follower.Follow("\x1b[K more"));
  // Going back to no colours is a change too, even though nothing is kept afterwards.
  EXPECT_TRUE(follower.Follow("\x1b[0m"));
  EXPECT_EQ(follower.Sequences(), "");
  // Leaves both kinds of state behind: a kept bold and a half-read SGR.
  follower.Follow("\x1b[1m\x1b[4");
  follower.Reset();
  // Had Reset kept the half-read sequence, this "m" would complete ESC[4m and report a change; now
  // it is plain text.
  EXPECT_FALSE(follower.Follow("m"));
  EXPECT_EQ(follower.Sequences(), "");
}

} // namespace
} // namespace Orx::Console::ColorParser
