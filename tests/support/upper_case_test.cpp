#include "support/upper_case.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/upper_case_utf8.h"

namespace Orx {
namespace {

std::string Utf8(char32_t codePoint) {
  std::string bytes;
  if (codePoint < 0x80) {
    bytes += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    bytes += static_cast<char>(0xC0 | (codePoint >> 6));
    bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    bytes += static_cast<char>(0xE0 | (codePoint >> 12));
    bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (codePoint >> 18));
    bytes += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return bytes;
}

std::string Hex(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string shown;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    shown += Digits[b >> 4];
    shown += Digits[b & 15];
    shown += ' ';
  }
  return shown;
}

// Upper-cases a copy held in a buffer of exactly its size, so that the sanitizers see any read
// or write past the end (a std::string has a spare terminating byte there), in the blocks of
// set.
std::string UpperCaseExact(std::string_view text, TInstructionSet set) {
  auto buffer = std::make_unique<char[]>(text.size());
  if (!text.empty())
    std::memcpy(buffer.get(), text.data(), text.size());
  Utf8UpperCase::InPlaceIn(set)(buffer.get(), text.size());
  return std::string(buffer.get(), text.size());
}

std::string NameOf(TInstructionSet set) {
  switch (set) {
  case TInstructionSet::Plain:
    return "Plain";
  case TInstructionSet::Sse2:
    return "Sse2";
  case TInstructionSet::Ssse3:
    return "Ssse3";
  case TInstructionSet::Avx2:
    return "Avx2";
  case TInstructionSet::Neon:
    return "Neon";
  }
  return "Unknown";
}

/// The sets whose blocks this build has and this processor runs: the plain words everywhere.
std::vector<TInstructionSet> SetsHere() {
  std::vector<TInstructionSet> sets{TInstructionSet::Plain};
  for (const TInstructionSet set : VectorSetsWidestFirst)
    if (Utf8UpperCase::Offers(set))
      sets.push_back(set);
  return sets;
}

// The mapping, in the blocks of every set here; UpperCase, which takes the widest, beside it.
class UpperCaseIn : public ::testing::TestWithParam<TInstructionSet> {
protected:
  static std::string Exact(std::string_view text) { return UpperCaseExact(text, GetParam()); }

