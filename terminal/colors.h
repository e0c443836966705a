#pragma once
// The program's colours on a terminal: an entry of its sixteen-colour palette on each side of
// the text, or nothing of the program's there. Pure.

#include <bit>
#include <cstdint>

namespace Orx::Terminal {

/// What the program shows on each side of the text: an entry of the terminal's palette, 0-7 for
/// SGR 30-37 and 40-47, 8-15 for 90-97 and 100-107; or TerminalDefault, where the text's own
/// colour shows (the terminal's default colour, for text of no colour of its own).
struct TTerminalColors {
  static constexpr std::int8_t TerminalDefault = -1;
  std::int8_t Fg = TerminalDefault;
  std::int8_t Bg = TerminalDefault;
  friend bool operator==(TTerminalColors a, TTerminalColors b) {
    return std::bit_cast<std::uint16_t>(a) == std::bit_cast<std::uint16_t>(b); // one comparison
  }
};

} // namespace Orx::Terminal
