#pragma once
// The colour half of a terminal backend: attribute changes become ANSI SGR sequences in the
// output stream itself, so they keep their order with the text without any flush. Sequences
// are emitted lazily, right before the next text or at a flush, and only when the colours
// wanted differ from those in force: the bytes written depend only on the colours of the text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/ansi_sgr.h"
#include "console/console_backend.h"
#include "support/out_stream.h"

namespace Orx::Console {

class TAnsiConsole : public TConsoleBackend, public TOutputHook, private TByteSink {
public:
  /// Installs itself as out's hook and in front of out's sink; out must outlive the object.
  explicit TAnsiConsole(TOutStream& out);
  ~TAnsiConsole() override;

  /// Records the colours wanted; nothing is written until text follows or the stream flushes.
  bool SetTextAttribute(THandle handle, std::uint16_t attr, TSidesSet sides) override;
  /// Terminals have no output code page: it reads as one fixed value and setting it succeeds.
  std::uint32_t GetOutputCodePage() override { return 65001; }
  bool SetOutputCodePage(std::uint32_t) override { return true; }

  void BeforeOutput(TOutStream& out) override;

  TTerminalColors ColorsInForce() const { return InForce; }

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

  /// SgrTransition(from, to), remembered: a highlighted text goes back and forth between a
  /// handful of colour pairs, millions of times in a big log.
  const std::string& Transition(TTerminalColors from, TTerminalColors to);

  struct TCachedTransition {
    std::uint32_t Key = ~std::uint32_t{0}; // no transition has this key
    std::string Sequence;
  };

  TOutStream& Out;
  TByteSink& Terminal;
  TTerminalColors InForce;
  TTerminalColors Wanted;
  bool Colored = false;
  std::array<TCachedTransition, 64> Transitions;
};

} // namespace Orx::Console