  static void ExpectUpperCase(const std::vector<std::pair<std::string, std::string>>& cases) {
    for (const auto& [text, upper] : cases) {
      SCOPED_TRACE(Hex(text));
      EXPECT_EQ(Hex(Exact(text)), Hex(upper));
      EXPECT_EQ(UpperCase(text), upper);
    }
  }
};

INSTANTIATE_TEST_SUITE_P(EverySetHere, UpperCaseIn, ::testing::ValuesIn(SetsHere()),
                         [](const auto& info) { return NameOf(info.param); });

TEST(UpperCase, TakesTheWidestVectorsOfTheProcessor) {
  // AVX2 where the processor has it, else SSE2 on every x86-64; the plain words elsewhere.
  const TInstructionSet expected = ProcessorHas(TInstructionSet::Avx2)   ? TInstructionSet::Avx2
                                   : ProcessorHas(TInstructionSet::Sse2) ? TInstructionSet::Sse2
                                                                         : TInstructionSet::Plain;
  EXPECT_EQ(NameOf(Utf8UpperCase::WidestSet()), NameOf(expected));
}

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

TEST_P(UpperCaseIn, Ascii) {
  ExpectUpperCase({
      {"hello, World! 123", "HELLO, WORLD! 123"},
      {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      // The neighbours of a-z and A-Z.
      {"@[`{AZ", "@[`{AZ"},
      {"", ""},
  });
}

TEST_P(UpperCaseIn, EveryAsciiByteAlone) {
  for (int c = 0; c < 0x80; ++c) {
    const std::string text(1, static_cast<char>(c));
    EXPECT_EQ(Exact(text), std::string(1, AsciiUpper(text[0]))) << c;
  }
}

TEST_P(UpperCaseIn, LettersOfOtherScripts) {
  ExpectUpperCase({
      {"müller", "MÜLLER"},
      {"école, café", "ÉCOLE, CAFÉ"},
      {"ÿ", "Ÿ"}, // U+00FF becomes U+0178, still two bytes
      {"αβγ ως", "ΑΒΓ ΩΣ"},
      {"ς", "Σ"},
      {"άέήίόύώ", "ΆΈΉΊΌΎΏ"},
      {"привет, ёжик", "ПРИВЕТ, ЁЖИК"},
      {"ѐђ", "ЀЂ"}, // the lead byte changes: D1 90 becomes D0 80
      {"ǆ ǅ", "Ǆ Ǆ"},
      {"ⓐⓩ ａｚ", "ⒶⓏ ＡＺ"},             // three bytes
      {"𐐨𐑏 𞤢", "𐐀𐐧 𞤀"}, // four bytes
      {"ÄÖÜ ΑΩ ЖЯ", "ÄÖÜ ΑΩ ЖЯ"},         // already upper case
      {"€ 漢字 😀 ½", "€ 漢字 😀 ½"},       // no case at all
  });
}

TEST_P(UpperCaseIn, WholeLowerCaseRanges) {
  struct TRange {
    char32_t FirstLower, LastLower, FirstUpper;
  };
  // Latin-1 without the multiplication and division signs, which break the ranges.
  const std::vector<TRange> ranges = {
      {0x00E0, 0x00F6, 0x00C0}, {0x00F8, 0x00FE, 0x00D8},    {0x03B1, 0x03C1, 0x0391},
      {0x03C3, 0x03C9, 0x03A3}, {0x0430, 0x044F, 0x0410},    {0x0450, 0x045F, 0x0400},
      {0xFF41, 0xFF5A, 0xFF21}, {0x10428, 0x1044F, 0x10400},
  };
  for (const TRange& range : ranges)
    for (char32_t lower = range.FirstLower; lower <= range.LastLower; ++lower) {
      const char32_t upper = range.FirstUpper + (lower - range.FirstLower);
      EXPECT_EQ(Hex(Exact(Utf8(lower))), Hex(Utf8(upper)))
          << "U+" << std::hex << static_cast<std::uint32_t>(lower);
    }
}

TEST_P(UpperCaseIn, KeepsCharactersWhoseUpperCaseHasAnotherLength) {
  ExpectUpperCase({
      {"straße", "STRAßE"}, // ß has no single-character upper case
      {"ɐ", "ɐ"},           // U+0250 -> U+2C6F would take three bytes
      {"ȿɀ", "ȿɀ"},         // U+023F, U+0240 -> U+2C7E, U+2C7F
      {"ⱥⱦ", "ⱥⱦ"},         // U+2C65, U+2C66 -> U+023A, U+023E would take two bytes
      {"ıſ", "ıſ"},         // dotless i and long s -> I, S would take one byte
      {"ıa ſa", "ıA ſA"},
  });
}

TEST_P(UpperCaseIn, LeavesInvalidUtf8AsItIs) {
  ExpectUpperCase({
      {"\x80", "\x80"},
      {"a\xBCz", "A\xBCZ"}, // lone continuation byte
      {"\xBC\xBC\xBC", "\xBC\xBC\xBC"},
      {"ab\xC3", "AB\xC3"}, // truncated at the end of the buffer
      {"ab\xE2\x82", "AB\xE2\x82"},
      {"ab\xF0\x90\x90", "AB\xF0\x90\x90"},
      {"\xC3z", "\xC3Z"},                       // lead byte followed by no continuation byte
      {"\xD0\xD0\xB0", "\xD0\xD0\x90"},         // a stray lead byte, then a valid "а"
      {"\xE0\xB0\xC3\xBC", "\xE0\xB0\xC3\x9C"}, // truncated inside, then a valid "ü"
      {"\xC0\x80", "\xC0\x80"},                 // overlong NUL
      {"\xC1\xA1", "\xC1\xA1"},                 // overlong "a"
      {"\xE0\x83\xBC", "\xE0\x83\xBC"},         // overlong "ü"
      {"\xF0\x80\x81\xA1", "\xF0\x80\x81\xA1"},
      {"\xED\xA0\x80", "\xED\xA0\x80"}, // surrogate U+D800
      {"\xED\xBF\xBF", "\xED\xBF\xBF"},
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80"}, // beyond U+10FFFF
      {"\xF5\x80\x80\x80", "\xF5\x80\x80\x80"},
      {"\xFE\xFF", "\xFE\xFF"},
      {"ü\xBC", "Ü\xBC"}, // one continuation byte too many
  });
}

TEST_P(UpperCaseIn, LeavesNulAndControlBytes) {
  using namespace std::string_literals;
  ExpectUpperCase({
      {"\0a\0"s, "\0A\0"s},
      {"\x01\x1F\x7F\t\r\n"s, "\x01\x1F\x7F\t\r\n"s},
      {"abc\0defgh\0ijk"s, "ABC\0DEFGH\0IJK"s},
  });
}

// ASCII is upper-cased a block of 8, 16 or 32 bytes at a time, the characters from 0x80 up
// one by one: a character may start in one block and end in the next, two may share a block, and
// a buffer may end anywhere.
TEST_P(UpperCaseIn, CharactersAtEveryPositionOfShortBuffers) {
  const std::vector<std::pair<std::string, std::string>> pieces = {
      {"ü", "Ü"},
      {"ѐ", "Ѐ"},
      {"ⓐ", "Ⓐ"},
      {"𐐨", "𐐀"},
      {"ɐ", "ɐ"},
      {"\xC3", "\xC3"},
      {"\xE2\x82", "\xE2\x82"},
      {"\xED\xA0\x80", "\xED\xA0\x80"},
      {"üѐ𐐨", "ÜЀ𐐀"},
      {"ü\xBCü", "Ü\xBCÜ"},
  };
  std::string filler = "az!Zq{m`x@bcdefghijkAZ[lmnopqrstuvwxyz01_";
  filler += filler;
  for (std::size_t size = 0; size <= 72; ++size) {
    const std::string plain = filler.substr(0, size);
    std::string plainUpper;
    for (char c : plain)
      plainUpper += AsciiUpper(c);
    EXPECT_EQ(Exact(plain), plainUpper) << size;
    for (const auto& [piece, upperPiece] : pieces) {
      if (piece.size() > size)
        continue;
      for (std::size_t at = 0; at + piece.size() <= size; ++at) {
        const std::string text = plain.substr(0, at) + piece + plain.substr(at + piece.size());
        const std::string expected =
            plainUpper.substr(0, at) + upperPiece + plainUpper.substr(at + piece.size());
        EXPECT_EQ(Hex(Exact(text)), Hex(expected)) << "size " << size << ", at " << at;
      }
    }
  }
}

TEST_P(UpperCaseIn, LongMostlyAsciiText) {
  std::string text, expected;
  for (int line = 0; line < 500; ++line) {
    text += "line " + std::to_string(line) + ": some error in the müller file\r\n";
    expected += "LINE " + std::to_string(line) + ": SOME ERROR IN THE MÜLLER FILE\r\n";
  }
  EXPECT_EQ(Exact(text), expected);
}

TEST_P(UpperCaseIn, EveryAsciiByteInLongRunsAtEveryOffset) {
  // Long ASCII runs are upper-cased many bytes at a time: every byte value below 0x80 must
  // come out as alone, whatever its place in the block, and a non-ASCII character must be
  // upper-cased wherever it stands among them.
  std::string ascii;
  for (int round = 0; round < 3; ++round)
    for (int c = 0; c < 0x80; ++c)
      ascii += static_cast<char>(c);
  for (std::size_t offset = 0; offset < 40; ++offset) {
    for (const std::string& tail : {std::string(), std::string("\xC3\xBC") + ascii}) {
      const std::string text = ascii.substr(0, offset) + "\xC3\xBC" + ascii.substr(offset) + tail;
      std::string expected;
      for (std::size_t i = 0; i < text.size(); ++i)
        expected += text.compare(i, 2, "\xC3\xBC") == 0 ? (++i, "\xC3\x9C")
                                                       : std::string(1, AsciiUpper(text[i]));
      ASSERT_EQ(Hex(Exact(text)), Hex(expected)) << "offset " << offset;
    }
  }
}

// The length of the well-formed UTF-8 character at the start of bytes, 0 when there is none.
std::size_t WellFormedLength(std::string_view bytes) {
  char32_t codePoint = 0;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = lead < 0x80   ? 1
                             : lead < 0xC0 ? 0
                             : lead < 0xE0 ? 2
                             : lead < 0xF0 ? 3
                                           : 4;
  if (length == 0 || bytes.size() < length)
    return 0;
  codePoint = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80)
      return 0;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  return Utf8(codePoint) == bytes.substr(0, length) && !surrogate && codePoint <= 0x10FFFF ? length
                                                                                           : 0;
}

TEST(UpperCase, EveryCodePointGivesOneCharacterOfTheSameLength) {
  for (char32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
      continue;
    const std::string text = Utf8(codePoint);
    const std::string upper = UpperCase(text);
    if (upper == text)
      continue;
    ASSERT_EQ(WellFormedLength(upper), text.size())
        << "U+" << std::hex << static_cast<std::uint32_t>(codePoint) << ": " << Hex(upper);
    ASSERT_EQ(UpperCase(upper), upper)
        << "U+" << std::hex << static_cast<std::uint32_t>(codePoint) << ": " << Hex(upper);
  }
}

// Random byte strings, biased towards the bytes that make or break UTF-8 sequences.
std::string RandomBytes(std::mt19937& random) {
  static const std::vector<std::string> parts = {
      "a",    "z",    "A",    "{", "`", "\x80", "\xBF", "\xC3", "\xC0", "\xE0", "\xED",
      "\xF0", "\xF4", "\xFF", "ü", "ß", "ѐ",    "ς",    "ɐ",    "ⓐ",    "𐐨",    "€",
  };
  std::uniform_int_distribution<std::size_t> length(0, 40);
  std::uniform_int_distribution<std::size_t> part(0, parts.size());
  std::uniform_int_distribution<int> byte(0, 255);
  std::string text;
  for (std::size_t n = length(random); n > 0; --n) {
    const std::size_t which = part(random);
    text += which < parts.size() ? parts[which] : std::string(1, static_cast<char>(byte(random)));
  }
  return text;
}

TEST_P(UpperCaseIn, RandomBytesKeepLengthAsciiAndAreStableUnderASecondPass) {
  std::mt19937 random(20240229);
  for (int round = 0; round < 5000; ++round) {
    const std::string text = RandomBytes(random);
    const std::string once = Exact(text);
    SCOPED_TRACE(Hex(text));
    ASSERT_EQ(once.size(), text.size());
    ASSERT_EQ(Exact(once), once);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool ascii = static_cast<unsigned char>(text[i]) < 0x80;
      if (ascii)
        ASSERT_EQ(once[i], AsciiUpper(text[i])) << i;
      else
        ASSERT_GE(static_cast<unsigned char>(once[i]), 0x80) << i;
    }
  }
}

