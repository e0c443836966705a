#pragma once
// The colour half of a terminal backend: attribute changes become ANSI SGR sequences in the
// output stream itself, so they keep their order with the text without any flush. Sequences
// are emitted lazily, right before the next text or at a flush, and only when the colours
// wanted differ from those in force: the bytes written depend only on the colours of the text.

#include <array>
#include <cstdint>
#include <string>

#include "console/ansi_sgr.h"
#include "console/console_backend.h"
#include "support/out_stream.h"

namespace Orx::Console {

class TAnsiConsole : public TConsoleBackend, public TOutputHook {
public:
  /// Installs itself as out's hook; out must outlive the object.
  explicit TAnsiConsole(TOutStream& out);
  ~TAnsiConsole() override;

  /// Records the colours wanted; nothing is written until text follows or the stream flushes.
  bool SetTextAttribute(THandle handle, std::uint16_t attr, TSidesSet sides) override;
  /// Terminals have no output code page: it reads as one fixed value and setting it succeeds.
  std::uint32_t GetOutputCodePage() override { return 65001; }
  bool SetOutputCodePage(std::uint32_t) override { return true; }

  void BeforeOutput(TOutStream& out) override;

  TTerminalColors ColorsInForce() const { return InForce; }

private:
  /// SgrTransition(from, to), remembered: a highlighted text goes back and forth between a
  /// handful of colour pairs, millions of times in a big log.
  const std::string& Transition(TTerminalColors from, TTerminalColors to);

  struct TCachedTransition {
    std::uint32_t Key = ~std::uint32_t{0}; // no transition has this key
    std::string Sequence;
  };

  TOutStream& Out;
  TTerminalColors InForce;
  TTerminalColors Wanted;
  std::array<TCachedTransition, 64> Transitions;
};

} // namespace Orx::Console
