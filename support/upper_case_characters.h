#pragma once
// The characters from 0x80 up of the locale-free upper-casing (upper_case_utf8.h), one by one:
// inline, so that the block loop of every instruction set takes them in.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace Orx::Utf8UpperCase {

struct TCasePair {
  char32_t From;
  char32_t To;
};

inline constexpr TCasePair UpperCaseTable[] = {
#include "support/upper_case_table.inc"
};

constexpr std::size_t Utf8Length(char32_t codePoint) {
  return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// The lookup needs a sorted table, and writing a mapped character in place needs its upper-case
// form to take the same number of bytes.
constexpr bool IsUsableTable() {
  for (std::size_t i = 0; i < std::size(UpperCaseTable); ++i) {
    const TCasePair& pair = UpperCaseTable[i];
    if (Utf8Length(pair.From) != Utf8Length(pair.To))
      return false;
    if (i > 0 && UpperCaseTable[i - 1].From >= pair.From)
      return false;
  }
  return true;
}
static_assert(IsUsableTable(), "upper_case_table.inc must be sorted and length-preserving");

inline char32_t SimpleUpperCase(char32_t codePoint) {
  const TCasePair* end = std::end(UpperCaseTable);
  const TCasePair* found =
      std::lower_bound(std::begin(UpperCaseTable), end, codePoint,
                       [](const TCasePair& pair, char32_t value) { return pair.From < value; });
  return found != end && found->From == codePoint ? found->To : codePoint;
}

struct TLeadByte {
  std::size_t Length; // 0: no well-formed sequence starts with this byte
  char32_t Bits;      // the code-point bits the lead byte carries
  int Low, High;      // allowed second byte; narrower after E0, ED, F0, F4
};

// The narrowed second-byte ranges reject overlong forms (E0, F0), surrogates (ED) and code points
// beyond U+10FFFF (F4); C0, C1 and F5-FF never lead a well-formed sequence.
inline TLeadByte ClassifyLead(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF)
    return {2, lead & 0x1Fu, 0x80, 0xBF};
  if (lead >= 0xE0 && lead <= 0xEF)
    return {3, lead & 0x0Fu, lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF};
  if (lead >= 0xF0 && lead <= 0xF4)
    return {4, lead & 0x07u, lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF};
  return {0, 0, 0, 0};
}

// The length of the well-formed UTF-8 sequence at data (lead byte 0x80 or above) and its code
// point; 0 when there is none, a sequence cut off by the end of the buffer included.
inline std::size_t DecodeUtf8(const unsigned char* data, std::size_t size, char32_t& codePoint) {
  const TLeadByte lead = ClassifyLead(data[0]);
  if (lead.Length == 0 || size < lead.Length || data[1] < lead.Low || data[1] > lead.High)
    return 0;
  codePoint = lead.Bits;
  for (std::size_t i = 1; i < lead.Length; ++i) {
    if ((data[i] & 0xC0) != 0x80)
      return 0;
    codePoint = (codePoint << 6) | (data[i] & 0x3Fu);
  }
  return lead.Length;
}

inline void EncodeUtf8(char32_t codePoint, std::size_t length, unsigned char* data) {
  static constexpr unsigned char LeadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (std::size_t i = length - 1; i > 0; --i) {
    data[i] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    codePoint >>= 6;
  }
  data[0] = static_cast<unsigned char>(LeadMarks[length] | codePoint);
}

// Upper-cases the byte or character at data; returns how many bytes it took.
inline std::size_t UpperCaseOne(unsigned char* data, std::size_t size) {
  if (data[0] < 0x80) {
    if (data[0] >= 'a' && data[0] <= 'z')
      data[0] = static_cast<unsigned char>(data[0] - 'a' + 'A');
    return 1;
  }
  char32_t codePoint = 0;
  const std::size_t length = DecodeUtf8(data, size, codePoint);
  if (length == 0)
    return 1; // not UTF-8 here: leave the byte, try again at the next one
  const char32_t upper = SimpleUpperCase(codePoint);
  if (upper != codePoint)
    EncodeUtf8(upper, length, data);
  return length;
}

// Upper-cases the characters that begin at the flagged bytes (bit i for byte i) of the block at
// bytes[at]; the last may end in the next block. A flagged byte that continues a character of
// the block before begins none: UTF-8 keeps such bytes out of the range of first bytes,
// upper-cased or not.
inline void UpperCaseFlagged(unsigned char* bytes, std::size_t size, std::size_t at,
                             std::uint32_t high) {
  while (high != 0) {
    const std::size_t lead = at + static_cast<std::size_t>(std::countr_zero(high));
    const std::size_t taken = lead + UpperCaseOne(bytes + lead, size - lead) - at;
    high &= taken >= 32 ? 0 : ~0u << taken;
  }
}

} // namespace Orx::Utf8UpperCase
