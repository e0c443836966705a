// POSIX only: upper-casing that does not depend on the user's locale or environment.
// ASCII a-z, plus the Unicode simple upper-case mapping of well-formed UTF-8 characters whose
// upper-case form has the same UTF-8 length ("ü" becomes "Ü", "ß" stays). Every other byte,
// invalid UTF-8 included, stays as it is, so the byte length never changes.

#include "support/upper_case.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define GMK_UPPER_CASE_AVX2 1
#include <immintrin.h>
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

// ASCII bytes map by themselves wherever they stand, so a block upper-cases all of its own at
// once and leaves the bytes from 0x80 up, which it flags (bit i for byte i), to a walk over the
// characters they begin.
#if defined(__SSE2__)
constexpr std::size_t BlockBytes = 16;

std::uint32_t UpperCaseAsciiInBlock(unsigned char* block) {
  // b + (0x80 - 'a'), wrapping, is below -128 + 26 as a signed byte exactly when b is a to z;
  // bytes from 0x80 up land elsewhere and stay as they are.
  const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - 'a'));
  const __m128i pastZ = _mm_set1_epi8(static_cast<char>(-128 + 26));
  const __m128i caseBit = _mm_set1_epi8(0x20);
  auto* at = reinterpret_cast<__m128i*>(block);
  const __m128i word = _mm_loadu_si128(at);
  const __m128i lower = _mm_cmpgt_epi8(pastZ, _mm_add_epi8(word, shift));
  _mm_storeu_si128(at, _mm_sub_epi8(word, _mm_and_si128(lower, caseBit)));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(word));
}
#else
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

constexpr std::size_t BlockBytes = 8;

std::uint32_t UpperCaseAsciiInBlock(unsigned char* block) {
  std::uint64_t word;
  std::memcpy(&word, block, sizeof word);
  if ((word & HighBits) == 0) {
    word = UpperCaseAsciiWord(word);
    std::memcpy(block, &word, sizeof word);
    return 0;
  }
  std::uint32_t high = 0;
  for (std::size_t i = 0; i < BlockBytes; ++i) {
    if (block[i] >= 0x80)
      high |= 1u << i;
    else if (block[i] >= 'a' && block[i] <= 'z')
      block[i] = static_cast<unsigned char>(block[i] - 'a' + 'A');
  }
  return high;
}
#endif

// Upper-cases the characters that begin at the flagged bytes of the block at bytes[at]; the last
// may end in the next block. A flagged byte that continues a character of the block before
// begins none: UTF-8 keeps such bytes out of the range of first bytes, upper-cased or not.
void UpperCaseFlagged(unsigned char* bytes, std::size_t size, std::size_t at,
                      std::uint32_t high) {
  while (high != 0) {
    const std::size_t lead = at + static_cast<std::size_t>(std::countr_zero(high));
    const std::size_t taken = lead + UpperCaseOne(bytes + lead, size - lead) - at;
    high &= taken >= 32 ? 0 : ~0u << taken;
  }
}

#if defined(GMK_UPPER_CASE_AVX2)
// The blocks of UpperCaseAsciiInBlock, thirty-two bytes at a time, from the start of the bytes
// as far as they go; returns where they end.
__attribute__((target("avx2"))) std::size_t UpperCaseAvx2Blocks(unsigned char* bytes,
                                                                  std::size_t size) {
  const __m256i shift = _mm256_set1_epi8(static_cast<char>(0x80 - 'a'));
  const __m256i pastZ = _mm256_set1_epi8(static_cast<char>(-128 + 26));
  const __m256i caseBit = _mm256_set1_epi8(0x20);
  std::size_t at = 0;
  for (; size - at >= 32; at += 32) {
    auto* block = reinterpret_cast<__m256i*>(bytes + at);
    const __m256i word = _mm256_loadu_si256(block);
    const __m256i lower = _mm256_cmpgt_epi8(pastZ, _mm256_add_epi8(word, shift));
    _mm256_storeu_si256(block, _mm256_sub_epi8(word, _mm256_and_si256(lower, caseBit)));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(word));
    if (high != 0)
      UpperCaseFlagged(bytes, size, at, high);
  }
  return at;
}

bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

std::size_t UpperCaseWideBlocks(unsigned char* bytes, std::size_t size) {
  static const bool hasAvx2 = HasAvx2();
  return hasAvx2 ? UpperCaseAvx2Blocks(bytes, size) : 0;
}
#else
std::size_t UpperCaseWideBlocks(unsigned char*, std::size_t) { return 0; }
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
  std::size_t at = UpperCaseWideBlocks(bytes, size);
  for (; size - at >= BlockBytes; at += BlockBytes) {
    const std::uint32_t high = UpperCaseAsciiInBlock(bytes + at);
    if (high != 0)
      UpperCaseFlagged(bytes, size, at, high);
  }
  while (at < size)
    at += UpperCaseOne(bytes + at, size - at);
}

} // namespace Orx
