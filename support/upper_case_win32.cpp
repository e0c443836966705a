// Windows only: the system's upper-casing of its ANSI code page, which follows the user's locale.
// It works in place on the given number of bytes, so the length never changes.

#include "support/upper_case.h"

#include <algorithm>

#include "support/windows_api.h"

namespace Orx {

bool UpperCaseFoldsAsciiAlone() {
  // The code page decides (a Turkish one turns i into a letter above 0x80): every byte is tried
  // once, where a byte is a character.
  static const bool folds = [] {
    CPINFO info{};
    if (!::GetCPInfo(CP_ACP, &info) || info.MaxCharSize != 1)
      return false;
    for (int value = 0; value < 256; ++value) {
      char byte = static_cast<char>(value);
      ::CharUpperBuffA(&byte, 1);
      const auto upper = static_cast<unsigned char>(byte);
      const bool ascii = value < 0x80;
      const int wanted = value >= 'a' && value <= 'z' ? value - 'a' + 'A' : value;
      if (ascii ? upper != wanted : upper < 0x80)
        return false;
    }
    return true;
  }();
  return folds;
}

std::size_t UpperCaseSafeLength(const char* data, std::size_t size) {
  // Only a double-byte code page has characters an end can cut, and only a lead byte tells one:
  // the bytes are walked from their start.
  // The process's code page does not change while it runs: asked once.
  static const bool doubleByte = [] {
    CPINFO info{};
    return ::GetCPInfo(CP_ACP, &info) && info.MaxCharSize >= 2;
  }();
  if (!doubleByte)
    return size;
  std::size_t at = 0;
  while (at < size) {
    if (!::IsDBCSLeadByte(static_cast<BYTE>(data[at]))) {
      ++at;
    } else if (at + 1 < size) {
      at += 2;
    } else {
      return at;
    }
  }
  return size;
}

void UpperCaseInPlace(char* data, std::size_t size) {
  // CharUpperBuffA takes a DWORD length, so a longer text goes in pieces.
  constexpr std::size_t MaxPiece = MAXDWORD;
  while (size > 0) {
    const std::size_t piece = std::min(size, MaxPiece);
    ::CharUpperBuffA(data, static_cast<DWORD>(piece));
    data += piece;
    size -= piece;
  }
}

} // namespace Orx
