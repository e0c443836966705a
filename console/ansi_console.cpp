#include "console/ansi_console.h"

namespace Orx::Console {

TAnsiConsole::~TAnsiConsole() { Unbind(); }

void TAnsiConsole::BindOutput(TOutStream& out) {
  Unbind();
  Out = &out;
  Terminal = &out.ReplaceSink(*this);
}

void TAnsiConsole::Unbind() {
  if (Out != nullptr)
    Out->ReplaceSink(*Terminal);
  Out = nullptr;
  Terminal = nullptr;
}

bool TAnsiConsole::SetTextAttribute(THandle, std::uint16_t attr, TSidesSet sides) {
  Wanted.Fg = sides.Fg ? static_cast<std::int8_t>(attr & 0x0F) : TTerminalColors::TerminalDefault;
  Wanted.Bg =
      sides.Bg ? static_cast<std::int8_t>((attr >> 4) & 0x0F) : TTerminalColors::TerminalDefault;
  return true;
}

void TAnsiConsole::SetTextColors(std::string_view sequences) {
  if (sequences != TextColors)
    TextColors = sequences;
}

bool TAnsiConsole::GivesWayToDefault() const {
  constexpr std::int8_t Default = TTerminalColors::TerminalDefault;
  return (Wanted.Fg == Default && InForce.Fg != Default) ||
         (Wanted.Bg == Default && InForce.Bg != Default);
}

void TAnsiConsole::WritePendingColors() {
  if (Wanted == InForce || Out == nullptr)
    return;
  Colored = true;
  char sequence[MaxSgrLength];
  // The stream may hand on what it holds before taking the sequence: that ends in the old
  // colours, so they count as in force until the sequence is in.
  if (TextColors.empty() || !GivesWayToDefault()) {
    Out->WriteWhole({sequence, FormatSgrTransition(InForce, Wanted, sequence)});
  } else {
    // A side's default is the text's own colour here, and only a reset ends ours without
    // naming a colour: the reset, the text's colours, then ours that stay.
    std::string change(sequence, FormatSgrTransition(InForce, TTerminalColors{}, sequence));
    change += TextColors;
    change.append(sequence, FormatSgrTransition(TTerminalColors{}, Wanted, sequence));
    Out->WriteWhole(change);
  }
  InForce = Wanted;
}

void TAnsiConsole::WriteAll(std::string_view bytes) {
  DeliverToTerminal(*Terminal, bytes, InForce, Colored);
}

void TAnsiConsole::DeliverToTerminal(Orx::TByteSink& terminal, std::string_view bytes,
                                     TTerminalColors, bool) {
  terminal.WriteAll(bytes);
}

} // namespace Orx::Console
