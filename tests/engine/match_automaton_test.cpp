// The automaton against the plainest search there is: every text compared at every end.

#include "engine/match_automaton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/engine/match_report.h"

namespace {

using Orx::Console::ColorParser::TMatchAutomaton;

using TReport = Orx::Testing::TMatchReport;

struct TAddedText {
  std::string Text;
  std::uint32_t Item;
};

/// At each end in turn, the texts that end there, longer ones first and the items of one text
/// in the order they were added.
std::vector<TReport> NaiveReports(const std::vector<TAddedText>& texts, const std::string& bytes) {
  std::vector<TAddedText> byLength = texts;
  std::stable_sort(byLength.begin(), byLength.end(), [](const TAddedText& a, const TAddedText& b) {
    return a.Text.size() > b.Text.size();
  });
  std::vector<TReport> reports;
  for (std::size_t end = 1; end <= bytes.size(); ++end)
    for (const TAddedText& added : byLength)
      if (added.Text.size() <= end &&
          bytes.compare(end - added.Text.size(), added.Text.size(), added.Text) == 0)
        reports.push_back({end, added.Text.size(), added.Item});
  return reports;
}

TMatchAutomaton Built(const std::vector<TAddedText>& texts) {
  TMatchAutomaton automaton;
  for (const TAddedText& added : texts)
    automaton.Add(added.Text, added.Item);
  automaton.Build();
  return automaton;
}

/// Scans bytes in pieces of at most pieceSize, going on from the state each piece ends in.
std::vector<TReport> Scanned(const TMatchAutomaton& automaton, const std::string& bytes,
                             std::size_t pieceSize) {
  std::vector<TReport> reports;
  TMatchAutomaton::TState state = automaton.Start();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t from = 0; from < bytes.size(); from += pieceSize) {
    const std::size_t count = std::min(pieceSize, bytes.size() - from);
    state = automaton.Scan(state, data + from, count,
                           [&](std::size_t end, std::size_t length, std::uint32_t item) {
                             reports.push_back({from + end, length, item});
                           });
  }
  return reports;
}

TEST(MatchAutomaton, ReportsEveryOccurrenceOfEveryText) {
  struct TCase {
    const char* Name;
    std::vector<TAddedText> Texts;
    std::string Bytes;
  };
  const std::vector<TCase> cases = {
      {"texts inside and across each other",
       {{"he", 0}, {"she", 1}, {"his", 2}, {"hers", 3}},
       "ushers and his shell, she said: hershe"},
      {"a text inside a text inside a text", {{"a", 0}, {"aa", 1}, {"aaa", 2}}, "aaaaba"},
      {"one text for several items, longer texts first at one end",
       {{"ab", 4}, {"b", 1}, {"ab", 2}, {"xab", 0}},
       "xabab"},
      // "bcd" is found only through the failure link of "abc"'s last state.
      {"a text that ends inside a longer one's failure", {{"abce", 0}, {"bcd", 1}}, "abcdabce"},
      {"bytes no text holds, NUL and high bytes among them",
       {{std::string("\0\xFF", 2), 0}, {"\xC3\xBC", 1}},
       std::string("x\0\xFF\xC3\xBC\xC3\x9C\0", 8)},
      {"a text as long as the bytes", {{"whole", 0}}, "whole"},
      {"nothing found", {{"zzz", 0}}, "zz zz z"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TMatchAutomaton automaton = Built(c.Texts);
    const std::vector<TReport> expected = NaiveReports(c.Texts, c.Bytes);
    EXPECT_EQ(Scanned(automaton, c.Bytes, c.Bytes.size()), expected);
    // Going on from the state where a piece ends finds what spans the cut.
    EXPECT_EQ(Scanned(automaton, c.Bytes, 1), expected);
  }
}

std::string RandomBytes(std::mt19937& random, std::size_t length, int alphabet) {
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i)
    bytes += static_cast<char>(std::uniform_int_distribution<int>(0, alphabet - 1)(random) * 7);
  return bytes;
}

TEST(MatchAutomaton, ThousandsOfTextsFindWhatTheNaiveSearchFinds) {
  // Texts that share stems branch deep in the trie; with many byte values there are more states
  // than get complete rows, so that the deeper ones, branches included, are compact records.
  for (const int alphabet : {3, 36}) {
    SCOPED_TRACE("alphabet of " + std::to_string(alphabet));
    std::mt19937 random(static_cast<std::uint32_t>(alphabet));
    const auto below = [&random](std::size_t limit) { return random() % limit; };
    std::vector<std::string> stems;
    for (int i = 0; i < 150; ++i)
      stems.push_back(RandomBytes(random, 1 + below(8), alphabet));
    std::vector<TAddedText> texts;
    for (std::uint32_t item = 0; item < 3000; ++item)
      texts.push_back({stems[below(stems.size())] + RandomBytes(random, below(7), alphabet), item});
    // Whole texts, their beginnings and noise, so that a scan goes deep and falls back.
    std::string bytes;
    while (bytes.size() < 8000) {
      const std::string& text = texts[below(texts.size())].Text;
      bytes += below(3) == 0 ? RandomBytes(random, 1 + below(4), alphabet)
                             : text.substr(0, below(2) == 0 ? text.size() : 1 + below(text.size()));
    }
    const TMatchAutomaton automaton = Built(texts);
    const std::vector<TReport> expected = NaiveReports(texts, bytes);
    ASSERT_GT(expected.size(), bytes.size() / 2);
    EXPECT_EQ(Scanned(automaton, bytes, 4096), expected);
  }
}

TEST(MatchAutomaton, TwoAutomataScannedTogetherReportAsEachAlone) {
  std::mt19937 random(7);
  const std::string lower = RandomBytes(random, 5000, 20);
  std::string upper = lower;
  std::reverse(upper.begin(), upper.end());
  const std::vector<TAddedText> textsA = {{lower.substr(10, 3), 0}, {lower.substr(99, 1), 1}};
  // With few texts on both sides the scan passes over bytes where neither begins one.
  for (const std::uint32_t countB : {20u, 200u}) {
    SCOPED_TRACE(std::to_string(countB) + " texts in the second automaton");
    std::vector<TAddedText> textsB;
    for (std::uint32_t item = 0; item < countB; ++item)
      textsB.push_back({upper.substr(item * 20, 1 + item % 5), item});
    const TMatchAutomaton a = Built(textsA), b = Built(textsB);

    std::vector<TReport> reportsA, reportsB;
    TMatchAutomaton::TState stateA = a.Start(), stateB = b.Start();
    TMatchAutomaton::ScanTogether(
        a, stateA, reinterpret_cast<const unsigned char*>(lower.data()),
        [&](std::size_t end, std::size_t length, std::uint32_t item) {
          reportsA.push_back({end, length, item});
        },
        b, stateB, reinterpret_cast<const unsigned char*>(upper.data()),
        [&](std::size_t end, std::size_t length, std::uint32_t item) {
          reportsB.push_back({end, length, item});
        },
        lower.size());
    EXPECT_EQ(reportsA, NaiveReports(textsA, lower));
    EXPECT_EQ(reportsB, NaiveReports(textsB, upper));
  }
}

} // namespace
