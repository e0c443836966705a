// Windows only: the console API. Colours are attributes of the console screen buffer, set out of
// band beside the text, so the text written so far is flushed before every attribute change.
//
// A Ctrl-C, a Ctrl-Break or the closing of the console never leaves the console in the colours
// of a highlight, as the console keeps the attributes of a process that dies: the console control
// handler puts the start-up attributes back. The system runs it in a thread of its own, maybe
// while the main thread changes colours. One lock covers every attribute change and the
// handler's reset, and after the reset no change is made any more, so none can land after it.
// The lock is not kept by the handler: should the process live on, its text goes on in the
// start-up colours. An SRWLOCK has no destructor, so it works as long as the process does, even
// while it ends.

#include "support/windows_api.h"

#include "console/attribute_console.h"
#include "console/console_state.h"
#include "support/out_stream.h"

namespace Orx::Console {
namespace {

HANDLE ToWin32(THandle handle) { return reinterpret_cast<HANDLE>(handle); }

SRWLOCK AttributeLock = SRWLOCK_INIT;
// Under AttributeLock.
HANDLE GuardedConsole = INVALID_HANDLE_VALUE;
WORD StartupAttr = 0;
bool StartupColorsBack = false;
// The main thread's own.
bool GuardInstalled = false;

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

/// Installs the console control handler for console: on Ctrl-C, Ctrl-Break and close it puts
/// startupAttr back, then leaves the event to the default handling, which ends the process.
void InstallInterruptGuard(HANDLE console, WORD startupAttr) {
  {
    const TAttributeLock lock;
    GuardedConsole = console;
    StartupAttr = startupAttr;
  }
  if (!GuardInstalled)
    GuardInstalled = ::SetConsoleCtrlHandler(OnControlEvent, TRUE) != 0;
}

/// SetConsoleTextAttribute, unless a control event has put the start-up colours back: then the
/// attributes stay as they are, and the result is false.
bool SetGuardedTextAttribute(HANDLE console, WORD attr) {
  const TAttributeLock lock;
  return !StartupColorsBack && ::SetConsoleTextAttribute(console, attr) != 0;
}

class TWin32Console : public TAttributeConsole {
public:
  void BindOutput(TOutStream& out) override { Out = &out; }

  THandle GetStdHandle(TStdStream stream) override {
    switch (stream) {
    case TStdStream::Input:
      return FromWin32(::GetStdHandle(STD_INPUT_HANDLE));
    case TStdStream::Output:
      return FromWin32(::GetStdHandle(STD_OUTPUT_HANDLE));
    }
    return InvalidHandle;
  }

  bool GetScreenBufferAttributes(THandle handle, std::uint16_t& attr) override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(ToWin32(handle), &info))
      return false;
    attr = info.wAttributes;
    return true;
  }

  // The console draws text with the attributes in force when the text reaches it, so whatever
  // is still buffered must get there before they change.
  void SetTextAttribute(THandle handle, std::uint16_t attr) override {
    if (Out != nullptr)
      Out->Flush();
    SetGuardedTextAttribute(ToWin32(handle), attr); // the result is ignored
  }

  void Write(std::string_view text) override { Out->Write(text); }
  void Flush() override { Out->Flush(); }
  /// The Windows console shows the bytes of control sequences: the text cannot leave one open.
  void EndText() override {}
  bool InterpretsControlSequences() override { return false; }

  bool IsCharacterDevice(THandle handle) override {
    return ::GetFileType(ToWin32(handle)) == FILE_TYPE_CHAR;
  }

  std::uint32_t GetOutputCodePage() override { return ::GetConsoleOutputCP(); }

  bool SetOutputCodePage(std::uint32_t codePage) override {
    return ::SetConsoleOutputCP(codePage) != 0;
  }

  void GuardStartupColors(THandle handle) override {
    InstallInterruptGuard(ToWin32(handle), ConsoleState().DefaultTextAttr);
  }

private:
  static THandle FromWin32(HANDLE handle) { return reinterpret_cast<THandle>(handle); }

  TOutStream* Out = nullptr;
};

} // namespace

TConsoleBackend& PlatformConsoleBackend() {
  static TWin32Console backend;
  return backend;
}

} // namespace Orx::Console
