// Printable ASCII on x86-64: 16 bytes at a time with SSE2, part of every x86-64 processor. A
// text shorter than a block goes a byte at a time; in a longer one, the part that fills no
// block of its own is looked at in the block that ends (or begins) the text.

#include "support/printable_ascii.h"

#include <emmintrin.h>

namespace Orx {
namespace {

constexpr std::size_t Block = 16;
constexpr unsigned AllBits = 0xFFFF;

/// A bit for each of the 16 bytes at bytes that is printable ASCII (bit i for byte i).
unsigned PrintableIn(const char* bytes) {
  // b + 0x60, wrapping, is below -128 + 95 as a signed byte exactly when b is 0x20 to 0x7E.
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i shifted = _mm_add_epi8(block, _mm_set1_epi8(0x60));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpgt_epi8(_mm_set1_epi8(-128 + 95), shifted)));
}

unsigned FirstClear(unsigned bits) {
  return static_cast<unsigned>(__builtin_ctz(~bits));
}
unsigned LastClear(unsigned bits) {
  return 31 - static_cast<unsigned>(__builtin_clz(~bits & AllBits));
}

} // namespace

std::size_t PrintableAsciiLength(const char* bytes, std::size_t size) {
  if (size < Block) {
    std::size_t at = 0;
    while (at < size && IsPrintableAscii(static_cast<unsigned char>(bytes[at])))
      ++at;
    return at;
  }
  std::size_t at = 0;
  for (; size - at >= Block; at += Block)
    if (const unsigned printable = PrintableIn(bytes + at); printable != AllBits)
      return at + FirstClear(printable);
  if (at == size)
    return size;
  // The last block, whose first bytes were looked at already.
  const std::size_t last = size - Block;
  const unsigned printable = PrintableIn(bytes + last) | ((1u << (at - last)) - 1);
  return printable == AllBits ? size : last + FirstClear(printable);
}

std::size_t PrintableAsciiTail(const char* bytes, std::size_t size) {
  if (size < Block) {
    std::size_t end = size;
    while (end > 0 && IsPrintableAscii(static_cast<unsigned char>(bytes[end - 1])))
      --end;
    return size - end;
  }
  std::size_t end = size;
  for (; end >= Block; end -= Block)
    if (const unsigned printable = PrintableIn(bytes + end - Block); printable != AllBits)
      return size - (end - Block + LastClear(printable) + 1);
  if (end == 0)
    return size;
  // The first block, whose last bytes were looked at already.
  const unsigned printable = PrintableIn(bytes) | (AllBits << end & AllBits);
  return printable == AllBits ? size : size - (LastClear(printable) + 1);
}

} // namespace Orx
