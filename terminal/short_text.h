#pragma once
// Short texts, which most of the writer's texts are, looked at and copied a word at a time:
// up to MaxSize bytes, that costs less than the calls to the library that do it.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/printable_ascii.h"

namespace Orx::Terminal::ShortText {

inline constexpr std::size_t MaxSize = 64;

/// A high bit in each byte of the word at data + at that is not printable ASCII (0x20 to 0x7E),
/// copying the word to out + at on the way where Copy says so; out is not looked at otherwise.
template <typename TWord, bool Copy>
inline TWord Unprintable(char* out, const char* data, std::size_t at) {
  TWord word;
  std::memcpy(&word, data + at, sizeof word);
  if constexpr (Copy)
    std::memcpy(out + at, &word, sizeof word);
  return UnprintableBytes(word);
}

/// Tells whether all size bytes at data, at most MaxSize, are printable ASCII, copying them to
/// out, which has room for them, on the way where Copy says so (out may be null otherwise).
/// Words that overlap cover the sizes that are not multiples of eight; the words' verdicts are
/// gathered in one, so that the loop needs few registers.
template <bool Copy>
inline bool Printable(char* out, const char* data, std::size_t size) {
  if (size < 4) {
    bool printable = true;
    for (std::size_t i = 0; i < size; ++i) {
      if constexpr (Copy)
        out[i] = data[i];
      printable = printable && IsPrintableAscii(static_cast<unsigned char>(data[i]));
    }
    return printable;
  }
  if (size < 8) {
    // Both words are copied, whatever the first holds.
    return (Unprintable<std::uint32_t, Copy>(out, data, 0) |
            Unprintable<std::uint32_t, Copy>(out, data, size - 4)) == 0;
  }
  std::uint64_t unprintable = 0;
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8)
    unprintable |= Unprintable<std::uint64_t, Copy>(out, data, at);
  if (at < size)
    unprintable |= Unprintable<std::uint64_t, Copy>(out, data, size - 8);
  return unprintable == 0;
}

} // namespace Orx::Terminal::ShortText