TEST(UpperCase, EveryVectorSetGivesTheBytesOfThePlainWords) {
  // Long enough for several blocks of every width, characters across their edges.
  std::mt19937 random(77);
  const std::vector<TInstructionSet> sets = SetsHere();
  if (sets.size() == 1)
    GTEST_SKIP() << "no vector blocks here";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int parts = 1 + static_cast<int>(random() % 8); parts > 0; --parts)
      text += random() % 2 == 0 ? RandomBytes(random) : std::string(random() % 70, 'q');
    SCOPED_TRACE(Hex(text));
    const std::string plain = UpperCaseExact(text, TInstructionSet::Plain);
    for (std::size_t i = 1; i < sets.size(); ++i)
      ASSERT_EQ(Hex(UpperCaseExact(text, sets[i])), Hex(plain)) << NameOf(sets[i]);
  }
}

TEST(UpperCaseSafeLength, LeavesOutACharacterThatTheEndCutsOff) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::size_t Safe;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"ASCII", "abc", 3},
      {"a whole two-byte character", "a\xc3\xa9", 3},
      {"its lead alone", "a\xc3", 1},
      {"three bytes, one of them there", "a\xe2", 1},
      {"three bytes, two of them there", "a\xe2\x82", 1},
      {"four bytes, three of them there", "a\xf0\x9f\x98", 1},
      {"a whole four-byte character", "\xf0\x9f\x98\x80", 4},
      {"a second byte that rules the character out", "a\xe0\x80", 3},
      {"a lead that leads nothing", "a\xc0", 2},
      {"a stray continuation byte", "a\x80\x80", 3},
      {"a lead after stray continuations", "\x80\x80\xc3", 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UpperCaseSafeLength(c.Bytes.data(), c.Bytes.size()), c.Safe) << c.Name;
}

