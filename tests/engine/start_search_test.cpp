// The start search, every kind that this build and this processor have, against the model of
// its test and against the automaton stepped over every byte: the same reports in the same
// order and the same state at the end.

#include "engine/start_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/match_automaton.h"
#include "support/upper_case.h"
#include "tests/engine/match_report.h"

namespace {

using Orx::TInstructionSet;
using Orx::Console::ColorParser::TMatchAutomaton;
using Orx::Console::ColorParser::TStartMethod;
using Orx::Console::ColorParser::TStartSearch;
using Orx::Console::ColorParser::TStartSearchKind;
using TState = TMatchAutomaton::TState;

constexpr TStartSearchKind NoSearch{TStartMethod::None, TInstructionSet::Plain};
constexpr TStartSearchKind Pairs{TStartMethod::Pairs, TInstructionSet::Plain};

std::string NameOf(TInstructionSet set) {
  switch (set) {
  case TInstructionSet::Plain:
    return "plain";
  case TInstructionSet::Sse2:
    return "SSE2";
  case TInstructionSet::Ssse3:
    return "SSSE3";
  case TInstructionSet::Avx2:
    return "AVX2";
  case TInstructionSet::Neon:
    return "NEON";
  }
  return "?";
}

std::string NameOf(TStartSearchKind kind) {
  switch (kind.Method) {
  case TStartMethod::None:
    return kind.Set == TInstructionSet::Plain ? "no search" : "?";
  case TStartMethod::Pairs:
    return kind.Set == TInstructionSet::Plain ? "pairs" : "?";
  case TStartMethod::Lookups:
    return NameOf(kind.Set) + " lookups";
  case TStartMethod::Compares:
    return NameOf(kind.Set) + " compares";
  }
  return "?";
}

/// The kinds of a vector method that this build and this processor have, the widest last.
std::vector<TStartSearchKind> VectorKindsHere(TStartMethod method) {
  std::vector<TStartSearchKind> kinds;
  for (const TInstructionSet set : {TInstructionSet::Sse2, TInstructionSet::Ssse3,
                                    TInstructionSet::Avx2, TInstructionSet::Neon})
    if (TStartSearch::Offers({method, set}))
      kinds.push_back({method, set});
  return kinds;
}

/// The table of pairs and every kind of lookups here, the widest last.
std::vector<TStartSearchKind> KindsHere() {
  std::vector<TStartSearchKind> kinds{Pairs};
  for (const TStartSearchKind kind : VectorKindsHere(TStartMethod::Lookups))
    kinds.push_back(kind);
  return kinds;
}

/// Every kind of compares here.
std::vector<TStartSearchKind> CompareKindsHere() {
  return VectorKindsHere(TStartMethod::Compares);
}

/// Every kind that scans: the table of pairs, the lookups and the compares.
std::vector<TStartSearchKind> ScanningKindsHere() {
  std::vector<TStartSearchKind> kinds = KindsHere();
  for (const TStartSearchKind kind : CompareKindsHere())
    kinds.push_back(kind);
  return kinds;
}

/// An automaton whose start search does no more than kind.
TMatchAutomaton Automaton(TStartSearchKind kind, const std::vector<std::string>& texts,
                          bool foldAsciiCase = false) {
  TMatchAutomaton automaton;
  for (std::uint32_t item = 0; item < texts.size(); ++item)
    automaton.Add(texts[item], item);
  automaton.Build(foldAsciiCase, kind);
  return automaton;
}

TStartSearch Search(TStartSearchKind kind, const std::vector<std::string>& texts) {
  TStartSearch search;
  search.Build(std::vector<std::string_view>(texts.begin(), texts.end()), false, kind);
  return search;
}

using TReport = Orx::Testing::TMatchReport;

struct TScanned {
  std::vector<TReport> Reports;
  TState End = 0;
  friend bool operator==(const TScanned&, const TScanned&) = default;
};

std::ostream& operator<<(std::ostream& os, const TScanned& scanned) {
  os << "end state " << scanned.End << ", reports";
  for (const TReport& report : scanned.Reports)
    os << " " << report;
  return os;
}

const unsigned char* BytesOf(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

/// Scans bytes in pieces of at most pieceSize, going on from the state each piece ends in. Each
/// piece is a copy of its own, so that a read past its end is a read past the memory it has.
TScanned Scanned(const TMatchAutomaton& automaton, std::string_view bytes,
                 std::size_t pieceSize) {
  TScanned scanned;
  scanned.End = automaton.Start();
  for (std::size_t from = 0; from < bytes.size(); from += pieceSize) {
    const std::vector<unsigned char> piece(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                           bytes.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                               bytes.size(), from + pieceSize)));
    scanned.End = automaton.Scan(scanned.End, piece.data(), piece.size(),
                                 [&](std::size_t end, std::size_t length, std::uint32_t item) {
                                   scanned.Reports.push_back({from + end, length, item});
                                 });
  }
  return scanned;
}

