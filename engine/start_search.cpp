#include "engine/start_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

#include "engine/start_search_vectors.h"

namespace Orx::Console::ColorParser {
namespace {

constexpr std::size_t Offsets = TNibbleTables::Offsets;
constexpr std::uint16_t AnyHalf = 0xFFFF;

bool IsUpperAscii(unsigned char byte) { return byte >= 'A' && byte <= 'Z'; }
/// The other case of an ASCII letter: the bit 0x20 apart.
constexpr unsigned CaseBit = 0x20;

/// A byte, and with foldAsciiCase the other case of a letter too (twice the byte otherwise).
std::array<unsigned, 2> BothCases(unsigned char byte, bool foldAsciiCase) {
  return {byte, foldAsciiCase && IsUpperAscii(byte) ? byte | CaseBit : byte};
}

/// The half bytes that a group of texts has at each of the first Offsets bytes, a bit per
/// value; a text shorter than that allows any byte past its end. A letter in either case has
/// the same low half, and high halves two apart.
struct THalves {
  std::uint16_t Low[Offsets] = {};
  std::uint16_t High[Offsets] = {};

  THalves(std::string_view start, bool foldAsciiCase) {
    for (std::size_t k = 0; k < Offsets; ++k) {
      const bool inText = k < start.size();
      const auto byte = inText ? static_cast<unsigned char>(start[k]) : 0;
      Low[k] = inText ? static_cast<std::uint16_t>(1u << (byte & 0x0F)) : AnyHalf;
      High[k] = inText ? static_cast<std::uint16_t>(1u << (byte >> 4)) : AnyHalf;
      if (inText && foldAsciiCase && IsUpperAscii(byte))
        High[k] = static_cast<std::uint16_t>(High[k] | 1u << ((byte | CaseBit) >> 4));
    }
  }

  THalves Joined(const THalves& other) const {
    THalves joined = *this;
    for (std::size_t k = 0; k < Offsets; ++k) {
      joined.Low[k] |= other.Low[k];
      joined.High[k] |= other.High[k];
    }
    return joined;
  }