TEST(UpperCaseSafeLength, PiecesCutThereUpperCaseAsTheWholeDoes) {
  std::mt19937 random(404);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomBytes(random);
    const std::string whole = UpperCase(text);
    SCOPED_TRACE(Hex(text));
    // As bytes arrive: what has arrived is upper-cased up to where it may be cut, and the rest
    // waits for the bytes after it.
    std::string pieces;
    for (std::size_t at = 0, arrived = 0; at < text.size();) {
      arrived = std::min(text.size(), arrived + 1 + random() % 9);
      const std::size_t waiting = arrived - at;
      const std::size_t safe =
          arrived == text.size() ? waiting : UpperCaseSafeLength(text.data() + at, waiting);
      ASSERT_LE(safe, waiting);
      ASSERT_GE(safe + 3, waiting);
      pieces += UpperCase(std::string_view(text).substr(at, safe));
      at += safe;
    }
    ASSERT_EQ(Hex(pieces), Hex(whole));
  }
}

TEST(UpperCase, SearchTextFindsItsExactCopies) {
  // Case-insensitive search compares upper-cased copies: a well-formed search text must still
  // find itself wherever its bytes stand in a well-formed text.
  const std::string text = "Grüße aus Köln, ΣΊΣΥΦΟΣ und ɐɐ, straße";
  for (const std::string needle : {"üße", "Köln", "ΣΥΦ", "ɐ", "straße", "ö"}) {
    const std::size_t at = text.find(needle);
    ASSERT_NE(at, std::string::npos) << needle;
    EXPECT_EQ(UpperCase(text).find(UpperCase(needle)), at) << needle;
  }
}

} // namespace
} // namespace Orx
