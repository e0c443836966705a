// Fuzz target: ParseColorSpec against a plain model of the colour specification "Fg[,Bg]".
// The model is written straight from the rules (marker removal, separators, ASCII case, trimming,
// the name table) with none of the product's helpers, so a slip in either shows as a difference.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "console/color_spec.h"
#include "fuzz/fuzz_check.h"

namespace {

using Orx::Console::NoColor;
using Orx::Console::TColor;

// One left-to-right pass; text that a removal joins together is not looked at again.
std::string RemoveEvery(std::string_view text, std::string_view what) {
  std::string result;
  std::size_t i = 0;
  while (i < text.size()) {
    // Near the end of text the compared piece is shorter than what, so it can't match. An empty
    // what would match without moving i, and the loop would not end.
    if (text.substr(i, what.size()) == what) {
      i += what.size();
    } else {
      result += text[i];
      ++i;
    }
  }
  return result;
}

std::string ModelNormalize(std::string_view name) {
  // Order and case count here. " F BGG" becomes " FG" in the inner pass and then vanishes, while "
  // B FGG" is left as " BG". Upper-casing comes later, so "Red bg" ends as "REDBG", which is no
  // known name.
  std::string s = RemoveEvery(RemoveEvery(name, " BG"), " FG");
  std::string kept;
  for (const char ch : s)
    if (ch != '_' && ch != ' ' && ch != '-')
      kept += ch;
  for (char& ch : kept)
    if (ch >= 'a' && ch <= 'z')
      ch = static_cast<char>(ch - 'a' + 'A');
  // Spaces are gone by now, so this trims control bytes such as tabs at the ends; one inside a
  // name stays. The cast keeps bytes from 0x80 up from counting as negative where char is signed.
  std::size_t first = 0, last = kept.size();
  while (first < last && static_cast<unsigned char>(kept[first]) <= 32)
    ++first;
  while (last > first && static_cast<unsigned char>(kept[last - 1]) <= 32)
    --last;
  return kept.substr(first, last - first);
}

TColor ModelLookup(const std::string& name) {
  // Keys must be in the form ModelNormalize returns, upper case without separators, or they are
  // never found.
  static const std::map<std::string, TColor> names = {
      {"BLACK", 0},        {"DARKBLACK", 0}, {"DARKBLUE", 1},      {"DARKGREEN", 2},
      {"DARKCYAN", 3},     {"DARKRED", 4},   {"DARKMAGENTA", 5},   {"DARKYELLOW", 6},
      {"GRAY", 7},         {"LIGHTGRAY", 7}, {"DARKWHITE", 7},     {"DARKGRAY", 8},
      {"LIGHTBLACK", 8},   {"BLUE", 9},      {"LIGHTBLUE", 9},     {"GREEN", 10},
      {"LIGHTGREEN", 10},  {"CYAN", 11},     {"LIGHTCYAN", 11},    {"RED", 12},
      {"LIGHTRED", 12},    {"MAGENTA", 13},  {"LIGHTMAGENTA", 13}, {"YELLOW", 14},
      {"LIGHTYELLOW", 14}, {"WHITE", 15},    {"LIGHTWHITE", 15},
  };
  const auto found = names.find(name);
  return found == names.end() ? NoColor : found->second;
}

std::string Describe(std::string_view spec, TColor fg, TColor bg, TColor wantFg, TColor wantBg) {
  return "spec \"" + Orx::Fuzz::Escaped(spec) + "\": got (" + std::to_string(fg) + ", " +
         std::to_string(bg) + "), model (" + std::to_string(wantFg) + ", " +
         std::to_string(wantBg) + ")";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view spec(reinterpret_cast<const char*>(data), size);
  // 0 is black, so a side left unwritten shows as a difference unless the model says black too.
  TColor fg = 0, bg = 0;
  Orx::Console::ParseColorSpec(spec, fg, bg);

  const std::size_t comma = spec.find(',');
  // Without a comma, npos makes this the whole spec. Only the first comma splits: "Red,Blue,Green"
  // gives 12 and, for "BLUE,GREEN", NoColor.
  const TColor wantFg = ModelLookup(ModelNormalize(spec.substr(0, comma)));
  const TColor wantBg = comma == std::string_view::npos
                            ? NoColor
                            : ModelLookup(ModelNormalize(spec.substr(comma + 1)));
  FUZZ_CHECK(fg == wantFg && bg == wantBg, Describe(spec, fg, bg, wantFg, wantBg));
  // Keeps the range checked even if the model's table gains a wrong number.
  FUZZ_CHECK(fg <= 15 || fg == NoColor, Describe(spec, fg, bg, wantFg, wantBg));
  FUZZ_CHECK(bg <= 15 || bg == NoColor, Describe(spec, fg, bg, wantFg, wantBg));
  return 0;
}
