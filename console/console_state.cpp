#include "console/console_state.h"

#include "support/std_out.h"
#include "support/strings.h"

namespace Orx::Console {
namespace {

TConsoleBackend* Backend = nullptr;
/// Where text that is not for a console goes: before start-up, the platform's standard output.
TOutStream* Out = &PlatformStdOut();
TConsoleState State;
/// The sides the colour calls have set since the last reset; the others are NoColor. The state's
/// CurrentTextAttr is made from them when it is read, as a terminal needs no word. A segment's
/// colours are kept as they came, their bits above the low four with them.
TConsoleColors Colors;

void HandColorsOver() { Backend->SetColors(State.StdOutHandle, Colors); }

} // namespace

void StartConsole(TConsoleBackend& backend, TOutStream& out) {
  Backend = &backend;
  Out = &out;
  backend.BindOutput(out);
  InitConsole();
  SaveOutputCodePage();
}

void GuardStartupColors() {
  if (State.IsConsoleOutput)
    Backend->GuardStartupColors(State.StdOutHandle);
}

void InitConsole() {
  State.IsConsoleOutput = false;
  Colors = {};
  if (Backend == nullptr)
    return;
  State.StdInHandle = Backend->GetStdHandle(TStdStream::Input);
  State.StdOutHandle = Backend->GetStdHandle(TStdStream::Output);
  if (State.StdOutHandle == InvalidHandle)
    return;
  std::uint16_t attr = 0;
  if (Backend->GetScreenBufferAttributes(State.StdOutHandle, attr)) {
    State.IsConsoleOutput = true;
    State.DefaultTextAttr = attr;
    State.CurrentTextAttr = attr;
  }
}

void SaveOutputCodePage() {
  if (Backend != nullptr)
    State.SavedOutputCodePage = Backend->GetOutputCodePage();
}

std::uint16_t AttributeWordOf(TConsoleColors colors) {
  const std::uint16_t startup = State.DefaultTextAttr;
  if (colors.FgColor == NoColor && colors.BgColor == NoColor)
    return startup;
  const unsigned fg = colors.FgColor == NoColor ? startup & 0x0F : colors.FgColor & 0x0F;
  const unsigned bg = colors.BgColor == NoColor ? startup & 0xF0 : (colors.BgColor & 0x0F) << 4;
  return static_cast<std::uint16_t>(fg | bg);
}

void SetTextAttributes(std::uint16_t attr) {
  if (State.IsConsoleOutput)
    Backend->SetTextAttribute(State.StdOutHandle, attr);
}

void SetFgColor(TColor color) {
  if (!State.IsConsoleOutput)
    return;
  Colors.FgColor = color & 0x0F;
  HandColorsOver();
}

void SetBgColor(TColor color) {
  if (!State.IsConsoleOutput)
    return;
  Colors.BgColor = color & 0x0F;
  HandColorsOver();
}

void ResetColors() {
  if (!State.IsConsoleOutput)
    return;
  Colors = {};
  HandColorsOver();
}

void WriteInSegmentColors(std::string_view text, TColor fgColor, TColor bgColor) {
  if (State.IsConsoleOutput) {
    Colors = {fgColor, bgColor}; // only the low four bits of a colour count: AttributeWordOf
    Backend->WriteSegment(text, fgColor, bgColor);
    return;
  }
  Write(text);
}

bool InterpretsControlSequences() {
  return State.IsConsoleOutput && Backend->InterpretsControlSequences();
}

bool IsStdInRedirected() {
  return State.IsConsoleOutput && !Backend->IsCharacterDevice(State.StdInHandle);
}

bool RestoreOutputCodePage() {
  if (Backend == nullptr)
    return false;
  if (Backend->GetOutputCodePage() == State.SavedOutputCodePage)
    return true;
  if (!Backend->SetOutputCodePage(State.SavedOutputCodePage))
    return false;
  // Read back, so that the answer rests on what the console holds and not on what the call
  // reported.
  return Backend->GetOutputCodePage() == State.SavedOutputCodePage;
}

void Write(std::string_view text) {
  if (text.empty())
    return;
  if (State.IsConsoleOutput)
    Backend->Write(text);
  else
    Out->Write(text);
}

void WriteLineEnd() { Write(Strings::LineBreak); }

void WriteLine(std::string_view text) {
  Write(text);
  WriteLineEnd();
  Flush();
}

void Flush() {
  if (State.IsConsoleOutput)
    Backend->Flush();
  Out->Flush();
}

void EndText() {
  if (State.IsConsoleOutput)
    Backend->EndText();
  Flush();
}

const TConsoleState& ConsoleState() {
  State.CurrentTextAttr = AttributeWordOf(Colors);
  return State;
}

void ResetConsoleModule() {
  Backend = nullptr;
  Out = &PlatformStdOut();
  State = TConsoleState{};
  Colors = {};
}

} // namespace Orx::Console
