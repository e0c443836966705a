// The ASCII blocks of the upper-casing on x86-64: 16 bytes at a time with SSE2, part of every
// x86-64 processor; 32 with AVX2, compiled for it alone (the target attribute) and chosen at
// run time where the processor has it.

#include <immintrin.h>

#include "support/upper_case_vectors.h"

namespace Orx::Utf8UpperCase {
namespace {

// b + (0x80 - 'a'), wrapping, is below -128 + 26 as a signed byte exactly when b is a to z;
// bytes from 0x80 up land elsewhere and stay as they are.
constexpr char Shift = static_cast<char>(0x80 - 'a');
constexpr char PastZ = static_cast<char>(-128 + 26);
constexpr char CaseBit = 0x20;

std::uint32_t UpperCaseAsciiIn16(unsigned char* block) {
  auto* at = reinterpret_cast<__m128i*>(block);
  const __m128i word = _mm_loadu_si128(at);
  const __m128i lower =
      _mm_cmpgt_epi8(_mm_set1_epi8(PastZ), _mm_add_epi8(word, _mm_set1_epi8(Shift)));
  _mm_storeu_si128(at, _mm_sub_epi8(word, _mm_and_si128(lower, _mm_set1_epi8(CaseBit))));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(word));
}

__attribute__((target("avx2"))) inline std::uint32_t UpperCaseAsciiIn32(unsigned char* block) {
  auto* at = reinterpret_cast<__m256i*>(block);
  const __m256i word = _mm256_loadu_si256(at);
  const __m256i lower =
      _mm256_cmpgt_epi8(_mm256_set1_epi8(PastZ), _mm256_add_epi8(word, _mm256_set1_epi8(Shift)));
  _mm256_storeu_si256(at,
                      _mm256_sub_epi8(word, _mm256_and_si256(lower, _mm256_set1_epi8(CaseBit))));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(word));
}

void UpperCaseSse2(char* data, std::size_t size) {
  auto* bytes = reinterpret_cast<unsigned char*>(data);
  UpperCaseRest(bytes, size, UpperCaseBlocks<16>(bytes, size, UpperCaseAsciiIn16));
}

// The last bytes, fewer than 32, take a block of 16 where they fill one.
__attribute__((target("avx2"))) void UpperCaseAvx2(char* data, std::size_t size) {
  auto* bytes = reinterpret_cast<unsigned char*>(data);
  std::size_t at = UpperCaseBlocks<32>(bytes, size, UpperCaseAsciiIn32);
  at += UpperCaseBlocks<16>(bytes + at, size - at, UpperCaseAsciiIn16);
  UpperCaseRest(bytes, size, at);
}

} // namespace

TInPlace VectorInPlaceOf(TInstructionSet set) {
  switch (set) {
  case TInstructionSet::Sse2:
    return UpperCaseSse2;
  case TInstructionSet::Avx2:
    return UpperCaseAvx2;
  default:
    return nullptr;
  }
}

} // namespace Orx::Utf8UpperCase
