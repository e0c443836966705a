// The vector test of the first two bytes, at every level this processor has, against a plain
// loop over the same positions.

#include "engine/pair_filter.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Orx::Console::ColorParser::LimitVectorLevel;
using Orx::Console::ColorParser::TPairFilter;
using Orx::Console::ColorParser::TVectorLevel;
using Orx::Console::ColorParser::VectorLevel;

struct TStarts {
  std::vector<std::pair<unsigned char, unsigned char>> Pairs;
  std::vector<unsigned char> Singles;
};

// Each position appears at most once, in ascending order, however many starts it matches. Since
// text[i + 1] is read, count should be at most text.size() - 1.
std::vector<std::uint32_t> PlainCandidates(const std::string& text, std::size_t count,
                                           const TStarts& starts, unsigned char foldBits) {
  std::vector<std::uint32_t> result;
  for (std::size_t i = 0; i < count; ++i) {
    // The OR mirrors folding by one bit rather than by letter: with 0x20, 'A' (0x41) becomes 'a'
    // (0x61), but '@' (0x40) also becomes '`' (0x60) and 0xC3 becomes 0xE3. The alphabet of the
    // test holds these pairs for that reason. The cast drops the sign extension of a negative
    // char.
    const auto here = static_cast<unsigned char>(text[i] | foldBits);
    const auto next = static_cast<unsigned char>(text[i + 1] | foldBits);
    bool hit = false;
    for (const auto& [first, second] : starts.Pairs)
      hit = hit || (here == first && next == second);
    for (const unsigned char single : starts.Singles)
      hit = hit || here == single;
    if (hit)
      result.push_back(static_cast<std::uint32_t>(i));
  }
  return result;
}

class PairFilter : public testing::TestWithParam<TVectorLevel> {
protected:
  void SetUp() override {
    // The limit is only a request, so the level is read back; without the skip, a lower level
    // would run under the name of the one asked for.
    LimitVectorLevel(GetParam());
    if (VectorLevel() != GetParam())
      GTEST_SKIP() << "this processor or build lacks the level";
  }
  // The limit outlives the test, so it goes back to the highest level used here. GoogleTest calls
  // this after a skip in SetUp too.
  void TearDown() override { LimitVectorLevel(TVectorLevel::Avx2); }
};

TEST_P(PairFilter, FindsExactlyThePositionsThatStartAPairOrSingle) {
  std::mt19937 random(99);
  // Gives 0 to count - 1, so count must not be zero.
  const auto pick = [&random](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  // Few distinct bytes, so that starts occur often, next to each other and at vector edges.
  const std::string alphabet = "aAbB@`\xC3\xE3\n";
  for (int round = 0; round < 200; ++round) {
    const bool fold = round % 2 == 1;
    const unsigned char foldBits = fold ? 0x20 : 0;
    TPairFilter filter(fold);
    TStarts starts;
    // One to MaxStarts draws, where repeats may leave fewer distinct starts; Prepare must
    // therefore succeed below.
    const std::size_t startCount = 1 + pick(TPairFilter::MaxStarts);
    for (std::size_t k = 0; k < startCount; ++k) {
      const auto first = static_cast<unsigned char>(alphabet[pick(alphabet.size())] | foldBits);
      const auto second = static_cast<unsigned char>(alphabet[pick(alphabet.size())] | foldBits);
      if (pick(4) == 0) {
        filter.AddSingle(first);
        starts.Singles.push_back(first);
      } else {
        filter.AddPair(first, second);
        starts.Pairs.push_back({first, second});
      }
    }
    ASSERT_TRUE(filter.Prepare());
    std::string text(1 + pick(300), ' ');
    for (char& ch : text)
      ch = alphabet[pick(alphabet.size())];
    const std::size_t count = text.size() - 1; // each position reads the byte after it
    // A text of one byte gives count 0; the extra element still leaves a real buffer to pass.
    std::vector<std::uint32_t> candidates(count + 1);
    std::size_t found = 0;
    const std::size_t tested = filter.Collect(reinterpret_cast<const unsigned char*>(text.data()),
                                              count, candidates.data(), found);
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_LE(tested, count);
    // The filter may leave a tail shorter than one vector. With count 40, it must test at least 9
    // positions under AVX2 and at least 25 under SSE2.
    EXPECT_LT(count - tested, GetParam() == TVectorLevel::Avx2 ? 32u : 16u)
        << "whole vectors are tested while they fit";
    candidates.resize(found);
    // The model stops at tested, so a candidate reported from the untested tail fails here.
    EXPECT_EQ(candidates, PlainCandidates(text, tested, starts, foldBits));
  }
}

TEST_P(PairFilter, TooManyStartsLeaveTheWorkToTheTable) {
  TPairFilter filter;
  for (unsigned char byte = 'a'; byte < 'a' + TPairFilter::MaxStarts; ++byte)
    filter.AddPair(byte, 'x');
  filter.AddPair('a', 'x'); // seen before: no new start
  EXPECT_TRUE(filter.Prepare());
  // One distinct start beyond MaxStarts turns a filter that was ready a moment ago into one that
  // refuses.
  filter.AddSingle('z');
  EXPECT_FALSE(filter.Prepare());
}

INSTANTIATE_TEST_SUITE_P(Levels, PairFilter,
                         testing::Values(TVectorLevel::Sse2, TVectorLevel::Avx2),
                         [](const testing::TestParamInfo<TVectorLevel>& info) {
                           return info.param == TVectorLevel::Avx2 ? "Avx2" : "Sse2";
                         });

TEST(PairFilterScalar, OffersNoVectorTestBelowSse2) {
  TPairFilter filter;
  filter.AddPair('a', 'b');
  // Set after the filter is built and filled, so Prepare itself has to heed the limit. The check
  // below is an EXPECT, which lets a failure still reach the line that restores the level.
  LimitVectorLevel(TVectorLevel::Scalar);
  EXPECT_FALSE(filter.Prepare());
  LimitVectorLevel(TVectorLevel::Avx2);
}

} // namespace
