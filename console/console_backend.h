#pragma once
// The console operations the colour logic needs, one small interface with a backend per
// platform. Abstract so that tests can run the logic against a fake console that records calls.

#include <cstdint>
#include <string_view>

namespace Orx {
class TOutStream;
}

namespace Orx::Console {

/// A platform handle: a file descriptor on POSIX, a HANDLE on Windows.
using THandle = std::intptr_t;
inline constexpr THandle InvalidHandle = -1;

enum class TStdStream { Input, Output, Error };

/// Which sides of an attribute word were set since the last reset. A terminal shows its own
/// default colour on a side that was not; the Windows console ignores this.
struct TSidesSet {
  bool Fg = false;
  bool Bg = false;
};

class TConsoleBackend {
public:
  virtual ~TConsoleBackend() = default;

  /// The stream of the program's standard output, where a console that does not write to a
  /// terminal of its own puts its text.
  virtual void BindOutput(TOutStream& out) = 0;
  virtual THandle GetStdHandle(TStdStream stream) = 0;
  /// True when handle is a console screen buffer; attr receives its current attribute word.
  virtual bool GetScreenBufferAttributes(THandle handle, std::uint16_t& attr) = 0;
  /// Sets the colours of the text that follows: at once, or with the next text or flush.
  virtual bool SetTextAttribute(THandle handle, std::uint16_t attr, TSidesSet sides) = 0;
  /// True when only the colours set last before text follows count (a terminal, where a change
  /// goes out lazily with the text): several changes in a row may then be handed over as one.
  /// False where every change is made at once and counts (the Windows console).
  virtual bool KeepsOnlyTheLastColors() { return false; }
  /// Writes text to the console in the colours set last. Only while standard output is a
  /// console.
  virtual void Write(std::string_view text) = 0;
  /// SetTextAttribute, then Write: in one call where only the last colours count.
  virtual void WriteInColors(THandle handle, std::uint16_t attr, TSidesSet sides,
                             std::string_view text) {
    SetTextAttribute(handle, attr, sides);
    Write(text);
  }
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
  /// other colours than startupAttr, as the console keeps its colours when a process dies.
  virtual void GuardStartupColors(THandle handle, std::uint16_t startupAttr) = 0;
};

/// The backend of the platform the program is built for; lives as long as the process.
TConsoleBackend& PlatformConsoleBackend();

} // namespace Orx::Console
