#pragma once
// Windows only: a Ctrl-C, a Ctrl-Break or the closing of the console never leaves the console in
// the colours of a highlight, as the console keeps the attributes of a process that dies.

#include "support/windows_api.h"

namespace Orx::Console {

/// Installs the console control handler for console: on Ctrl-C, Ctrl-Break and close it puts
/// startupAttr back, then leaves the event to the default handling, which ends the process.
void InstallInterruptGuard(HANDLE console, WORD startupAttr);

/// SetConsoleTextAttribute, unless a control event has put the start-up colours back: then the
/// attributes stay as they are, and the result is false.
bool SetGuardedTextAttribute(HANDLE console, WORD attr);

} // namespace Orx::Console
