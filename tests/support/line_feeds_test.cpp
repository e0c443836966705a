#include "support/cpu_features.h"
#include "support/line_feeds.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace Orx {
namespace {

std::string Model(std::string_view text, std::string_view lineEnd) {
  std::string copied;
  for (const char byte : text) {
    if (byte == '\n')
      copied.append(lineEnd);
    else
      copied.push_back(byte);
  }
  return copied;
}

constexpr char Untouched = '\x7f';
constexpr std::size_t Guard = 128;

/// The copy of text call after call into out buffers of room bytes, each checked to make
/// progress and to leave every byte past its room as it was.
std::string CopyInCalls(std::string_view text, std::string_view lineEnd, std::size_t room,
                        TInstructionSet set) {
  std::string copied;
  std::string out(room + Guard, Untouched);
  while (!text.empty()) {
    const std::size_t before = text.size();
    const std::size_t written = CopyLineFeedsAs(text, out.data(), room, lineEnd, set);
    EXPECT_LT(text.size(), before) << "no progress";
    EXPECT_LE(written, room);
    EXPECT_EQ(out.substr(room), std::string(Guard, Untouched)) << "written past the room";
    if (text.size() == before || written > room)
      break;
    copied.append(out, 0, written);
    out.assign(room + Guard, Untouched);
  }
  return copied;
}

/// The roads this processor offers: the plain one of the build and each vector set it runs.
std::vector<TInstructionSet> SetsHere() {
  std::vector<TInstructionSet> sets{TInstructionSet::Plain};
  for (const TInstructionSet set : VectorSetsWidestFirst)
    if (ProcessorHas(set))
      sets.push_back(set);
  return sets;
}

const std::vector<std::string_view> LineEnds = {"\r\n", "\n", "", "<end-of>"};

TEST(CopyLineFeedsAs, AnLfAtEveryPlaceOfEveryBlockBecomesTheLineEnd) {
  // One or two LFs at every place of texts around the blocks' widths (16, 32, 64), at both
  // edges of a block and at the text's own ends, in rooms that cut the text anywhere.
  for (const TInstructionSet set : SetsHere()) {
    for (const std::string_view lineEnd : LineEnds) {
      for (std::size_t size = 0; size <= 140; ++size) {
        for (std::size_t lf = 0; lf <= size; ++lf) {
          std::string text(size, 'x');
          for (std::size_t i = 0; i < size; ++i)
            text[i] = static_cast<char>('a' + i % 26);
          if (lf < size)
            text[lf] = '\n';
          if (lf + 17 < size)
            text[lf + 17] = '\n';
          SCOPED_TRACE(std::to_string(static_cast<int>(set)) + " '" + std::string(lineEnd) +
                       "' size " + std::to_string(size) + " lf " + std::to_string(lf));
          for (const std::size_t room : {LineFeedsRoomNeeded, std::size_t{200}, std::size_t{4096}})
            ASSERT_EQ(CopyInCalls(text, lineEnd, room, set), Model(text, lineEnd));
        }
      }
    }
  }
}

TEST(CopyLineFeedsAs, TextOfAnyBytesAndLineFeedsDensityComesOutAsTheModelSays) {
  std::mt19937 random(29);
  for (const TInstructionSet set : SetsHere()) {
    for (int round = 0; round < 300; ++round) {
      std::string text(random() % 3000, ' ');
      const unsigned density = 1 + random() % 200;
      for (char& byte : text)
        byte = random() % density == 0 ? '\n' : static_cast<char>(random() % 256);
      const std::string_view lineEnd = LineEnds[round % LineEnds.size()];
      const std::size_t room = LineFeedsRoomNeeded + random() % 5000;
      SCOPED_TRACE("round " + std::to_string(round) + " room " + std::to_string(room));
      ASSERT_EQ(CopyInCalls(text, lineEnd, room, set), Model(text, lineEnd));
    }
  }
}

TEST(CopyLineFeedsAs, CopiesNothingIntoLessRoomThanItNeeds) {
  std::string_view text = "abc\ndef";
  std::string out(LineFeedsRoomNeeded, Untouched);
  EXPECT_EQ(CopyLineFeedsAs(text, out.data(), LineFeedsRoomNeeded - 1, "\r\n"), 0u);
  EXPECT_EQ(text, "abc\ndef");
  EXPECT_EQ(CopyLineFeedsAs(text, out.data(), LineFeedsRoomNeeded, "\r\n"), 8u);
  EXPECT_EQ(out.substr(0, 8), "abc\r\ndef");
  EXPECT_TRUE(text.empty());
}

} // namespace
} // namespace Orx