/// The two automata over two forms of the bytes with ScanTogether, in pieces as above.
std::pair<TScanned, TScanned> ScannedTogether(const TMatchAutomaton& a, std::string_view bytesA,
                                              const TMatchAutomaton& b, std::string_view bytesB,
                                              std::size_t pieceSize) {
  TScanned scannedA, scannedB;
  scannedA.End = a.Start();
  scannedB.End = b.Start();
  for (std::size_t from = 0; from < bytesA.size(); from += pieceSize) {
    const std::size_t count = std::min(bytesA.size() - from, pieceSize);
    const std::string pieceA(bytesA.substr(from, count)), pieceB(bytesB.substr(from, count));
    const auto reportTo = [from](TScanned& scanned) {
      return [&scanned, from](std::size_t end, std::size_t length, std::uint32_t item) {
        scanned.Reports.push_back({from + end, length, item});
      };
    };
    TMatchAutomaton::ScanTogether(a, scannedA.End, BytesOf(pieceA), reportTo(scannedA), b,
                                  scannedB.End, BytesOf(pieceB), reportTo(scannedB), count);
  }
  return {scannedA, scannedB};
}

/// Every kind here scans bytes as the automaton stepped over every byte does, whole and in
/// pieces of several sizes (cut inside texts, inside and across vectors).
void ExpectEveryKindScansAsPlain(const std::vector<std::string>& texts, std::string_view bytes) {
  const TMatchAutomaton plain = Automaton(NoSearch, texts);
  for (const TStartSearchKind kind : ScanningKindsHere()) {
    SCOPED_TRACE(NameOf(kind));
    const TMatchAutomaton searching = Automaton(kind, texts);
    for (const std::size_t pieceSize : {bytes.size() + 1, std::size_t{1}, std::size_t{2},
                                        std::size_t{3}, std::size_t{17}, std::size_t{33}}) {
      SCOPED_TRACE("pieces of " + std::to_string(pieceSize));
      EXPECT_EQ(Scanned(searching, bytes, pieceSize), Scanned(plain, bytes, pieceSize));
    }
  }
}

TEST(StartSearch, EveryKindScansAsTheAutomatonSteppedOverEveryByte) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Texts;
    std::string Bytes;
  };
  const std::string beyondTwoVectors(70, '.');
  const std::vector<TCase> cases = {
      {"a text of one byte", {"x"}, "axbxxc x"},
      {"a text of two bytes", {"ab"}, "aab ab a aab"},
      {"a text of three bytes", {"abc"}, "ababcabc abab"},
      {"a long text, its start cut by the end", {"a long text here"},
       beyondTwoVectors + "a long text here, a long te"},
      {"texts of each length together", {"q", "rs", "tuv", "wxyz0123456789"},
       "wxyz0123456789 tuv rs q wxyz012 tu r"},
      {"texts with the same starts", {"FAIL", "FAILED", "FA", "FAX"},
       "FAILED FAIL FAX FA F FAI" + beyondTwoVectors + "FAILE"},
      {"bytes from 0x80 on and NUL",
       {"\xC3\xBC", std::string("\xFF\x80\x00", 3), "\x80", std::string("\0z", 2)},
       std::string("\xC3\xBC\xC3\x9C\x80\xFF\x80\x00\0z\0\xFF\x80\xC3", 14) + beyondTwoVectors +
           "\xFF\x80"},
      {"texts at the very start and the very end", {"start", "end"},
       "start" + beyondTwoVectors + "end"},
      {"fewer bytes than a vector", {"ab", "c"}, "xabc"},
      {"no bytes", {"ab"}, ""},
      {"a text longer than the bytes", {"abcdefgh"}, "abcdefg"},
      {"the log words upper-cased",
       {"ERROR", "FAILED", "FAIL", "CANNOT", "CAN'T", "NOT FOUND", "WARNING", "SUCCESS"},
       "2024-03-01 00:00:00.033 [ERROR] [WORKER-12] DB.POOL: FAILED TO CONNECT, CAN'T; "
       "WARNING: CANNOT OPEN /TMP (NOT FOUND), SUCCESS AFTER 3 FAILS. ERRORERROR ERR"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectEveryKindScansAsPlain(c.Texts, c.Bytes);
  }
}

