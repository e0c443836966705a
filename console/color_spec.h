#pragma once
// Colour numbers and colour specifications ("Fg[,Bg]" with colour names).

#include <cstdint>
#include <string_view>

namespace Orx::Console {

/// A console colour: 0-15 (bits: blue 1, green 2, red 4, intensity 8), or NoColor.
using TColor = std::uint8_t;

/// No colour given: whoever applies colours leaves that side as it is.
inline constexpr TColor NoColor = 200;

/// A foreground and background colour pair.
struct TConsoleColors {
  TColor FgColor = NoColor;
  TColor BgColor = NoColor;
};

/// Decodes "Fg[,Bg]". Names are matched ignoring ASCII case, spaces, underscores and hyphens;
/// an unknown or empty name gives NoColor for its side. Never fails.
void ParseColorSpec(std::string_view spec, TColor& fgColor, TColor& bgColor);

/// The number of one normalised colour name ("LIGHTRED"), or NoColor.
TColor ColorFromNormalizedName(std::string_view name);

} // namespace Orx::Console
