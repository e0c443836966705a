// Windows only: the system's upper-casing of its ANSI code page, which follows the user's locale.
// It works in place on the given number of bytes, so the length never changes.

#include "support/upper_case.h"

#include <algorithm>

#include "support/windows_api.h"

namespace Orx {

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
