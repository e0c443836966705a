// Windows only: the console's control handler (console/console_backend_win32.cpp) puts the
// start-up colours back and leaves the event to the system, which ends the program; no end is
// ever left to the reader of the input.

#include "support/end_request.h"

namespace Orx {

bool RequestEndWhileWaiting(int) { return false; }

int RequestedEndSignal() { return 0; }

bool InputCutShort() { return false; }

void EndAsRequested() {}

} // namespace Orx
