#pragma once
// Terminal colour control sequences (ANSI SGR) for the sixteen console colours. Pure: colours
// in, bytes out.

#include <cstdint>
#include <string>

namespace Orx::Console {

/// What a terminal shows on each side: a console colour 0-15, or TerminalDefault.
struct TTerminalColors {
  static constexpr std::int8_t TerminalDefault = -1;
  std::int8_t Fg = TerminalDefault;
  std::int8_t Bg = TerminalDefault;
  friend bool operator==(TTerminalColors, TTerminalColors) = default;
};

/// The SGR colour index of a console colour: red 1, green 2, blue 4 (intensity dropped).
int SgrColorIndex(int consoleColor);

/// The sequence that takes a terminal from one pair of colours to another; empty when they are
/// the same. Returning to both defaults is SGR 0; otherwise only the sides that change are named.
std::string SgrTransition(TTerminalColors from, TTerminalColors to);

} // namespace Orx::Console
