#pragma once
// A console of attribute words, as the Windows console is: its colours are one word of
// attributes, set beside the text, at once, so every colour call is handed over as the word it
// leaves (console_state.h, AttributeWordOf).

#include <cstdint>
#include <string_view>

#include "console/console_backend.h"

namespace Orx::Console {

class TAttributeConsole : public TConsoleBackend {
public:
  /// Hands the console AttributeWordOf(colors) with SetTextAttribute.
  void SetColors(THandle handle, TConsoleColors colors) final;
  /// The calls of a segment one by one, each word handed over at once: the reset, the
  /// foreground where it is given, the background where it is given, then the text.
  void WriteSegment(std::string_view text, TColor fgColor, TColor bgColor) final;
};

} // namespace Orx::Console
