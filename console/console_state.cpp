/*
 * Keeps one process-wide record of the console and routes text and colour changes to the bound
 * backend, or text alone to a plain stream when standard output is no console. StartConsole binds
 * both, probes for a console and saves the code page; until then colour calls do nothing. The
 * attribute word holds the foreground in bits 0 to 3 and the background in bits 4 to 7, and
 * SidesSet tells which of them were chosen since the last reset.
 */
#include "console/console_state.h"

#include "support/std_out.h"
#include "support/strings.h"

namespace Orx::Console {
namespace {

TConsoleBackend* Backend = nullptr;
TOutStream* Out = nullptr;
TConsoleState State;
// Sides set since the last reset; a terminal keeps its own default colour on the others.
TSidesSet SidesSet;
// Whether the console is a backend that KeepsOnlyTheLastColors, asked once at start-up.
bool BackendKeepsLastColors = false;

void HandToConsole(std::uint16_t attr, TSidesSet sides) {
  if (Backend != nullptr)
    Backend->SetTextAttribute(State.StdOutHandle, attr, sides); // the result is ignored
}

TOutStream& Output() { return Out != nullptr ? *Out : PlatformStdOut(); }

/// The attribute word and sides that ResetColors, then SetFgColor and SetBgColor with the
/// colours that are not NoColor leave, taken on at once: the start-up word, then each side set,
/// the flags above the colours dropped as SetFgColor and SetBgColor drop them.
std::uint16_t TakeSegmentColors(TColor fgColor, TColor bgColor) {
  // From a start-up word of 0x07, foreground 0x0C gives 0x0C, and background 0x01 then gives 0x1C
  // with both sides marked.
  std::uint16_t attr = State.DefaultTextAttr;
  SidesSet = {};
  if (fgColor != NoColor) {
    attr = static_cast<std::uint16_t>((fgColor & 0x0F) | (attr & 0xF0));
    SidesSet.Fg = true;
  }
  if (bgColor != NoColor) {
    attr = static_cast<std::uint16_t>(((bgColor << 4) & 0xF0) | (attr & 0x0F));
    SidesSet.Bg = true;
  }
  State.CurrentTextAttr = attr;
  return attr;
}

} // namespace

void StartConsole(TConsoleBackend& backend, TOutStream& out) {
  Backend = &backend;
  Out = &out;
  backend.BindOutput(out);
  InitConsole();
  SaveOutputCodePage();
}

void GuardStartupColors() {
  if (State.IsConsoleOutput && Backend != nullptr)
    Backend->GuardStartupColors(State.StdOutHandle, State.DefaultTextAttr);
}

void InitConsole() {
  // Cleared first, so that each early return below leaves output counted as no console.
  State.IsConsoleOutput = false;
  SidesSet = {};
  BackendKeepsLastColors = false;
  if (Backend == nullptr)
    return;
  BackendKeepsLastColors = Backend->KeepsOnlyTheLastColors();
  State.StdInHandle = Backend->GetStdHandle(TStdStream::Input);
  State.StdOutHandle = Backend->GetStdHandle(TStdStream::Output);
  Backend->GetStdHandle(TStdStream::Error);
  if (State.StdOutHandle == InvalidHandle)
    return;
  std::uint16_t attr = 0;
  // Reading the attributes is the test for a console: when it fails, as for output sent to a file,
  // colour calls stay without effect.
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

void SetTextAttributes(std::uint16_t attr) {
  if (!State.IsConsoleOutput)
    return;
  // The word gives both colours, so both sides count as set. A later SetFgColor still takes its
  // background from CurrentTextAttr, not from attr.
  SidesSet = {true, true};
  HandToConsole(attr, SidesSet);
}

void SetFgColor(TColor color) {
  if (!State.IsConsoleOutput)
    return;
  State.CurrentTextAttr =
      static_cast<std::uint16_t>((color & 0x0F) | (State.CurrentTextAttr & 0xF0));
  SidesSet.Fg = true;
  HandToConsole(State.CurrentTextAttr, SidesSet);
}

void SetBgColor(TColor color) {
  if (!State.IsConsoleOutput)
    return;
  // Bits above the low four fall away: colour 0x14 over a current 0x07 gives 0x47.
  State.CurrentTextAttr =
      static_cast<std::uint16_t>(((color << 4) & 0xF0) | (State.CurrentTextAttr & 0x0F));
  SidesSet.Bg = true;
  HandToConsole(State.CurrentTextAttr, SidesSet);
}

void ResetColors() {
  if (!State.IsConsoleOutput)
    return;
  SidesSet = {};
  HandToConsole(State.DefaultTextAttr, SidesSet);
  State.CurrentTextAttr = State.DefaultTextAttr;
}

void SetSegmentColors(TColor fgColor, TColor bgColor) {
  if (!State.IsConsoleOutput)
    return;
  if (!BackendKeepsLastColors) {
    // The reset comes first so that a side given as NoColor falls back to its start-up colour
    // instead of keeping the previous segment's.
    ResetColors();
    if (fgColor != NoColor)
      SetFgColor(fgColor);
    if (bgColor != NoColor)
      SetBgColor(bgColor);
    return;
  }
  HandToConsole(TakeSegmentColors(fgColor, bgColor), SidesSet);
}

void WriteInSegmentColors(std::string_view text, TColor fgColor, TColor bgColor) {
  // Empty text goes this way too, so its colours are still set although Write drops it.
  if (!State.IsConsoleOutput || !BackendKeepsLastColors || text.empty()) {
    SetSegmentColors(fgColor, bgColor);
    Write(text);
    return;
  }
  // Taken into a local first: the call also rewrites SidesSet, which must be up to date before it
  // is passed on.
  const std::uint16_t attr = TakeSegmentColors(fgColor, bgColor);
  // Backend is not null here: InitConsole sets IsConsoleOutput only with a backend bound, and
  // ResetConsoleModule clears both.
  Backend->WriteInColors(State.StdOutHandle, attr, SidesSet, text);
}

bool InterpretsControlSequences() {
  return State.IsConsoleOutput && Backend != nullptr && Backend->InterpretsControlSequences();
}

bool IsStdInRedirected() {
  return State.IsConsoleOutput && Backend != nullptr &&
         !Backend->IsCharacterDevice(State.StdInHandle);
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
  if (State.IsConsoleOutput && Backend != nullptr)
    Backend->Write(text);
  else
    Output().Write(text);
}

void WriteLineEnd() { Write(Strings::LineBreak); }

void WriteLine(std::string_view text) {
  Write(text);
  WriteLineEnd();
  Flush();
}

void Flush() {
  if (State.IsConsoleOutput && Backend != nullptr)
    Backend->Flush();
  Output().Flush();
}

void EndText() {
  if (State.IsConsoleOutput && Backend != nullptr)
    Backend->EndText();
  Flush();
}

const TConsoleState& ConsoleState() { return State; }

void ResetConsoleModule() {
  Backend = nullptr;
  Out = nullptr;
  State = TConsoleState{};
  SidesSet = {};
  BackendKeepsLastColors = false;
}

} // namespace Orx::Console
