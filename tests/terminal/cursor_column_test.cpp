// The cursor's column as the bytes written to a terminal move it: characters by their widths,
// wraps, controls, the cursor's own moves and saves, and what leaves the column in doubt.

#include "terminal/cursor_column.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "terminal/char_width.h"
#include "terminal/control_sequences.h"

namespace Orx::Terminal {
namespace {

/// Feeds bytes as the terminal writer does: text to Advance, each sequence once it has ended.
void Feed(TCursorColumn& column, std::string_view bytes) {
  TControlSequenceScanner scanner;
  while (!bytes.empty()) {
    if (!scanner.Inside()) {
      const std::size_t text = TControlSequenceScanner::TextLength(bytes);
      column.Advance(bytes.substr(0, text));
      bytes.remove_prefix(text);
      if (bytes.empty())
        return;
    }
    bytes.remove_prefix(scanner.ReadSequence(bytes));
    if (!scanner.Inside())
      column.Act(scanner.Completed());
  }
}

constexpr int Unknown = -1;

/// Where the column stands after the bytes, or Unknown.
int ColumnAfter(std::string_view bytes, int width = 10, bool lineFeedReturns = false) {
  TCursorColumn column;
  column.SetWidth(width);
  column.SetLineFeedReturns(lineFeedReturns);
  Feed(column, bytes);
  return column.Known() ? column.Column() : Unknown;
}

struct TColumnCase {
  const char* Name;
  std::string Bytes;
  int Expected;
};

TEST(CursorColumn, FollowsCharactersControlsAndMoves) {
  const std::string ten(10, 'x');
  const TColumnCase cases[] = {
      {"printable ASCII", "abc", 3},
      {"the last column written: a wrap pending", ten, 10},
      {"one more wraps", ten + "y", 1},
      {"wrapped twice", std::string(25, 'x'), 5},
      {"carriage return", "abc\r", 0},
      {"CR LF", "abc\r\n", 0},
      {"a line feed alone keeps the column", "abc\n", 3},
      {"tab to the next stop", "ab\tc", 9},
      {"tab near the edge stops at the last column", "abcdefghi\t", 9},
      {"a wide character", "a\xe4\xb8\x80", 3},
      {"a wide character wraps where one column is left", "xxxxxxxxx\xe4\xb8\x80", 2},
      {"a combining mark takes no column", "e\xcc\x81", 1},
      {"a Latin letter in UTF-8", "\xc3\xa9t\xc3\xa9", 3},
      {"backspaces", "abcdef\b\b", 4},
      {"backspace at the first column", "\b", 0},
      {"SGR and OSC do not move", "ab\x1b[1;31mc\x1b]8;;http://x\x1b\\d", 4},
      {"CHA", "abc\x1b[5G", 4},
      {"CHA past the edge", "\x1b[40G", 9},
      {"CUP's column", "\x1b[3;7H", 6},
      {"CUF", "abc\x1b[2C", 5},
      {"CUF stops at the last column", "abc\x1b[20C", 9},
      {"CUB", "abcdef\x1b[4D", 2},
      {"CUB stops at the first", "ab\x1b[9D", 0},
      {"CNL", "abc\x1b[2E", 0},
      {"DECSC and DECRC", "abc\x1b" "7defg\x1b" "8", 3},
      {"SCOSC and SCORC", "ab\x1b[sdefg\x1b[u", 2},
      {"restore with nothing saved: the home position", "abc\x1b" "8", 0},
      {"an erasure does not move", "abc\x1b[K\x1b[2J", 3},
      {"autowrap off: the last column takes the rest", "\x1b[?7l" + std::string(15, 'x'), 9},
      {"RIS", "abc\x1b" "c", 0},
      {"CHT", "a\x1b[2I", 9},
      {"backspace while a wrap is pending moves from the last column", ten + "\b", 8},
      {"CUB likewise", ten + "\x1b[3D", 6},
      {"CUF stays at the last column", ten + "\x1b[C", 9},
      {"a line feed ends the wait for the wrap", ten + "\n", 9},
      {"a move between rows too", ten + "\x1b[A", 9},
  };
  for (const TColumnCase& c : cases)
    EXPECT_EQ(ColumnAfter(c.Bytes), c.Expected) << c.Name;
}

TEST(CursorColumn, ForgetsWhereTerminalsDisagreeAndLearnsAgain) {
  const std::string ten(10, 'x');
  const TColumnCase cases[] = {
      {"an emoji, whose width moved with Unicode", "a\xf0\x9f\x98\x80", Unknown},
      {"then a carriage return", "a\xf0\x9f\x98\x80\rab", 2},
      {"then a move to a column", "a\xf0\x9f\x98\x80\x1b[4G", 3},
      {"a byte that is no UTF-8", "a\xff", Unknown},
      {"a character cut short", "a\xe4\xb8z", Unknown},
      {"a C1 control in UTF-8", "a\xc2\x85", Unknown},
      {"tab while a wrap is pending", ten + "\t", Unknown},
      {"an erasure while a wrap is pending", ten + "\x1b[K", Unknown},
      {"a tab stop set", "\x1bHab\t", Unknown},
      {"tab stops cleared", "\x1b[3gab\t", Unknown},
      {"tab stops back to every eight", "\x1b[3g\x1b[?5W\tab", 10},
      {"REP, which repeats a character", "a\x1b[5b", Unknown},
      {"IL", "abc\x1b[L", Unknown},
      {"DECSTR: autowrap in doubt, a return does not help", "\x1b[!p\rab", Unknown},
      {"until autowrap is set", "\x1b[!p\x1b[?7h\rab", 2},
      {"left and right margins", "\x1b[?69h\rab", Unknown},
      {"margins off again", "\x1b[?69h\x1b[?69l\rab", 2},
      {"double-width line", "\x1b#6ab", Unknown},
      {"a cancelled sequence", "a\x1b[3\x18", Unknown},
      {"a save while a wrap is pending", ten + "\x1b" "7\rab\x1b" "8", Unknown},
  };
  for (const TColumnCase& c : cases)
    EXPECT_EQ(ColumnAfter(c.Bytes), c.Expected) << c.Name;
}

TEST(CursorColumn, LineFeedReturnsWhereTheTtyAddsTheReturn) {
  EXPECT_EQ(ColumnAfter("abc\n", 10, true), 0);
  EXPECT_EQ(ColumnAfter("abc\nd", 10, true), 1);
  EXPECT_EQ(ColumnAfter("abc\n", 10, false), 3);
  EXPECT_EQ(ColumnAfter("abc\v", 10, true), 3) << "a tty adds no CR to VT";
}

TEST(CursorColumn, WithoutAWidthNothingIsKnownUntilOneComes) {
  TCursorColumn column;
  Feed(column, "abc");
  EXPECT_FALSE(column.Known());
  column.SetWidth(10);
  EXPECT_FALSE(column.Known()) << "the text written before may have wrapped";
  Feed(column, "\rab");
  EXPECT_EQ(column.Column(), 2);
  column.SetWidth(20);
  EXPECT_FALSE(column.Known()) << "a resize may lay the rows out anew";
}

TEST(CursorColumn, TheTextInPiecesLeavesTheColumnOfTheTextInOne) {
  const std::string text = "ab\tc\xe4\xb8\x80\r\nxyz\xc3\xa9" "0123456789abc\bq\xe4\xb8\x80\xe4\xb8\x80";
  const int whole = ColumnAfter(text, 7);
  ASSERT_NE(whole, Unknown);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    TCursorColumn column;
    column.SetWidth(7);
    column.Advance(std::string_view(text).substr(0, cut));
    column.Advance(std::string_view(text).substr(cut));
    EXPECT_EQ(column.Known() ? column.Column() : Unknown, whole) << "cut at " << cut;
  }
}

// Room() is kept as the column moves, for the writer's quickest way: it must be as much
// printable text as goes on the row with nothing in doubt, and moving by it must land where
// the text itself would.
TEST(CursorColumn, TheRoomOnTheRowIsThePrintableTextThatFillsItWithNothingInDoubt) {
  struct TRoomCase {
    const char* Name;
    int Width;
    std::string Bytes;
    std::size_t Room;
  };
  const TRoomCase cases[] = {
      {"at the start", 10, "", 10},
      {"after text", 10, "abc", 7},
      {"a wrap pending", 10, std::string(10, 'x'), 0},
      {"after a wrap", 10, std::string(13, 'x'), 7},
      {"after a return", 10, "abcdefg\rab", 8},
      {"after a move", 10, "\x1b[4G", 7},
      {"after a wide character", 10, "a\xe4\xb8\x80", 7},
      {"an emoji: in doubt", 10, "a\xf0\x9f\x98\x80", 0},
      {"a character in progress", 10, "a\xe4\xb8", 0},
      {"autowrap off", 10, "\x1b[?7lab", 0},
      {"autowrap on again", 10, "\x1b[?7lab\x1b[?7h\rab", 8},
      {"no width", 0, "ab", 0},
  };
  for (const TRoomCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCursorColumn column;
    column.SetWidth(c.Width);
    Feed(column, c.Bytes);
    EXPECT_EQ(column.Room(), c.Room);
    for (std::size_t count = 0; count <= 12; ++count) {
      TCursorColumn byRoom = column, byText = column;
      byRoom.AdvancePrintable(count);
      byText.Advance(std::string(count, 'x'));
      EXPECT_EQ(byRoom.Known() ? byRoom.Column() : Unknown,
                byText.Known() ? byText.Column() : Unknown)
          << count << " bytes";
      EXPECT_EQ(byRoom.Room(), byText.Room()) << count << " bytes";
      if (count > 0 && count <= column.Room()) {
        EXPECT_TRUE(byRoom.Known());
        EXPECT_EQ(byRoom.Column(), column.Column() + static_cast<int>(count));
      }
    }
  }
  TCursorColumn resized;
  resized.SetWidth(10);
  Feed(resized, "ab");
  resized.SetWidth(20);
  EXPECT_EQ(resized.Room(), 0u) << "a resize may lay the rows out anew";
  resized.Forget();
  Feed(resized, "\rab");
  EXPECT_EQ(resized.Room(), 18u);
  resized.Forget();
  EXPECT_EQ(resized.Room(), 0u);
}

struct TStopCase {
  const char* Name;
  std::string Before; ///< what puts the column where it stands
  std::string Bytes;
  TRowStop::TKind Kind;
  std::size_t At;
  std::size_t CharLength;
  int CharWidth;
};

TEST(CursorColumn, StopsWhereARowEnds) {
  using TKind = TRowStop::TKind;
  const TStopCase cases[] = {
      {"printable text that fits", "abc", "defg", TKind::None, 4, 0, 0},
      {"up to the last column", "abc", "defghij", TKind::None, 7, 0, 0},
      {"the character after the last column", "abcdefg", "hijkl", TKind::Wrap, 3, 1, 1},
      {"a wrap pending", "abcdefghij", "k", TKind::Wrap, 0, 1, 1},
      {"a wide character that fits, then one that does not", "abcdefgh",
       "\xe4\xb8\x80\xe4\xb8\x81", TKind::Wrap, 3, 3, 2},
      {"a wide character where one column is left", "abcdefghi", "\xe4\xb8\x80", TKind::Wrap, 0,
       3, 2},
      {"a combining mark at the edge stays on the row", "abcdefghij", "\xcc\x81", TKind::None, 2,
       0, 0},
      {"a line end", "", "ab\r\ncd", TKind::LineEnd, 2, 0, 0},
      {"VT and FF end rows too", "", "ab\fcd", TKind::LineEnd, 2, 0, 0},
      {"with the column unknown nothing is foreseen", "\xf0\x9f\x98\x80",
       std::string(30, 'x'), TKind::None, 30, 0, 0},
      {"but a line end still stops", "\xf0\x9f\x98\x80", "xx\nyy", TKind::LineEnd, 2, 0, 0},
      {"autowrap off: nothing wraps", "\x1b[?7labcdefghi", "jklmn", TKind::None, 5, 0, 0},
  };
  for (const TStopCase& c : cases) {
    TCursorColumn column;
    column.SetWidth(10);
    Feed(column, c.Before);
    const TRowStop stop = column.AdvanceWithinRow(c.Bytes);
    EXPECT_EQ(stop.Kind, c.Kind) << c.Name;
    EXPECT_EQ(stop.Before, c.At) << c.Name;
    EXPECT_EQ(stop.CharLength, c.CharLength) << c.Name;
    EXPECT_EQ(stop.CharWidth, c.CharWidth) << c.Name;
  }
}

TEST(CharWidth, TheWidthsTerminalsAgreeOn) {
  EXPECT_EQ(CharWidth(U'a'), 1);
  EXPECT_EQ(CharWidth(U'\u00e9'), 1);
  EXPECT_EQ(CharWidth(U'\u0416'), 1);   // Cyrillic
  EXPECT_EQ(CharWidth(U'\u2500'), 1);   // box drawing
  EXPECT_EQ(CharWidth(U'\u0301'), 0);   // combining acute
  EXPECT_EQ(CharWidth(U'\u4e00'), 2);   // CJK
  EXPECT_EQ(CharWidth(U'\uac00'), 2);   // Hangul
  EXPECT_EQ(CharWidth(U'\uff21'), 2);   // full-width A
  EXPECT_EQ(CharWidth(U'\u3099'), UncertainWidth); // a combining mark amid the wide ones
  EXPECT_EQ(CharWidth(U'\U0001F600'), UncertainWidth); // emoji
  EXPECT_EQ(CharWidth(U'\u0905'), UncertainWidth);     // Devanagari
  EXPECT_EQ(CharWidth(U'\u0085'), UncertainWidth);     // C1 control
  EXPECT_EQ(CharWidth(U'\u00ad'), UncertainWidth);     // soft hyphen
}

} // namespace
} // namespace Orx::Terminal