TEST(StartSearch, TextsAtEveryPositionAcrossVectorsInBuffersOfEveryLength) {
  // Up to two AVX2 vectors and the bytes their last windows read past them.
  for (const std::string text : {"q", "qz", "qzx", "qzxwv"})
    for (const char* filler : {".", "zxq"})
      for (std::size_t length = 0; length <= 70; ++length)
        for (std::size_t at = 0; at < std::max<std::size_t>(length, 1); ++at) {
          SCOPED_TRACE("\"" + text + "\" at " + std::to_string(at) + " of " +
                       std::to_string(length) + " bytes of \"" + filler + "\"");
          std::string bytes;
          while (bytes.size() < length)
            bytes += filler;
          bytes.resize(length);
          bytes.replace(at, text.size(), text);
          bytes.resize(length); // a text cut by the end
          const std::vector<std::string> texts{text};
          const TMatchAutomaton plain = Automaton(NoSearch, texts);
          for (const TStartSearchKind kind : KindsHere())
            ASSERT_EQ(Scanned(Automaton(kind, texts), bytes, length + 1),
                      Scanned(plain, bytes, length + 1))
                << NameOf(kind);
        }
}

/// count texts whose first three bytes differ, from 0x80 on for some, each with a tail.
std::vector<std::string> DistinctStartTexts(std::size_t count, std::mt19937& random) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    std::string text = {static_cast<char>('A' + i % 26), static_cast<char>('a' + i / 26 % 26),
                        static_cast<char>(i % 3 == 0 ? 0xC3 : '0' + i % 10)};
    text += std::string(random() % 4, static_cast<char>('a' + random() % 26));
    texts.push_back(text);
  }
  return texts;
}

/// Texts and pieces of them between bytes of noise.
std::string BytesAmong(const std::vector<std::string>& texts, std::size_t length,
                       std::mt19937& random, std::string_view noise) {
  std::string bytes;
  while (bytes.size() < length) {
    const std::string& text = texts[random() % texts.size()];
    if (random() % 3 == 0)
      bytes += noise[random() % noise.size()];
    else
      bytes += text.substr(0, random() % 2 == 0 ? text.size() : 1 + random() % text.size());
  }
  return bytes;
}

TEST(StartSearch, EachKindTakesSetsUpToItsLargestAndNoMore) {
  std::mt19937 random(11);
  const TStartSearchKind best = KindsHere().back();
  struct TCase {
    std::size_t Starts;
    std::size_t Texts; ///< each start's texts in turn
    TStartSearchKind WithVectors, WithPairs;
  };
  const std::size_t most = TStartSearch::MostStartsForVectors;
  static_assert(TStartSearch::MostStartsForVectors == TStartSearch::MostTextsToSearchFor,
                "the cases below take the largest sets of both kinds as one");
  const TStartSearchKind none = NoSearch, pairs = Pairs;
  const std::vector<TCase> cases = {
      {1, 1, best, pairs},
      {8, 8, best, pairs},
      {9, 9, best, pairs},
      {most, most, best, pairs},
      {most + 1, most + 1, none, none},
      // Texts that share their starts count once for the vectors.
      {8, most + 1, best, none},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Texts) + " texts, " + std::to_string(c.Starts) + " starts");
    const std::vector<std::string> starts = DistinctStartTexts(c.Starts, random);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < c.Texts; ++i)
      texts.push_back(starts[i % c.Starts] + std::string(i / c.Starts, '+'));
    EXPECT_EQ(NameOf(Automaton(best, texts).StartSearchKind()),
              NameOf(best == pairs ? c.WithPairs : c.WithVectors));
    EXPECT_EQ(NameOf(Automaton(pairs, texts).StartSearchKind()), NameOf(c.WithPairs));
    ExpectEveryKindScansAsPlain(texts, BytesAmong(texts, 3000, random, "Aa0\xC3+ "));
  }
}

/// Upper-cased as the search plan upper-cases a text for its case-insensitive texts.
std::string Upper(std::string_view text) {
  return Orx::UpperCase(text);
}

