// Windows only. The system runs the control handler in a thread of its own, maybe while the main
// thread changes colours. One lock covers every attribute change and the handler's reset, and
// after the reset no change is made any more, so none can land after it. The lock is not kept
// by the handler: should the process live on, its text goes on in the start-up colours.
// An SRWLOCK has no destructor, so it works as long as the process does, even while it ends.

#include "console/interrupt_guard_win32.h"

namespace Orx::Console {
namespace {

SRWLOCK AttributeLock = SRWLOCK_INIT;
// Under AttributeLock.
HANDLE GuardedConsole = INVALID_HANDLE_VALUE;
WORD StartupAttr = 0;
bool StartupColorsBack = false;
// The main thread's own.
bool Installed = false;

class TAttributeLock {
public:
  TAttributeLock() { ::AcquireSRWLockExclusive(&AttributeLock); }
  ~TAttributeLock() { ::ReleaseSRWLockExclusive(&AttributeLock); }
  TAttributeLock(const TAttributeLock&) = delete;
  TAttributeLock& operator=(const TAttributeLock&) = delete;
};

bool EndsTheProcess(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT;
}

BOOL WINAPI OnControlEvent(DWORD event) {
  if (EndsTheProcess(event)) {
    const TAttributeLock lock;
    ::SetConsoleTextAttribute(GuardedConsole, StartupAttr);
    StartupColorsBack = true;
  }
  return FALSE; // the default handling ends the process, with the exit code it always had
}

} // namespace

void InstallInterruptGuard(HANDLE console, WORD startupAttr) {
  {
    const TAttributeLock lock;
    GuardedConsole = console;
    StartupAttr = startupAttr;
  }
  if (!Installed)
    Installed = ::SetConsoleCtrlHandler(OnControlEvent, TRUE) != 0;
}

bool SetGuardedTextAttribute(HANDLE console, WORD attr) {
  const TAttributeLock lock;
  return !StartupColorsBack && ::SetConsoleTextAttribute(console, attr) != 0;
}

} // namespace Orx::Console
