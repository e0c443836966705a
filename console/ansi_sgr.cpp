#include "console/ansi_sgr.h"

namespace Orx::Console {
namespace {

constexpr int Intensity = 8;

int SgrCode(std::int8_t color, int normalBase, int brightBase, int defaultCode) {
  if (color == TTerminalColors::TerminalDefault)
    return defaultCode;
  const int base = (color & Intensity) != 0 ? brightBase : normalBase;
  return base + SgrColorIndex(color);
}

} // namespace

int SgrColorIndex(int consoleColor) {
  const int blue = consoleColor & 1, green = (consoleColor >> 1) & 1, red = (consoleColor >> 2) & 1;
  return red * 1 + green * 2 + blue * 4;
}

std::string SgrTransition(TTerminalColors from, TTerminalColors to) {
  if (from == to)
    return {};
  if (to == TTerminalColors{})
    return "\x1b[0m";
  std::string codes;
  if (from.Fg != to.Fg)
    codes = std::to_string(SgrCode(to.Fg, 30, 90, 39));
  if (from.Bg != to.Bg) {
    if (!codes.empty())
      codes += ';';
    codes += std::to_string(SgrCode(to.Bg, 40, 100, 49));
  }
  return "\x1b[" + codes + "m";
}

} // namespace Orx::Console
