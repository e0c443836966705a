#pragma once
// The colour half of a terminal backend: the console's text and colours go to a terminal
// writer, where colour changes become ANSI SGR sequences in the text itself, written lazily
// and only where the colours wanted differ from those in force: the bytes written depend only
// on the colours of the text. The console's colours reach the terminal as the colour pair they
// are; no attribute word is made for it.

#include <cstdint>
#include <string_view>

#include "console/console_backend.h"
#include "terminal/writer.h"

namespace Orx::Console {

class TAnsiConsole : public TConsoleBackend {
public:
  /// Writes to the terminal on device, which must outlive the backend.
  explicit TAnsiConsole(Terminal::TTerminalDevice& device) : Writer(device) {}

  /// The text goes to the terminal's own writer, not to the stream.
  void BindOutput(TOutStream&) override {}
  /// Record the colours wanted; nothing is written until text follows or the console flushes.
  void SetColors(THandle handle, TConsoleColors colors) override;
  void SetTextAttribute(THandle handle, std::uint16_t attr) override;
  void WriteSegment(std::string_view text, TColor fgColor, TColor bgColor) override;
  void Write(std::string_view text) override { Writer.Text(text); }
  void Flush() override { Writer.Flush(); }
  void EndText() override { Writer.EndText(); }
  bool InterpretsControlSequences() override { return true; }
  /// Terminals have no output code page: it reads as one fixed value and setting it succeeds.
  std::uint32_t GetOutputCodePage() override { return 65001; }
  bool SetOutputCodePage(std::uint32_t) override { return true; }

private:
  Terminal::TTerminalWriter Writer;
};

} // namespace Orx::Console
