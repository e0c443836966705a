/*
 * Splits a colour specification at its first comma, brings each half to the spelling used in a
 * fixed table and looks it up there. The two sides are resolved independently, so a bad name on
 * one leaves the other intact.
 */
#include "console/color_spec.h"

#include <array>
#include <string>

#include "support/strings.h"

namespace Orx::Console {
namespace {

struct TColorName {
  std::string_view Name;
  TColor Color;
};

// Entries must be upper case without blanks, underscores or hyphens, or a normalised name can
// never equal them.
constexpr std::array<TColorName, 27> ColorNames{{
    {"BLACK", 0},      {"DARKBLACK", 0},   {"DARKBLUE", 1},     {"DARKGREEN", 2},
    {"DARKCYAN", 3},   {"DARKRED", 4},     {"DARKMAGENTA", 5},  {"DARKYELLOW", 6},
    {"GRAY", 7},       {"LIGHTGRAY", 7},   {"DARKWHITE", 7},    {"DARKGRAY", 8},
    {"LIGHTBLACK", 8}, {"BLUE", 9},        {"LIGHTBLUE", 9},    {"GREEN", 10},
    {"LIGHTGREEN", 10}, {"CYAN", 11},      {"LIGHTCYAN", 11},   {"RED", 12},
    {"LIGHTRED", 12},  {"MAGENTA", 13},    {"LIGHTMAGENTA", 13}, {"YELLOW", 14},
    {"LIGHTYELLOW", 14}, {"WHITE", 15},    {"LIGHTWHITE", 15},
}};

// Markers first (upper case only), then the separators a user may put inside a name, then
// case and surrounding blanks.
std::string NormalizeColorName(std::string_view name) {
  // The marker's leading blank must still be there: "Light Red FG" becomes "Light Red", then
  // "LightRed", then "LIGHTRED".
  std::string s = Strings::RemoveAll(name, " BG", false);
  s = Strings::RemoveAll(s, " FG", false);
  s = Strings::RemoveChars(s, "_ -", false);
  return Strings::UpperCaseTrim(s);
}

} // namespace

TColor ColorFromNormalizedName(std::string_view name) {
  for (const TColorName& entry : ColorNames)
    if (entry.Name == name)
      return entry.Color;
  return NoColor;
}

void ParseColorSpec(std::string_view spec, TColor& fgColor, TColor& bgColor) {
  fgColor = NoColor;
  bgColor = NoColor;
  const std::size_t comma = spec.find(',');
  // Without a comma this takes the whole text. A second comma stays in the background name, so
  // "Red,Blue,Green" yields 12 and NoColor.
  const std::string_view fgName = spec.substr(0, comma);
  const std::string_view bgName =
      comma == std::string_view::npos ? std::string_view{} : spec.substr(comma + 1);
  const std::string fg = NormalizeColorName(fgName), bg = NormalizeColorName(bgName);
  if (!fg.empty())
    fgColor = ColorFromNormalizedName(fg);
  if (!bg.empty())
    bgColor = ColorFromNormalizedName(bg);
}

} // namespace Orx::Console
