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

/// Appends the decimal digits of code (30 to 107) at out[length].
std::size_t AppendCode(int code, char* out, std::size_t length) {
  if (code >= 100)
    out[length++] = static_cast<char>('0' + code / 100);
  out[length++] = static_cast<char>('0' + code / 10 % 10);
  out[length++] = static_cast<char>('0' + code % 10);
  return length;
}

} // namespace

int SgrColorIndex(int consoleColor) {
  const int blue = consoleColor & 1, green = (consoleColor >> 1) & 1, red = (consoleColor >> 2) & 1;
  return red * 1 + green * 2 + blue * 4;
}

std::size_t FormatSgrTransition(TTerminalColors from, TTerminalColors to,
                                char (&out)[MaxSgrLength]) noexcept {
  if (from == to)
    return 0;
  std::size_t length = 0;
  out[length++] = '\x1b';
  out[length++] = '[';
  if (to == TTerminalColors{}) {
    out[length++] = '0';
  } else {
    if (from.Fg != to.Fg)
      length = AppendCode(SgrCode(to.Fg, 30, 90, 39), out, length);
    if (from.Bg != to.Bg) {
      if (from.Fg != to.Fg)
        out[length++] = ';';
      length = AppendCode(SgrCode(to.Bg, 40, 100, 49), out, length);
    }
  }
  out[length++] = 'm';
  return length;
}

std::string SgrTransition(TTerminalColors from, TTerminalColors to) {
  char sequence[MaxSgrLength];
  return std::string(sequence, FormatSgrTransition(from, to, sequence));
}

} // namespace Orx::Console
