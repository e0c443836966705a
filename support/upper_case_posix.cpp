// POSIX only: upper-casing that does not depend on the user's locale or environment.
// ASCII a-z, plus the Unicode simple upper-case mapping of well-formed UTF-8 characters whose
// upper-case form has the same UTF-8 length ("ü" becomes "Ü", "ß" stays). Every other byte,
// invalid UTF-8 included, stays as it is, so the byte length never changes.

#include "support/upper_case.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Orx {
namespace {

struct TCasePair {
  char32_t From;
  char32_t To;
};

constexpr TCasePair UpperCaseTable[] = {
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

char32_t SimpleUpperCase(char32_t codePoint) {
  const TCasePair* end = std::end(UpperCaseTable);
  const TCasePair* found =
      std::lower_bound(std::begin(UpperCaseTable), end, codePoint,
                       [](const TCasePair& pair, char32_t value) { return pair.From < value; });
  return found != end && found->From == codePoint ? found->To : codePoint;
}

constexpr std::uint64_t HighBits = 0x8080808080808080u;

constexpr std::uint64_t EveryByte(std::uint8_t value) {
  return 0x0101010101010101u * value;
}

// Upper-cases eight ASCII bytes at once. For a byte b below 0x80, b + (0x80 - 'a') has its high
// bit set exactly when b >= 'a', and b + (0x80 - 'z' - 1) exactly when b > 'z'; neither sum
// carries into the next byte, so the byte order of the word does not matter.
std::uint64_t UpperCaseAsciiWord(std::uint64_t word) {
  const std::uint64_t atLeastA = word + EveryByte(0x80 - 'a');
  const std::uint64_t aboveZ = word + EveryByte(0x80 - 'z' - 1);
  const std::uint64_t lower = atLeastA & ~aboveZ & HighBits;
  return word ^ (lower >> 2); // 0x80 >> 2 is the case bit 0x20
}

struct TLeadByte {
  std::size_t Length; // 0: no well-formed sequence starts with this byte
  char32_t Bits;      // the code-point bits the lead byte carries
  int Low, High;      // allowed second byte; narrower after E0, ED, F0, F4
};

// The narrowed second-byte ranges reject overlong forms (E0, F0), surrogates (ED) and code points
// beyond U+10FFFF (F4); C0, C1 and F5-FF never lead a well-formed sequence.
TLeadByte ClassifyLead(unsigned char lead) {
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
std::size_t DecodeUtf8(const unsigned char* data, std::size_t size, char32_t& codePoint) {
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

void EncodeUtf8(char32_t codePoint, std::size_t length, unsigned char* data) {
  static constexpr unsigned char LeadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (std::size_t i = length - 1; i > 0; --i) {
    data[i] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    codePoint >>= 6;
  }
  data[0] = static_cast<unsigned char>(LeadMarks[length] | codePoint);
}

// Upper-cases the byte or character at data; returns how many bytes it took.
std::size_t UpperCaseOne(unsigned char* data, std::size_t size) {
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

#if defined(__SSE2__)
// Upper-cases sixteen bytes at once while none of them has the high bit; returns where it
// stopped. The signed comparisons are right for bytes below 0x80.
std::size_t UpperCaseAsciiBlocks(unsigned char* bytes, std::size_t at, std::size_t size) {
  const __m128i beforeA = _mm_set1_epi8('a' - 1), afterZ = _mm_set1_epi8('z' + 1);
  const __m128i caseBit = _mm_set1_epi8(0x20);
  for (; size - at >= 16; at += 16) {
    auto* block = reinterpret_cast<__m128i*>(bytes + at);
    const __m128i word = _mm_loadu_si128(block);
    if (_mm_movemask_epi8(word) != 0)
      break;
    const __m128i lower =
        _mm_and_si128(_mm_cmpgt_epi8(word, beforeA), _mm_cmpgt_epi8(afterZ, word));
    _mm_storeu_si128(block, _mm_sub_epi8(word, _mm_and_si128(lower, caseBit)));
  }
  return at;
}
#else
std::size_t UpperCaseAsciiBlocks(unsigned char*, std::size_t at, std::size_t) { return at; }
#endif

} // namespace

// UTF-8: an upper-cased character keeps its length, so a character of two bytes or more never
// becomes ASCII, and ASCII maps by itself.
bool UpperCaseFoldsAsciiAlone() { return true; }

std::size_t UpperCaseSafeLength(const char* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  // A character is at most four bytes: only its lead in the last three can be cut off.
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const unsigned char byte = bytes[size - back];
    if ((byte & 0xC0) == 0x80)
      continue; // a continuation byte: its lead is further back
    const TLeadByte lead = ClassifyLead(byte);
    if (lead.Length <= back)
      return size; // complete, or no lead at all
    // Cut off, unless its second byte already rules the sequence out.
    if (back >= 2 && (bytes[size - back + 1] < lead.Low || bytes[size - back + 1] > lead.High))
      return size;
    return size - back;
  }
  return size;
}

void UpperCaseInPlace(char* data, std::size_t size) {
  auto* bytes = reinterpret_cast<unsigned char*>(data);
  std::size_t at = 0;
  while (at < size) {
    at = UpperCaseAsciiBlocks(bytes, at, size);
    if (at == size)
      break;
    // Texts are mostly ASCII: take eight bytes at a time while none of them has the high bit.
    if (size - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + at, sizeof word);
      if ((word & HighBits) == 0) {
        word = UpperCaseAsciiWord(word);
        std::memcpy(bytes + at, &word, sizeof word);
        at += sizeof word;
        continue;
      }
    }
    at += UpperCaseOne(bytes + at, size - at);
  }
}

} // namespace Orx
