// Windows only: the console API. Colours are attributes of the console screen buffer, set out of
// band beside the text, so the text written so far is flushed before every attribute change.

#include "support/windows_api.h"

#include "console/console_backend.h"
#include "console/interrupt_guard_win32.h"
#include "support/out_stream.h"

namespace Orx::Console {
namespace {

HANDLE ToWin32(THandle handle) { return reinterpret_cast<HANDLE>(handle); }

class TWin32Console : public TConsoleBackend {
public:
  void BindOutput(TOutStream& out) override { Out = &out; }

  THandle GetStdHandle(TStdStream stream) override {
    switch (stream) {
    case TStdStream::Input:
      return FromWin32(::GetStdHandle(STD_INPUT_HANDLE));
    case TStdStream::Output:
      return FromWin32(::GetStdHandle(STD_OUTPUT_HANDLE));
    case TStdStream::Error:
      return FromWin32(::GetStdHandle(STD_ERROR_HANDLE));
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
  // is still buffered must get there before they change. The sides do not matter here: the
  // console has no colour of its own apart from the attribute word.
  bool SetTextAttribute(THandle handle, std::uint16_t attr, TSidesSet) override {
    if (Out != nullptr)
      Out->Flush();
    return SetGuardedTextAttribute(ToWin32(handle), attr);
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

  void GuardStartupColors(THandle handle, std::uint16_t startupAttr) override {
    InstallInterruptGuard(ToWin32(handle), startupAttr);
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