TEST(StartSearch, RandomTextsAndBytesScanAsTheAutomatonSteppedOverEveryByte) {
  std::mt19937 random(5);
  const std::string alphabet = "aAbBz\xC3\xA4\x84\xFF";
  const auto randomText = [&](std::size_t longest) {
    std::string text;
    for (std::size_t length = 1 + random() % longest; text.size() < length;)
      text += alphabet[random() % alphabet.size()];
    return text;
  };
  const std::vector<TStartSearchKind> kinds = ScanningKindsHere();
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // From one text to more than the table of pairs takes, on either side.
    std::vector<std::string> exact, folded;
    // Now and then as few as the compares take.
    const std::size_t most = round % 3 == 0 ? TStartSearch::MostStartsToCompare : 70;
    for (std::size_t count = 1 + random() % most; exact.size() < count;)
      exact.push_back(randomText(1 + random() % 6));
    for (std::size_t count = 1 + random() % most; folded.size() < count;)
      folded.push_back(Upper(randomText(1 + random() % 6)));
    const std::string bytes = BytesAmong(exact, random() % 400, random, alphabet);
    const std::string upper = Upper(bytes);
    const std::size_t pieceSize = 1 + random() % 100;

    const TMatchAutomaton plainExact = Automaton(NoSearch, exact);
    const TMatchAutomaton plainFolded = Automaton(NoSearch, folded);
    const TScanned expected = Scanned(plainExact, bytes, pieceSize);
    const auto expectedTogether =
        ScannedTogether(plainExact, bytes, plainFolded, upper, pieceSize);
    for (const TStartSearchKind kind : kinds) {
      SCOPED_TRACE(NameOf(kind));
      const TMatchAutomaton searchingExact = Automaton(kind, exact);
      const TMatchAutomaton searchingFolded = Automaton(kind, folded);
      ASSERT_EQ(Scanned(searchingExact, bytes, pieceSize), expected);
      ASSERT_EQ(ScannedTogether(searchingExact, bytes, searchingFolded, upper, pieceSize),
                expectedTogether);
    }
  }
}

TEST(StartSearch, ReadingAToZAsAToZFindsInTheTextWhatTheUpperCasedTextGives) {
  // Upper-cased ASCII texts, searched in the text as it stands rather than in its upper-cased
  // copy: the same reports in the same order, and the same end state, with every kind of start
  // search, alone and beside the case-sensitive automaton.
  std::mt19937 random(17);
  const std::string alphabet = "aAbBzZ@`[{ 0\xC3\xA4\x84";
  const auto randomText = [&](std::size_t longest) {
    std::string text;
    for (std::size_t length = 1 + random() % longest; text.size() < length;)
      text += "aAbBzZ@`[{ 0"[random() % 12];
    return text;
  };
  const std::vector<TStartSearchKind> kinds = ScanningKindsHere();
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::string> exact, folded;
    for (std::size_t count = 1 + random() % (round % 3 == 0 ? 4 : 70); folded.size() < count;)
      folded.push_back(Upper(randomText(1 + random() % 6)));
    for (std::size_t count = 1 + random() % 10; exact.size() < count;)
      exact.push_back(randomText(1 + random() % 4));
    std::string bytes;
    for (std::size_t length = random() % 400; bytes.size() < length;)
      bytes += random() % 4 == 0 ? folded[random() % folded.size()]
                                 : std::string(1, alphabet[random() % alphabet.size()]);
    const std::string upper = Upper(bytes);
    const std::size_t pieceSize = 1 + random() % 100;
    const TMatchAutomaton plainExact = Automaton(NoSearch, exact);
    const TMatchAutomaton plainFolded = Automaton(NoSearch, folded);
    const TScanned expected = Scanned(plainFolded, upper, pieceSize);
    const auto expectedTogether =
        ScannedTogether(plainExact, bytes, plainFolded, upper, pieceSize);
    for (const TStartSearchKind kind : kinds) {
      SCOPED_TRACE(NameOf(kind));
      const TMatchAutomaton searchingExact = Automaton(kind, exact);
      const TMatchAutomaton caseBlind = Automaton(kind, folded, true);
      const TScanned found = Scanned(caseBlind, bytes, pieceSize);
      ASSERT_EQ(found.Reports, expected.Reports);
      ASSERT_EQ(caseBlind.Depth(found.End), plainFolded.Depth(expected.End));
      const auto together = ScannedTogether(searchingExact, bytes, caseBlind, bytes, pieceSize);
      ASSERT_EQ(together.first, expectedTogether.first);
      ASSERT_EQ(together.second.Reports, expectedTogether.second.Reports);
    }
  }
}

