// Processors without blocks of their own here: eight bytes at a time in a plain word.

#include "support/printable_ascii.h"

#include <cstdint>
#include <cstring>

namespace Orx {
namespace {

bool AllPrintable(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return UnprintableBytes(word) == 0;
}

} // namespace

std::size_t PrintableAsciiLength(const char* bytes, std::size_t size) {
  std::size_t at = 0;
  while (at + 8 <= size && AllPrintable(bytes + at))
    at += 8;
  while (at < size && IsPrintableAscii(static_cast<unsigned char>(bytes[at])))
    ++at;
  return at;
}

std::size_t PrintableAsciiTail(const char* bytes, std::size_t size) {
  std::size_t end = size;
  while (end >= 8 && AllPrintable(bytes + end - 8))
    end -= 8;
  while (end > 0 && IsPrintableAscii(static_cast<unsigned char>(bytes[end - 1])))
    --end;
  return size - end;
}

} // namespace Orx
