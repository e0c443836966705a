// What a search plan builds from a set of items: which automaton each item goes to under each
// case rule, folded case where the rule says so, the colours by item, the longest text, when an
// upper-cased copy of the text is needed, and how much of the end of a text its automata leave
// open, which is what a streamed text keeps back.

#include "engine/search_plan.h"
#include "support/upper_case.h"
#include "tests/engine/match_report.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace Orx::Console::ColorParser {
namespace {

using Testing::TMatchReport;

constexpr TColor White = 15, Magenta = 5, Yellow = 14, Red = 12, Blue = 9;

bool UpperCasesUtf8() {
  return UpperCase("\xC3\xBC") == "\xC3\x9C";
}

const unsigned char* BytesOf(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

/// The form of text each automaton reads, as a scan of the plan gives it: the text itself for
/// the case-sensitive one, and for the other its upper-cased copy where the plan needs one.
std::string FoldedForm(const TSearchPlan& plan, const std::string& text) {
  return plan.NeedsUpperCase() ? UpperCase(text) : text;
}

struct TFound {
  std::vector<TMatchReport> Reports;
  TMatchAutomaton::TState State;
};

TFound Scan(const TMatchAutomaton& automaton, const std::string& bytes) {
  TFound found{{}, automaton.Start()};
  found.State = automaton.Scan(found.State, BytesOf(bytes), bytes.size(),
                               [&](std::size_t end, std::size_t length, std::uint32_t item) {
                                 found.Reports.push_back({end, length, item});
                               });
  return found;
}

std::set<std::uint32_t> ItemsIn(const std::vector<TMatchReport>& reports) {
  std::set<std::uint32_t> items;
  for (const TMatchReport& report : reports)
    items.insert(report.Item);
  return items;
}

TEST(SearchPlan, EachItemGoesToTheAutomatonOfItsCaseRule) {
  // Texts that hold none of the others, each in a case of its own.
  const TConParTextArray items = {{"alpha", White, Magenta, CaseModeSensitive},
                                  {"BETA", Yellow, NoColor, CaseModeInsensitive},
                                  {"Gamma", Red, Blue, 0},
                                  {"delta", NoColor, Blue, 7}, // neither 1 nor 2: the rule
                                  {"Alpha", Red, NoColor, CaseModeInsensitive}};
  struct Case {
    bool CaseSensitive;
    std::set<std::uint32_t> Exact;
    std::set<std::uint32_t> Folded;
  };
  const Case cases[] = {{false, {0}, {1, 2, 3, 4}}, {true, {0, 2, 3}, {1, 4}}};
  // Each text as it was given, so that both automata find every item they hold.
  std::string text;
  for (const TConParTextRec& item : items)
    text += item.Text + " ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.CaseSensitive ? "case-sensitive rule" : "case-insensitive rule");
    const TSearchPlan plan(items, c.CaseSensitive);
    EXPECT_EQ(ItemsIn(Scan(plan.Exact(), text).Reports), c.Exact);
    EXPECT_EQ(ItemsIn(Scan(plan.Folded(), FoldedForm(plan, text)).Reports), c.Folded);
    EXPECT_TRUE(plan.Fits(c.CaseSensitive));
    EXPECT_FALSE(plan.Fits(!c.CaseSensitive));
    ASSERT_EQ(plan.ItemCodes().size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      EXPECT_EQ(plan.ItemCodes()[i], CodeOf(items[i].FgColor, items[i].BgColor)) << "item " << i;
  }
}

TEST(SearchPlan, OnlyTheCaseInsensitiveItemsIgnoreCase) {
  const TConParTextArray items = {{"Error", White, Magenta, CaseModeSensitive},
                                  {"warn", Yellow, NoColor, CaseModeInsensitive}};
  const TSearchPlan plan(items, false);
  const std::string text = "error Error ERROR warn WARN wArN";
  // One report per occurrence: {end, length, item}.
  EXPECT_EQ(Scan(plan.Exact(), text).Reports, (std::vector<TMatchReport>{{11, 5, 0}}));
  EXPECT_EQ(Scan(plan.Folded(), FoldedForm(plan, text)).Reports,
            (std::vector<TMatchReport>{{22, 4, 1}, {27, 4, 1}, {32, 4, 1}}));
}

TEST(SearchPlan, AnUpperCasedCopyOnlyForCaseInsensitiveTextsBeyondAscii) {
  struct Case {
    const char* Name;
    TConParTextArray Items;
    /// Whether the copy is needed where upper-casing folds ASCII alone.
    bool Needed;
  };
  const Case cases[] = {
      {"no items", {}, false},
      {"case-sensitive items only, one beyond ASCII",
       {{"\xC3\xBC", White, NoColor, CaseModeSensitive}, {"a", White, NoColor, CaseModeSensitive}},
       false},
      {"case-insensitive ASCII items", {{"warn", White, NoColor, CaseModeInsensitive}}, false},
      {"a case-insensitive item beyond ASCII",
       {{"warn", White, NoColor, CaseModeInsensitive},
        {"gr\xC3\xBC\xC3\x9F", Red, NoColor, CaseModeInsensitive}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TSearchPlan plan(c.Items, false);
    const bool hasFolded = !plan.Folded().Empty();
    // Where upper-casing moves other bytes than a to z (a code page of its own), every
    // case-insensitive text needs the copy.
    EXPECT_EQ(plan.NeedsUpperCase(), c.Needed || (hasFolded && !UpperCaseFoldsAsciiAlone()));
  }
}

TEST(SearchPlan, TheLongestTextOfEitherRule) {
  EXPECT_EQ(TSearchPlan({}, false).Longest(), 0u);
  const TConParTextArray items = {{"abc", White, NoColor, CaseModeSensitive},
                                  {"abcdefg", White, NoColor, CaseModeInsensitive},
                                  {"abcd", White, NoColor, 0}};
  EXPECT_EQ(TSearchPlan(items, false).Longest(), 7u);
  EXPECT_EQ(TSearchPlan(items, true).Longest(), 7u);
  const TConParTextArray exactLonger = {{"abcdefgh", White, NoColor, CaseModeSensitive},
                                        {"ab", White, NoColor, CaseModeInsensitive}};
  EXPECT_EQ(TSearchPlan(exactLonger, false).Longest(), 8u);
}

// How much of the end of a text the plan's automata leave open: the longest end that begins an
// item's text (in the item's case rule) and is not all of it. A streamed text keeps that much
// back, so a complete match at the end keeps nothing back unless a longer text may go on.
TEST(SearchPlan, LeavesOpenTheEndOfTheTextThatBeginsAnItem) {
  struct Case {
    const char* Name;
    TConParTextArray Items;
    std::string Text;
    std::size_t Open;
  };
  const auto sensitive = [](const char* text) {
    return TConParTextRec{text, White, Magenta, CaseModeSensitive};
  };
  const auto insensitive = [](const char* text) {
    return TConParTextRec{text, White, Magenta, CaseModeInsensitive};
  };
  const Case cases[] = {
      {"nothing of an item", {sensitive("Error")}, "all fine", 0},
      {"a prefix", {sensitive("Error")}, "an Err", 3},
      {"one byte of it", {sensitive("Error")}, "an E", 1},
      {"all but its last byte", {sensitive("Error")}, "an Erro", 4},
      {"a complete item", {sensitive("Error")}, "an Error", 0},
      {"a complete item that a longer one goes on from",
       {sensitive("Error"), sensitive("Errors")},
       "an Error",
       5},
      {"a complete item whose end begins another", {sensitive("abc"), sensitive("cde")}, "xabc", 1},
      {"a complete item whose end begins it again", {sensitive("abab")}, "xabab", 2},
      {"the prefix in another case: not one case-sensitively", {sensitive("Error")}, "an ERR", 0},
      {"the prefix in another case, ignoring case", {insensitive("Error")}, "an eRR", 3},
      {"the longer of the two rules' prefixes",
       {sensitive("Error"), insensitive("rror!")},
       "x Erro",
       4},
      {"a prefix that holds a line end", {sensitive("timeout\r\nretry")}, "a timeout\r\n", 9},
      {"a line end after the prefix", {sensitive("Error")}, "an Err\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TSearchPlan plan(c.Items, false);
    const std::size_t exact = plan.Exact().Depth(Scan(plan.Exact(), c.Text).State);
    const std::size_t folded =
        plan.Folded().Depth(Scan(plan.Folded(), FoldedForm(plan, c.Text)).State);
    EXPECT_EQ(std::max(exact, folded), c.Open);
  }
}

TEST(SearchPlan, ACaseInsensitiveItemBeyondAsciiIsFoundInEveryCase) {
  if (!UpperCasesUtf8())
    GTEST_SKIP() << "the platform upper-cases its ANSI code page, not UTF-8";
  const TConParTextArray items = {{"gr\xC3\xBCn", White, Magenta, CaseModeInsensitive}};
  const TSearchPlan plan(items, false);
  ASSERT_TRUE(plan.NeedsUpperCase());
  const std::string text = "gr\xC3\xBCn GR\xC3\x9CN Gr\xC3\x9Cn";
  EXPECT_EQ(Scan(plan.Folded(), FoldedForm(plan, text)).Reports,
            (std::vector<TMatchReport>{{5, 5, 0}, {11, 5, 0}, {17, 5, 0}}));
}

} // namespace
} // namespace Orx::Console::ColorParser
