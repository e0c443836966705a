// Windows only: the console API, by one of two roads chosen at start-up
// (console_backend_win32.h). On a console that acts on control sequences, colours are SGR
// sequences in the text, which goes to the terminal device (TAnsiConsole over
// terminal/device_win32.cpp), whose interrupt guard leaves the console in its default colours.
// On any other console, colours are attributes of the console screen buffer, set out of band
// beside the text, so the text written so far is flushed before every attribute change.
//
// On the attribute road a Ctrl-C, a Ctrl-Break or the closing of the console never leaves the
// console in the colours of a highlight, as the console keeps the attributes of a process that
// dies: the console control handler puts the start-up attributes back. The system runs it in a
// thread of its own, maybe while the main thread changes colours. One lock covers every
// attribute change and the handler's reset, and after the reset no change is made any more, so
// none can land after it. The lock is not kept by the handler: should the process live on, its
// text goes on in the start-up colours. An SRWLOCK has no destructor, so it works as long as the
// process does, even while it ends.

#include "console/console_backend_win32.h"

#include "support/windows_api.h"

#include "console/ansi_console.h"
#include "console/attribute_console.h"
#include "console/console_state.h"
#include "support/out_stream.h"
#include "terminal/device.h"

namespace Orx::Console {
namespace {

HANDLE ToWin32(THandle handle) { return reinterpret_cast<HANDLE>(handle); }
THandle FromWin32(HANDLE handle) { return reinterpret_cast<THandle>(handle); }

SRWLOCK AttributeLock = SRWLOCK_INIT;
// Under AttributeLock.
HANDLE GuardedConsole = INVALID_HANDLE_VALUE;
WORD StartupAttr = 0;
bool StartupColorsBack = false;
// The main thread's own.
bool GuardInstalled = false;

bool EndsTheProcess(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT;
}

BOOL WINAPI OnControlEvent(DWORD event) {
  if (EndsTheProcess(event)) {
    const TExclusiveLock lock(AttributeLock);
    ::SetConsoleTextAttribute(GuardedConsole, StartupAttr);
    StartupColorsBack = true;
  }
  return FALSE; // the default handling ends the process, with the exit code it always had
}

/// Installs the console control handler for console: on Ctrl-C, Ctrl-Break and close it puts
/// startupAttr back, then leaves the event to the default handling, which ends the process.
void InstallInterruptGuard(HANDLE console, WORD startupAttr) {
  {
    const TExclusiveLock lock(AttributeLock);
    GuardedConsole = console;
    StartupAttr = startupAttr;
  }
  if (!GuardInstalled)
    GuardInstalled = ::SetConsoleCtrlHandler(OnControlEvent, TRUE) != 0;
}

/// SetConsoleTextAttribute, unless a control event has put the start-up colours back: then the
/// attributes stay as they are, and the result is false.
bool SetGuardedTextAttribute(HANDLE console, WORD attr) {
  const TExclusiveLock lock(AttributeLock);
  return !StartupColorsBack && ::SetConsoleTextAttribute(console, attr) != 0;
}

/// What both roads ask of the console alike: the standard handles, whether a handle is a
/// console screen buffer and its attributes, whether it is a character device, and the output
/// code page, which a program may change on either road and must put back.
template <class TRoad>
class TWin32Console : public TRoad {
public:
  using TRoad::TRoad;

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

  bool IsCharacterDevice(THandle handle) override {
    return ::GetFileType(ToWin32(handle)) == FILE_TYPE_CHAR;
  }

  std::uint32_t GetOutputCodePage() override { return ::GetConsoleOutputCP(); }

  bool SetOutputCodePage(std::uint32_t codePage) override {
    return ::SetConsoleOutputCP(codePage) != 0;
  }
};

/// The console of attribute words, which shows the bytes of control sequences as characters.
class TAttributeWin32Console final : public TWin32Console<TAttributeConsole> {
public:
  void BindOutput(TOutStream& out) override { Out = &out; }

  // The console draws text with the attributes in force when the text reaches it, so whatever
  // is still buffered must get there before they change.
  void SetTextAttribute(THandle handle, std::uint16_t attr) override {
    if (Out != nullptr)
      Out->Flush();
    SetGuardedTextAttribute(ToWin32(handle), attr); // the result is ignored
  }

  void Write(std::string_view text) override { Out->Write(text); }
  void Flush() override { Out->Flush(); }
  /// The text cannot leave a sequence open on a console that shows its bytes.
  void EndText() override {}
  bool InterpretsControlSequences() override { return false; }

  void GuardStartupColors(THandle handle) override {
    InstallInterruptGuard(ToWin32(handle), ConsoleState().DefaultTextAttr);
  }

private:
  TOutStream* Out = nullptr;
};

/// The console that acts on control sequences: a terminal, written to as on POSIX.
class TTerminalWin32Console final : public TWin32Console<TAnsiConsole> {
public:
  TTerminalWin32Console() : TWin32Console(Terminal::StandardOutputTerminal()) {}

  /// The device guards standard output, which handle is: its leave (the sequence closed, the
  /// hyperlink closed, SGR 0) is what gives a console of sequences its start-up colours back.
  void GuardStartupColors(THandle) override { Terminal::InstallInterruptGuard(); }
};

class TStandardOutputModeQuery final : public TOutputModeQuery {
public:
  bool OutputMode(std::uint32_t& mode) override {
    DWORD value = 0;
    if (!::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &value))
      return false;
    mode = value;
    return true;
  }
};

} // namespace

TOutputModeQuery& StandardOutputModeQuery() {
  static TStandardOutputModeQuery query;
  return query;
}

std::unique_ptr<TConsoleBackend> MakeWin32ConsoleBackend(TOutputModeQuery& query) {
  std::uint32_t mode = 0;
  if (query.OutputMode(mode) && (mode & VirtualTerminalProcessing) != 0)
    return std::make_unique<TTerminalWin32Console>();
  return std::make_unique<TAttributeWin32Console>();
}

TConsoleBackend& PlatformConsoleBackend() {
  // The road is the one standard output had when the program started, for the whole run.
  static const std::unique_ptr<TConsoleBackend> backend =
      MakeWin32ConsoleBackend(StandardOutputModeQuery());
  return *backend;
}

} // namespace Orx::Console
