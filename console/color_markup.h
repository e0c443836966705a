#pragma once
// The colour-markup writer: "<color=Fg[,Bg]>...</color>" stretches become console colours.

#include <string_view>

namespace Orx::Console {

/// Writes text to standard output, rendering its colour tags, and flushes; adds no line end.
void WriteColoredText(std::string_view text);

/// WriteColoredText, then a line end, flushed.
void WriteColoredTextLine(std::string_view text);

} // namespace Orx::Console
