// Windows only: the system's upper-casing of its ANSI code page, which follows the user's locale.

#include "support/upper_case.h"

#include <algorithm>

// Keeps <windows.h> from defining min and max as macros.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace Orx {

void UpperCaseInPlace(char* data, std::size_t size) {
  // CharUpperBuffA takes a DWORD length, so a longer text goes in chunks.
  constexpr std::size_t MaxChunk = MAXDWORD;
  while (size > 0) {
    const std::size_t chunk = std::min(size, MaxChunk);
    CharUpperBuffA(data, static_cast<DWORD>(chunk));
    data += chunk;
    size -= chunk;
  }
}

} // namespace Orx
