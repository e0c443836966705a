#pragma once
// The console operations the colour logic needs, one small interface with a backend per
// platform: the Windows console, which takes attribute words beside the text (TAttributeConsole),
// and a terminal, which takes the colours themselves in the text (TAnsiConsole). Abstract so
// that tests can run the logic against a fake console that records calls.

#include <cstdint>
#include <string_view>

#include "console/color_spec.h"

namespace Orx {
class TOutStream;
}

namespace Orx::Console {

/// A platform handle: a file descriptor on POSIX, a HANDLE on Windows.
using THandle = std::intptr_t;
inline constexpr THandle InvalidHandle = -1;

enum class TStdStream { Input, Output };

class TConsoleBackend {
public:
  virtual ~TConsoleBackend() = default;

  /// The stream of the program's standard output, where a console that does not write to a
  /// terminal of its own puts its text.
  virtual void BindOutput(TOutStream& out) = 0;
  virtual THandle GetStdHandle(TStdStream stream) = 0;
  /// True when handle is a console screen buffer; attr receives its current attribute word.
  virtual bool GetScreenBufferAttributes(THandle handle, std::uint16_t& attr) = 0;
  /// The colours of the text that follows, as the colour calls leave them: each side a console
  /// colour (0-15), or NoColor where no call has set it since the last reset, so that it shows
  /// the console's start-up colour (on a terminal, the terminal's own default colour). At once,
  /// or with the next text or flush.
  virtual void SetColors(THandle handle, TConsoleColors colors) = 0;
  /// The colours of the attribute word attr, and on a console of attribute words the bits above
  /// them too, for the text that follows.
  virtual void SetTextAttribute(THandle handle, std::uint16_t attr) = 0;
  /// One segment of text on standard output in its colours, fgColor and bgColor each a console
  /// colour or NoColor: what SetColors after a reset and then after each side that is not
  /// NoColor, then Write, leave. Where only the colours set last before text count (a
  /// terminal), in one step.
  virtual void WriteSegment(std::string_view text, TColor fgColor, TColor bgColor) = 0;
  /// Writes text to the console in the colours set last. Only while standard output is a
  /// console.
  virtual void Write(std::string_view text) = 0;
  /// Hands everything written so far to the console, the colours set last included.
  virtual void Flush() = 0;
  /// The text is over: a console that acts on the text's control sequences closes a sequence
  /// the text left open and returns to its default colours; the others have nothing to do.
  virtual void EndText() = 0;
  /// True when the console acts on the control sequences in the text it is given (a
  /// terminal); the Windows console shows their bytes as characters.
  virtual bool InterpretsControlSequences() = 0;
  /// True when handle is a character device (a console or terminal, not a pipe or file).
  virtual bool IsCharacterDevice(THandle handle) = 0;
  virtual std::uint32_t GetOutputCodePage() = 0;
  virtual bool SetOutputCodePage(std::uint32_t codePage) = 0;
  /// From now on an interrupt, a suspend or the closing of the console never leaves handle in
  /// other colours than those it had at start-up, as the console keeps its colours when a
  /// process dies.
  virtual void GuardStartupColors(THandle handle) = 0;
};

/// The backend of the platform the program is built for; lives as long as the process.
TConsoleBackend& PlatformConsoleBackend();

} // namespace Orx::Console
