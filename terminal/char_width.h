#pragma once
// How many columns a terminal gives a character, where the common terminals agree on it. Pure.

#include <cstddef>
#include <string_view>

namespace Orx::Terminal {

/// The width of a character that no two terminals are known to agree on.
inline constexpr int UncertainWidth = -1;

/// 1 for ASCII and the European alphabets, box drawing and common symbols; 2 for the East Asian
/// wide and full-width forms; 0 for the combining marks that all terminals put on the character
/// before; UncertainWidth for everything else: emoji, whose width moved with the versions of
/// Unicode, the scripts whose marks terminals treat differently, controls and unassigned code
/// points.
int CharWidth(char32_t code);

/// How many bytes at the start of bytes (UTF-8) are characters that join the one before them:
/// the combining marks of width 0 above, the zero-width joiners and the variation selectors. A
/// terminal puts them on the cell before only when nothing comes between.
std::size_t JoiningLength(std::string_view bytes);

} // namespace Orx::Terminal
