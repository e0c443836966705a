// The terminal's state as far as the hyperlink goes: OSC 8 with an address opens one, OSC 8
// without closes it, RIS closes it too; the OSC 8 that opened it is kept to open it again.

#include "terminal/state.h"

#include <gtest/gtest.h>

#include <string>

namespace Orx::Terminal {
namespace {

/// The bytes fed in pieces of the given size.
void FeedInPieces(TTerminalState& state, std::string_view bytes, std::size_t piece) {
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    state.Feed(bytes.substr(at, piece));
}

TEST(TerminalState, FollowsTheHyperlinkThatOsc8OpensAndCloses) {
  const std::string opening = "\x1b]8;id=7;http://example.com/\x1b\\";
  struct Case {
    const char* Name;
    std::string Bytes;
    bool Open;
    std::string Opening; ///< what opens it again
    bool OpenOnceClosed;
  };
  const Case cases[] = {
      {"nothing", "text", false, "", false},
      {"opened by ST", opening + "link", true, opening, true},
      {"opened by BEL", "\x1b]8;;http://x\x07link", true, "\x1b]8;;http://x\x07", true},
      {"closed again", opening + "link\x1b]8;;\x1b\\ after", false, "", false},
      {"a second link in place of the first", opening + "a\x1b]8;;http://y\x07" "b", true,
       "\x1b]8;;http://y\x07", true},
      {"colours and other strings leave it open", opening + "\x1b[31ma\x1b]0;title\x07", true,
       opening, true},
      {"RIS closes it", opening + "link\x1b" "c", false, "", false},
      {"after DECSTR some terminals have it open, others not: it is not opened again",
       opening + "link\x1b[!p", true, "", true},
      {"an OSC 8 given up for a new sequence does nothing", opening + "\x1b]8;;\x1b[1m", true,
       opening, true},
      {"nor one that CAN cancels", "\x1b]8;;http://x\x18", false, "", false},
      {"an OSC 8 in progress: its address opens a link once ST ends it", "\x1b]8;;http://x",
       false, "", true},
      {"without an address yet it closes the open one", opening + "\x1b]8;;", true, opening,
       false},
      {"right after an ESC in it, ST gives it up", opening + "\x1b]8;;\x1b", true, opening, true},
      {"another string in progress", opening + "\x1b]2;title", true, opening, true},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {c.Bytes.size(), std::size_t{1}, std::size_t{3}}) {
      TTerminalState state;
      FeedInPieces(state, c.Bytes, piece);
      EXPECT_EQ(state.LinkOpen(), c.Open) << c.Name << ", pieces of " << piece;
      EXPECT_EQ(state.LinkOpening(), c.Opening) << c.Name << ", pieces of " << piece;
      EXPECT_EQ(state.LinkOpenOnceClosed(), c.OpenOnceClosed) << c.Name << ", pieces of " << piece;
    }
  }
}

TEST(TerminalState, AnOpeningTooLongToKeepIsNotKept) {
  TTerminalState state;
  const std::string address(TTerminalState::LinkCapacity, 'p');
  state.Feed("\x1b]8;;" + address + "\x1b\\");
  EXPECT_TRUE(state.LinkOpen());
  EXPECT_EQ(state.LinkOpening(), "");
  // The longest that is kept.
  state.Feed("\x1b]8;;" + address.substr(0, TTerminalState::LinkCapacity - 7) + "\x1b\\");
  EXPECT_EQ(state.LinkOpening().size(), TTerminalState::LinkCapacity);
}

TEST(TerminalState, ACopyHasTheSameLink) {
  TTerminalState state, copy, before;
  state.Feed("\x1b]8;;http://x\x07\x1b]8;;");
  copy.CopyFrom(state, true);
  EXPECT_TRUE(copy.LinkOpen());
  EXPECT_EQ(copy.LinkOpening(), "\x1b]8;;http://x\x07");
  EXPECT_FALSE(copy.LinkOpenOnceClosed());
  before.CopyFrom(state, false);
  EXPECT_TRUE(before.LinkOpen());
  EXPECT_TRUE(before.LinkOpenOnceClosed()) << "as it stood before the OSC 8 in progress";
  state.CloseLink();
  copy.CopyFrom(state, true);
  EXPECT_FALSE(copy.LinkOpen());
  EXPECT_EQ(copy.LinkOpening(), "");
}

} // namespace
} // namespace Orx::Terminal