TEST(StartSearch, AFewStartsAreComparedAndMoreLookedUp) {
  const std::vector<TStartSearchKind> compares = CompareKindsHere();
  if (compares.empty())
    GTEST_SKIP() << "no vector compares here";
  const TStartSearchKind lookups = KindsHere().back();
  const TStartSearchKind compare = compares.back();
  struct TCase {
    std::vector<std::string> Texts;
    bool Compared;
  };
  const std::vector<TCase> cases = {
      {{"ERROR"}, true},
      {{"ab", "cd", "ef", "gh"}, true},
      {{"ab", "cd", "ef", "gh", "ij"}, false},
      // Texts that share their first three bytes count once, a shorter text once too.
      {{"abcd", "abce", "abcf", "x", "y", "zz"}, true},
      {{"abc", "abd", "x", "y", "zz"}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Texts));
    TMatchAutomaton best;
    for (std::uint32_t item = 0; item < c.Texts.size(); ++item)
      best.Add(c.Texts[item], item);
    best.Build();
    // The compares of the widest vectors here, or their lookups for more starts.
    EXPECT_EQ(NameOf(best.StartSearchKind()), NameOf(c.Compared ? compare : lookups));
    std::mt19937 random(static_cast<std::uint32_t>(c.Texts.size()));
    ExpectEveryKindScansAsPlain(c.Texts, BytesAmong(c.Texts, 2000, random, "abcxyzAB "));
  }
}

/// What the test of a kind lets pass at at: with at most TNibbleTables::Buckets starts, the
/// vectors tell exactly whether a text's first three bytes (or all of a shorter one) are there,
/// the table of pairs its first two; where the end cuts that short, only the first byte counts.
bool ModelPasses(TStartSearchKind kind, const std::vector<std::string>& texts,
                 std::string_view bytes, std::size_t at) {
  const std::size_t tested = kind.Method == TStartMethod::Pairs ? 2 : 3;
  const bool cut = at + tested > bytes.size();
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
    const std::string_view start = std::string_view(text).substr(0, cut ? 1 : tested);
    return bytes.substr(at).starts_with(start);
  });
}

TEST(StartSearch, NextIsThePositionTheTestLetsPassFirst) {
  std::mt19937 random(3);
  // Texts of one to four bytes from a few values, high ones among them, at most one per bucket.
  const std::string alphabet = "ab\xC3\x83\x00\xF0";
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> texts;
    // Often all buckets in use.
    for (std::size_t count = random() % 2 == 0 ? 8 : 1 + random() % 8; texts.size() < count;) {
      std::string text;
      for (std::size_t length = 1 + random() % 4; text.size() < length;)
        text += alphabet[random() % alphabet.size()];
      texts.push_back(text);
    }
    std::string bytes;
    for (std::size_t length = random() % 90; bytes.size() < length;)
      bytes += alphabet[random() % alphabet.size()];
    for (const TStartSearchKind kind : KindsHere()) {
      SCOPED_TRACE(NameOf(kind) + ", round " + std::to_string(round));
      const TStartSearch search = Search(kind, texts);
      ASSERT_EQ(NameOf(search.Kind()), NameOf(kind));
      std::size_t expected = bytes.size();
      for (std::size_t from = bytes.size(); from-- > 0;) {
        if (ModelPasses(kind, texts, bytes, from))
          expected = from;
        const std::vector<unsigned char> copy(bytes.begin(), bytes.end());
        ASSERT_EQ(search.Next(copy.data(), from, copy.size()), expected) << "from " << from;
      }
    }
  }
}

TEST(StartSearch, StartsSharingBucketsPassEveryPositionWhereOneBeginsAndNotTheRest) {
  std::mt19937 random(9);
  const std::size_t most = TStartSearch::MostStartsForVectors;
  for (const std::size_t count : {std::size_t{9}, std::size_t{20}, most}) {
    // Every text begins with a capital letter: the noise of small letters begins none.
    const std::vector<std::string> texts = DistinctStartTexts(count, random);
    const std::string bytes = BytesAmong(texts, 2000, random, "xyz0 ");
    const std::string noise = BytesAmong({"abc", "xyz", "0 9"}, 500, random, "-");
    for (const TStartSearchKind kind : KindsHere()) {
      SCOPED_TRACE(NameOf(kind) + ", " + std::to_string(count) + " texts");
      const TStartSearch search = Search(kind, texts);
      for (std::size_t from = 0; from < bytes.size();) {
        const std::size_t next = search.Next(BytesOf(bytes), from, bytes.size());
        for (std::size_t passed = from; passed < next; ++passed)
          ASSERT_FALSE(ModelPasses(kind, texts, bytes, passed))
              << "passed over " << passed;
        from = next + 1;
      }
      EXPECT_EQ(search.Next(BytesOf(noise), 0, noise.size()), noise.size());
    }
  }
}

} // namespace
