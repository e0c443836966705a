#pragma once
// Process-wide console state, colour switching and the console's output. The state is filled
// once at start-up (StartConsole); every colour operation is a no-op when standard output is not
// a console.

#include <cstdint>
#include <string_view>

#include "console/color_spec.h"
#include "console/console_backend.h"

namespace Orx::Console {

struct TConsoleState {
  THandle StdInHandle = InvalidHandle;
  THandle StdOutHandle = InvalidHandle;
  bool IsConsoleOutput = false;
  std::uint16_t DefaultTextAttr = 0;
  /// The word of the colours that SetFgColor, SetBgColor and ResetColors, also those of a
  /// segment, have set: AttributeWordOf them.
  std::uint16_t CurrentTextAttr = 0;
  std::uint32_t SavedOutputCodePage = 0;
};

/// The start-up sequence: binds backend to out, then InitConsole and SaveOutputCodePage. Both
/// must outlive every later call. Text that is not for a console goes to out; on a console the
/// backend takes text and colours (the Windows console's backend writes the text to out, a
/// terminal's backend through its own terminal writer).
void StartConsole(TConsoleBackend& backend, TOutStream& out);

/// When standard output is a console: an interrupt, a suspend or the closing of the console
/// does not leave it in the colours of a highlight from now on.
void GuardStartupColors();

/// Start-up step 1: finds out whether standard output is a console and its attributes.
void InitConsole();
/// Start-up step 2: remembers the console's output code page.
void SaveOutputCodePage();

/// Hands attr to the console as is; CurrentTextAttr does not change.
void SetTextAttributes(std::uint16_t attr);
/// Sets the foreground to the low four bits of color, keeping the background. Never NoColor.
void SetFgColor(TColor color);
/// Sets the background to the low four bits of color, keeping the foreground. Never NoColor.
void SetBgColor(TColor color);
/// Returns the console to the colours it had at start-up.
void ResetColors();
/// ResetColors, then SetFgColor with fgColor and SetBgColor with bgColor where they are not
/// NoColor, then Write: a segment of highlighted text, handed to the console in one call.
void WriteInSegmentColors(std::string_view text, TColor fgColor, TColor bgColor);
/// The attribute word that the colour calls leave where they have set the sides of colors since
/// the last reset (NoColor: not set): DefaultTextAttr where neither side is set; otherwise each
/// side's colour, or DefaultTextAttr's where it is not set, and none of the bits above them.
std::uint16_t AttributeWordOf(TConsoleColors colors);
/// True when standard output is a console that acts on the control sequences in the text (a
/// terminal): they are not text there.
bool InterpretsControlSequences();
/// True when standard output is a console and standard input is a pipe or file.
bool IsStdInRedirected();
/// Puts the saved output code page back; true when the console ends up with it.
bool RestoreOutputCodePage();

/// Writes text to the console, in the colours set last: a colour change still pending goes out
/// in front of it. Not on a console, to the stream bound at start-up; before start-up, to the
/// platform's standard output.
void Write(std::string_view text);
/// Write of CR LF, the line end of every text this program writes.
void WriteLineEnd();
/// Hands everything written so far to the console, the colours set last included.
void Flush();
/// The text is over: on a terminal, a control sequence the text left open is closed and the
/// terminal returns to its default colours when any colour is in force; then everything is
/// handed over. Nothing more is written when nothing is open or coloured.
void EndText();
/// Writes text as it stands, with no colour markup, then a line end, and flushes.
void WriteLine(std::string_view text);

/// The module state, for the framework and for tests.
const TConsoleState& ConsoleState();

/// Forgets the backend and the state, as before start-up. For tests.
void ResetConsoleModule();

} // namespace Orx::Console
