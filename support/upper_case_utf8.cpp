#include "support/upper_case_utf8.h"

#include <cstdint>
#include <cstring>

#include "support/upper_case_vectors.h"

namespace Orx::Utf8UpperCase {
namespace {

// The plain blocks: eight bytes in a word.
constexpr std::size_t WordBytes = 8;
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

std::uint32_t UpperCaseAsciiInWord(unsigned char* block) {
  std::uint64_t word;
  std::memcpy(&word, block, sizeof word);
  if ((word & HighBits) == 0) {
    word = UpperCaseAsciiWord(word);
    std::memcpy(block, &word, sizeof word);
    return 0;
  }
  std::uint32_t high = 0;
  for (std::size_t i = 0; i < WordBytes; ++i) {
    if (block[i] >= 0x80)
      high |= 1u << i;
    else if (block[i] >= 'a' && block[i] <= 'z')
      block[i] = static_cast<unsigned char>(block[i] - 'a' + 'A');
  }
  return high;
}

void UpperCaseInWords(char* data, std::size_t size) {
  auto* bytes = reinterpret_cast<unsigned char*>(data);
  UpperCaseRest(bytes, size, UpperCaseBlocks<WordBytes>(bytes, size, UpperCaseAsciiInWord));
}

} // namespace

bool Offers(TInstructionSet set) {
  return set == TInstructionSet::Plain || (VectorInPlaceOf(set) != nullptr && ProcessorHas(set));
}

TInstructionSet WidestSet() {
  for (const TInstructionSet set : VectorSetsWidestFirst)
    if (Offers(set))
      return set;
  return TInstructionSet::Plain;
}

std::size_t SafeLength(const char* data, std::size_t size) {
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

TInPlace InPlaceIn(TInstructionSet set) {
  const TInPlace inVectors = VectorInPlaceOf(set);
  return inVectors != nullptr ? inVectors : UpperCaseInWords;
}

} // namespace Orx::Utf8UpperCase
