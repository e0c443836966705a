#pragma once
// The colour half of a terminal backend: attribute changes become ANSI SGR sequences in the
// output stream itself, so they keep their order with the text without any flush. A change is
// written lazily, in front of the next text or at a flush, and only when the colours wanted
// differ from those in force: the bytes written depend only on the colours of the text.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/ansi_sgr.h"
#include "console/console_backend.h"
#include "support/out_stream.h"

namespace Orx::Console {

class TAnsiConsole : public TConsoleBackend, private TByteSink {
public:
  TAnsiConsole() = default;
  /// Leaves the stream it was bound to as it found it.
  ~TAnsiConsole() override;
  TAnsiConsole(const TAnsiConsole&) = delete;
  TAnsiConsole& operator=(const TAnsiConsole&) = delete;

  /// Writes its sequences into out and puts itself in front of out's sink, to see every write
  /// that reaches the terminal; out must outlive the binding.
  void BindOutput(TOutStream& out) override;
  /// Records the colours wanted; nothing is written until text follows or the stream flushes.
  bool SetTextAttribute(THandle handle, std::uint16_t attr, TSidesSet sides) override;
  void WritePendingColors() override;
  bool InterpretsControlSequences() override { return true; }
  /// Kept for the next change of colours that gives way to a default: that change is then a
  /// reset, these sequences and the colours wanted.
  void SetTextColors(std::string_view sequences) override;
  /// Terminals have no output code page: it reads as one fixed value and setting it succeeds.
  std::uint32_t GetOutputCodePage() override { return 65001; }
  bool SetOutputCodePage(std::uint32_t) override { return true; }

protected:
  /// Hands bytes to the terminal. Once they have arrived, the terminal shows shownAfter;
  /// colored tells whether any colour sequence has gone into the stream so far. A platform that
  /// writes to the terminal from signal handlers too keeps the two apart here.
  virtual void DeliverToTerminal(Orx::TByteSink& terminal, std::string_view bytes,
                                 TTerminalColors shownAfter, bool colored);

private:
  /// Every write of the stream passes here. The stream never cuts a sequence and the colours in
  /// force change only after their sequence is in the stream, so whatever the stream hands on
  /// ends in the colours in force at that moment.
  void WriteAll(std::string_view bytes) override;
  void Unbind();
  /// True when going from InForce to Wanted puts a side back to the terminal's default.
  bool GivesWayToDefault() const;

  TOutStream* Out = nullptr;
  TByteSink* Terminal = nullptr;
  TTerminalColors InForce;
  TTerminalColors Wanted;
  std::string TextColors;
  bool Colored = false;
};

} // namespace Orx::Console