  /// The share of all positions that pass the group's test, were every byte value as likely.
  double Passing() const {
    double share = 1;
    for (std::size_t k = 0; k < Offsets; ++k)
      share *= std::popcount(Low[k]) * std::popcount(High[k]) / 256.0;
    return share;
  }
};

/// The first Offsets bytes of a text (all of a shorter one) in one number, from the highest
/// byte down, then their length: in the order of these numbers, a start comes right before the
/// starts that begin with it. Thousands of numbers sort much faster than as many strings.
std::uint32_t StartKey(std::string_view text) {
  static_assert(Offsets == 3, "three bytes and the length in 32 bits");
  std::uint32_t key = 0;
  for (std::size_t k = 0; k < Offsets; ++k)
    key = key << 8 | (k < text.size() ? static_cast<unsigned char>(text[k]) : 0u);
  return key << 8 | static_cast<std::uint32_t>(std::min(text.size(), Offsets));
}

bool BeginsWith(std::uint32_t key, std::uint32_t start) {
  const std::uint32_t bytes = ~std::uint32_t{0} << (32 - 8 * (start & 0xFF));
  return (key & bytes) == (start & bytes);
}

/// The first Offsets bytes of each text (the whole of a shorter one), each once, without those
/// that begin with another: a position that passes the shorter one's test passes theirs too.
std::vector<std::string_view> DistinctStarts(const std::vector<std::string_view>& texts) {
  std::vector<std::uint64_t> keyed; // the key, then the text's index
  for (std::size_t index = 0; index < texts.size(); ++index)
    keyed.push_back(std::uint64_t{StartKey(texts[index])} << 32 | index);
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string_view> kept;
  std::uint32_t keptKey = 0;
  for (const std::uint64_t entry : keyed) {
    const auto key = static_cast<std::uint32_t>(entry >> 32);
    if (kept.empty() || !BeginsWith(key, keptKey)) {
      kept.push_back(texts[entry & 0xFFFFFFFF].substr(0, Offsets));
      keptKey = key;
    }
  }
  return kept;
}

/// Puts starts into at most Buckets groups: while there are more, the two groups joined that
/// add the least to the share of positions passing. What each join would add is kept, and only
/// the joined group's are worked out again.
std::vector<THalves> Buckets(const std::vector<std::string_view>& starts, bool foldAsciiCase) {
  const std::size_t count = starts.size();
  std::vector<THalves> groups;
  std::vector<double> passing;
  for (const std::string_view start : starts) {
    groups.emplace_back(start, foldAsciiCase);
    passing.push_back(groups.back().Passing());
  }
  std::vector<double> added(count * count); // for a < b at a * count + b
  const auto price = [&](std::size_t a, std::size_t b) {
    added[a * count + b] = groups[a].Joined(groups[b]).Passing() - passing[a] - passing[b];
  };
  for (std::size_t a = 0; a < count; ++a)
    for (std::size_t b = a + 1; b < count; ++b)
      price(a, b);
  std::vector<bool> alive(count, true);
  for (std::size_t left = count; left > TNibbleTables::Buckets; --left) {
    std::size_t bestA = 0, bestB = 0;
    double least = 2;
    for (std::size_t a = 0; a < count; ++a)
      for (std::size_t b = a + 1; alive[a] && b < count; ++b)
        if (alive[b] && added[a * count + b] < least) {
          least = added[a * count + b];
          bestA = a;
          bestB = b;
        }
    groups[bestA] = groups[bestA].Joined(groups[bestB]);
    passing[bestA] = groups[bestA].Passing();
    alive[bestB] = false;
    for (std::size_t other = 0; other < count; ++other)
      if (alive[other] && other != bestA)
        price(std::min(bestA, other), std::max(bestA, other));
  }
  std::vector<THalves> buckets;
  for (std::size_t group = 0; group < count; ++group)
    if (alive[group])
      buckets.push_back(groups[group]);
  return buckets;
}

TNibbleTables TablesOf(const std::vector<THalves>& buckets) {
  TNibbleTables tables;
  for (std::size_t bucket = 0; bucket < buckets.size(); ++bucket) {
    const auto bit = static_cast<std::uint8_t>(1u << bucket);
    for (std::size_t k = 0; k < Offsets; ++k)
      for (unsigned half = 0; half < 16; ++half) {
        if ((buckets[bucket].Low[k] >> half) & 1)
          tables.Low[k][half] |= bit;
        if ((buckets[bucket].High[k] >> half) & 1)
          tables.High[k][half] |= bit;
      }
  }
  return tables;
}

} // namespace

TStartSearchKind TStartSearch::BestKind() {
  static const TStartSearchKind best = [] {
    for (const TInstructionSet set : VectorSetsWidestFirst)
      if (ProcessorHas(set))
        return TStartSearchKind{TStartMethod::Compares, set};
    return TStartSearchKind{TStartMethod::Pairs, TInstructionSet::Plain};
  }();
  return best;
}

bool TStartSearch::Offers(TStartSearchKind kind) {
  const TVectorTests tests = VectorTestsIn(kind.Set);
  switch (kind.Method) {
  case TStartMethod::None:
  case TStartMethod::Pairs:
    return kind.Set == TInstructionSet::Plain;
  case TStartMethod::Lookups:
    return tests.Lookups != nullptr && tests.LookupSet == kind.Set;
  case TStartMethod::Compares:
    return tests.Compares != nullptr && tests.CompareSet == kind.Set;
  }
  return false;
}

void TStartSearch::Build(const std::vector<std::string_view>& texts, bool foldAsciiCase,
                         TStartSearchKind most) {
  MarkFirstBytes(texts, foldAsciiCase);
  How = {};
  if (texts.empty() || most.Method == TStartMethod::None)
    return;
  const bool vectors =
      most.Method == TStartMethod::Lookups || most.Method == TStartMethod::Compares;
  const TVectorTests tests = vectors ? VectorTestsIn(most.Set) : TVectorTests{};
  if (tests.Lookups != nullptr || tests.Compares != nullptr) {
    const std::vector<std::string_view> starts = DistinctStarts(texts);
    if (most.Method == TStartMethod::Compares && tests.Compares != nullptr &&
        starts.size() <= MostStartsToCompare) {
      How = {TStartMethod::Compares, tests.CompareSet};
      CompareNext = tests.Compares;
      CompareStarts(starts, foldAsciiCase);
      return;
    }
    if (tests.Lookups != nullptr && starts.size() <= MostStartsForVectors) {
      How = {TStartMethod::Lookups, tests.LookupSet};
      VectorNext = tests.Lookups;
      Tables = TablesOf(Buckets(starts, foldAsciiCase));
      return;
    }
  }
  if (texts.size() <= MostTextsToSearchFor) {
    How = {TStartMethod::Pairs, TInstructionSet::Plain};
    MarkPairs(texts, foldAsciiCase);
  }
}

void TStartSearch::MarkFirstBytes(const std::vector<std::string_view>& texts,
                                  bool foldAsciiCase) {
  for (const std::string_view text : texts)
    for (const unsigned first : BothCases(static_cast<unsigned char>(text[0]), foldAsciiCase))
      FirstBytes[first / 64] |= std::uint64_t{1} << (first % 64);
}

void TStartSearch::MarkPairs(const std::vector<std::string_view>& texts, bool foldAsciiCase) {
  const auto mark = [this](unsigned pair) {
    StartPairs[pair / 64] |= std::uint64_t{1} << (pair % 64);
  };
  for (const std::string_view text : texts)
    for (const unsigned first : BothCases(static_cast<unsigned char>(text[0]), foldAsciiCase)) {
      if (text.size() < 2) {
        for (unsigned second = 0; second < 256; ++second)
          mark(first * 256u + second);
        continue;
      }
      for (const unsigned second : BothCases(static_cast<unsigned char>(text[1]), foldAsciiCase))
        mark(first * 256u + second);
    }
}

void TStartSearch::CompareStarts(const std::vector<std::string_view>& starts,
                                 bool foldAsciiCase) {
  // Past the end of a shorter start, any byte.
  Compared = {};
  for (const std::string_view start : starts) {
    for (std::size_t k = 0; k < Offsets; ++k) {
      const auto byte = k < start.size() ? static_cast<unsigned char>(start[k]) : 0;
      const std::uint8_t anyCase = k >= start.size()                      ? 0xFF
                                   : foldAsciiCase && IsUpperAscii(byte) ? CaseBit
                                                                          : 0;
      Compared.Byte[k][Compared.Count] = static_cast<std::uint8_t>(byte | anyCase);
      Compared.AnyCase[k][Compared.Count] = anyCase;
    }
    ++Compared.Count;
  }
}

template <class TVectorData>
std::size_t TStartSearch::NextByWindows(std::size_t (*next)(const TVectorData&,
                                                            const unsigned char*, std::size_t,
                                                            std::size_t),
                                        const TVectorData& data, const unsigned char* bytes,
                                        std::size_t from, std::size_t count) const {
  constexpr std::size_t cut = Offsets - 1;
  std::size_t at = from;
  if (count > cut && at < count - cut) {
    at = next(data, bytes, at, count - cut);
    if (at < count - cut)
      return at;
  }
  for (; at < count; ++at)
    if (FirstByteBegins(bytes[at]))
      return at;
  return count;
}

std::size_t TStartSearch::Next(const unsigned char* bytes, std::size_t from,
                               std::size_t count) const {
  if (How.Method == TStartMethod::Pairs)
    return NextByPairs(bytes, from, count);
  return How.Method == TStartMethod::Compares
             ? NextByWindows(CompareNext, Compared, bytes, from, count)
             : NextByWindows(VectorNext, Tables, bytes, from, count);
}

std::size_t TStartSearch::NextByPairs(const unsigned char* bytes, std::size_t from,
                                      std::size_t count) const {
  std::size_t at = from;
  while (at + 1 < count && !PairBegins(bytes + at))
    ++at;
  // The last byte has no pair: a text may begin there if its first byte begins one.
  if (at + 1 == count && !FirstByteBegins(bytes[at]))
    return count;
  return std::min(at, count);
}

} // namespace Orx::Console::ColorParser
