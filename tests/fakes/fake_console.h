#pragma once
// A console backend for tests: it records every call, and writes each attribute change into the
// output as "{XX}" (the attribute word in hex) after flushing the text before it, so that one
// string shows text and colour changes in order, as a real console would see them.

#include <cstdint>
#include <string>
#include <vector>

#include "console/attribute_console.h"
#include "support/out_stream.h"

namespace Orx::Testing {

class TFakeConsole : public Console::TAttributeConsole {
public:
  /// Writes its marks into sink, the sink of the stream it will be bound to.
  explicit TFakeConsole(TStringSink& sink) : Sink(sink) {}

  // What the fake console reports; tests change these before StartConsole.
  bool OutputIsConsole = true;
  std::uint16_t StartupAttr = 0x07;
  bool InputIsCharacterDevice = true;
  Console::THandle OutputHandle = 11;
  std::uint32_t CodePage = 437;
  bool SetCodePageSucceeds = true;
  bool SetCodePageTakesEffect = true;
  /// Like a Windows console by default: control sequences are text.
  bool InterpretsSequences = false;

  /// Every call, in order: "GetStdHandle(Output)", "SetTextAttribute(11,{1C})", ...
  std::vector<std::string> Calls;
  /// The attribute words handed over by SetTextAttribute, in order.
  std::vector<std::uint16_t> AttributesSet;

  void BindOutput(TOutStream& out) override { Out = &out; }
  Console::THandle GetStdHandle(Console::TStdStream stream) override;
  bool GetScreenBufferAttributes(Console::THandle handle, std::uint16_t& attr) override;
  void SetTextAttribute(Console::THandle handle, std::uint16_t attr) override;
  /// Like a Windows console, the fake writes its text into the stream it is bound to and changes
  /// its colours at once.
  void Write(std::string_view text) override;
  void Flush() override;
  /// Records "EndText".
  void EndText() override;
  bool InterpretsControlSequences() override { return InterpretsSequences; }
  bool IsCharacterDevice(Console::THandle handle) override;
  std::uint32_t GetOutputCodePage() override;
  bool SetOutputCodePage(std::uint32_t codePage) override;
  /// Records the handle and the start-up word it guards: "GuardStartupColors(11,{07})".
  void GuardStartupColors(Console::THandle handle) override;

  /// Number of recorded calls whose text starts with prefix.
  int CountCalls(const std::string& prefix) const;

private:
  TOutStream* Out = nullptr;
  TStringSink& Sink;
};

/// Formats an attribute word as the fake writes it into the output: "{1C}".
std::string AttrMark(std::uint16_t attr);

} // namespace Orx::Testing
