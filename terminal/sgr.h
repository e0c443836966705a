#pragma once
// Terminal colour control sequences (ANSI SGR) for the sixteen console colours. Pure: colours
// in, bytes out.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Orx::Terminal {

/// What a terminal shows on each side: a console colour 0-15, or TerminalDefault.
struct TTerminalColors {
  static constexpr std::int8_t TerminalDefault = -1;
  std::int8_t Fg = TerminalDefault;
  std::int8_t Bg = TerminalDefault;
  friend bool operator==(TTerminalColors a, TTerminalColors b) {
    return std::bit_cast<std::uint16_t>(a) == std::bit_cast<std::uint16_t>(b); // one comparison
  }
};

/// The SGR colour index of a console colour: red 1, green 2, blue 4 (intensity dropped).
constexpr int SgrColorIndex(int consoleColor) {
  const int blue = consoleColor & 1, green = (consoleColor >> 1) & 1, red = (consoleColor >> 2) & 1;
  return red * 1 + green * 2 + blue * 4;
}

/// Room for the longest transition, "ESC[97;107m", and more.
inline constexpr std::size_t MaxSgrLength = 16;

/// The sequence that takes a terminal from one pair of colours to another; empty when they are
/// the same. Returning to both defaults is SGR 0; otherwise only the sides that change are named.
std::string SgrTransition(TTerminalColors from, TTerminalColors to);

/// SgrTransition at out, which has room for MaxSgrLength bytes, returning its length; allocates
/// nothing.
std::size_t FormatSgrTransitionAt(TTerminalColors from, TTerminalColors to, char* out) noexcept;

} // namespace Orx::Terminal
