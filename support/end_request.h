#pragma once
// An end of the program that a signal asks for while the program waits for its input. Ended at
// once, the program would lose the end of the input it keeps back for a match still to come; so
// the signal's handler leaves the end to the reader of the input: it records the signal here and
// wakes the reader, which reports the end of the input. The program then ends its text as at any
// end of input, and ends by the signal once that is out.

namespace Orx {

/// For a signal handler, async-signal-safe: when the program waits for input and no end was
/// requested before, takes signal as the end requested, wakes the reader and returns true. Else
/// returns false, and the handler ends the program itself.
bool RequestEndWhileWaiting(int signal);

/// The signal of the end requested, or 0. From then on the program writes only what the input
/// has brought, and its writes must not hang it.
int RequestedEndSignal();

/// True once the reader of the input has reported its end for an end requested: the input was
/// cut there, and its last line did not end.
bool InputCutShort();

/// When an end was requested, ends the process by its signal with the signal's default action,
/// as the signal would have ended it when it came; else returns.
void EndAsRequested();

} // namespace Orx
