#pragma once
// Replays what the fake console recorded, as a console would show it: the fake writes every
// attribute change into the output as "{XX}" (tests/fakes/fake_console.h), so a text without '{'
// gives back each byte with the attribute word it was written in. Checking shown colours, not the
// sequence of calls, keeps the targets valid when the writers drop redundant colour changes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"

namespace Orx::Fuzz {

struct TShownText {
  std::string Bytes;                ///< the text, without the marks
  std::vector<std::uint16_t> Attrs; ///< the attribute word of each byte of Bytes
  std::uint16_t FinalAttr = 0;      ///< the attribute word in force at the end
};

/// Splits the fake's output into text and attributes; startAttr is in force before any mark.
inline TShownText ReplayConsole(std::string_view output, std::uint16_t startAttr) {
  TShownText shown;
  std::uint16_t attr = startAttr;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] != '{') {
      shown.Bytes += output[i];
      shown.Attrs.push_back(attr);
      continue;
    }
    const std::size_t close = output.find('}', i);
    FUZZ_CHECK(close != std::string_view::npos && close > i + 1,
               "unterminated mark in \"" + Escaped(output) + "\"");
    attr = static_cast<std::uint16_t>(
        std::stoul(std::string(output.substr(i + 1, close - i - 1)), nullptr, 16));
    i = close;
  }
  shown.FinalAttr = attr;
  return shown;
}

/// The attribute word after SetFgColor and then SetBgColor with the sides that are not NoColor,
/// starting from attr, as the console module computes it; attr itself when neither side is set.
inline std::uint16_t ApplyColors(std::uint16_t attr, std::uint8_t fg, std::uint8_t bg,
                                 std::uint8_t noColor) {
  if (fg != noColor)
    attr = static_cast<std::uint16_t>((fg & 0x0F) | (attr & 0xF0));
  if (bg != noColor)
    attr = static_cast<std::uint16_t>(((bg << 4) & 0xF0) | (attr & 0x0F));
  return attr;
}

} // namespace Orx::Fuzz
