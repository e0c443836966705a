#include "console/color_markup.h"

#include "console/color_spec.h"
#include "console/console_state.h"

namespace Orx::Console {
namespace {

// Both tags are matched in lower case only; any other spelling is plain text.
constexpr std::string_view OpenTag = "<color=";
constexpr std::string_view CloseTag = "</color>";

// No flush between pieces: every backend keeps colour changes in order with the text itself
// (the Windows one flushes before it switches, the terminal one travels in the stream).
void WritePiece(std::string_view piece) { Write(piece); }

void ApplyTagColors(std::string_view spec) {
  TColor fgColor = NoColor, bgColor = NoColor;
  ParseColorSpec(spec, fgColor, bgColor);
  if (fgColor != NoColor)
    SetFgColor(fgColor);
  if (bgColor != NoColor)
    SetBgColor(bgColor);
}

// Writes text up to its end, rendering each tagged stretch. Every step drops at least the
// seven bytes of an opening tag, so the loop ends.
void WriteMarkup(std::string_view text) {
  for (;;) {
    const std::size_t open = text.find(OpenTag);
    if (open == std::string_view::npos) {
      WritePiece(text);
      return;
    }
    WritePiece(text.substr(0, open));
    text.remove_prefix(open + OpenTag.size());
    const std::size_t specEnd = text.find('>');
    if (specEnd == std::string_view::npos) {
      // The opening tag is lost; what followed it is written as it stands.
      WritePiece(text);
      return;
    }
    const std::string_view spec = text.substr(0, specEnd);
    const std::size_t close = text.find(CloseTag, specEnd + 1);
    if (close == std::string_view::npos) {
      // Without a closing tag the colours are dropped and the rest is read as markup again.
      text.remove_prefix(specEnd + 1);
      continue;
    }
    ApplyTagColors(spec);
    WritePiece(text.substr(specEnd + 1, close - specEnd - 1));
    // Back to the start-up colours, not to those in force before the tag: there is no stack.
    ResetColors();
    text.remove_prefix(close + CloseTag.size());
  }
}

// Leaves the bytes in the stream, so that a line and its line end go out in one write.
void WriteColoredTextUnflushed(std::string_view text) {
  // A text without tags leaves the colours alone: not even a reset.
  if (text.find(OpenTag) == std::string_view::npos) {
    WritePiece(text);
    return;
  }
  WriteMarkup(text);
  ResetColors();
}

} // namespace

// Both reach the console before they return, so that a failed write is reported by the call
// that made it.
void WriteColoredText(std::string_view text) {
  WriteColoredTextUnflushed(text);
  Flush();
}

void WriteColoredTextLine(std::string_view text) {
  WriteColoredTextUnflushed(text);
  WriteLineEnd();
  Flush();
}

} // namespace Orx::Console
