#include "terminal/sgr.h"

namespace Orx::Terminal {
namespace {

constexpr int Intensity = 8;

/// The digits of one side's SGR code, written three at a time: the third is slack for the
/// codes of two digits.
struct TSgrCode {
  char Digits[3];
  std::uint8_t Length;
};

/// The codes of a side, by console colour, and the terminal's default colour last.
struct TSideCodes {
  TSgrCode Codes[17];
};

constexpr TSideCodes MakeSideCodes(int normalBase, int brightBase, int defaultCode) {
  TSideCodes side{};
  for (int color = 0; color <= 16; ++color) {
    const int code = color == 16                  ? defaultCode
                     : (color & Intensity) != 0 ? brightBase + SgrColorIndex(color)
                                                : normalBase + SgrColorIndex(color);
    TSgrCode& out = side.Codes[color];
    out.Length = 0;
    if (code >= 100)
      out.Digits[out.Length++] = static_cast<char>('0' + code / 100);
    out.Digits[out.Length++] = static_cast<char>('0' + code / 10 % 10);
    out.Digits[out.Length++] = static_cast<char>('0' + code % 10);
  }
  return side;
}

constexpr TSideCodes FgCodes = MakeSideCodes(30, 90, 39);
constexpr TSideCodes BgCodes = MakeSideCodes(40, 100, 49);

/// Appends the code of color (a console colour or TerminalDefault) at out[length].
std::size_t AppendCode(const TSideCodes& side, std::int8_t color, char* out,
                       std::size_t length) {
  const TSgrCode& code = side.Codes[color == TTerminalColors::TerminalDefault ? 16 : color & 0x0F];
  out[length] = code.Digits[0];
  out[length + 1] = code.Digits[1];
  out[length + 2] = code.Digits[2];
  return length + code.Length;
}

} // namespace

std::size_t FormatSgrTransitionAt(TTerminalColors from, TTerminalColors to, char* out) noexcept {
  if (from == to)
    return 0;
  std::size_t length = 0;
  out[length++] = '\x1b';
  out[length++] = '[';
  if (to == TTerminalColors{}) {
    out[length++] = '0';
  } else {
    if (from.Fg != to.Fg)
      length = AppendCode(FgCodes, to.Fg, out, length);
    if (from.Bg != to.Bg) {
      if (from.Fg != to.Fg)
        out[length++] = ';';
      length = AppendCode(BgCodes, to.Bg, out, length);
    }
  }
  out[length++] = 'm';
  return length;
}

std::string SgrTransition(TTerminalColors from, TTerminalColors to) {
  char sequence[MaxSgrLength];
  return std::string(sequence, FormatSgrTransitionAt(from, to, sequence));
}

} // namespace Orx::Terminal
