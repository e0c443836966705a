#include "tests/fakes/fake_console.h"

#include <cstdio>

#include "console/console_state.h"

namespace Orx::Testing {

using namespace Orx::Console;

// Two digits are the minimum width: 0x07 gives "{07}", while 0x1234 gives "{1234}", which still
// fits the buffer.
std::string AttrMark(std::uint16_t attr) {
  char text[16];
  std::snprintf(text, sizeof text, "{%02X}", static_cast<unsigned>(attr));
  return text;
}

THandle TFakeConsole::GetStdHandle(TStdStream stream) {
  switch (stream) {
  case TStdStream::Input:
    Calls.push_back("GetStdHandle(Input)");
    return 10;
  case TStdStream::Output:
    Calls.push_back("GetStdHandle(Output)");
    return OutputHandle;
  }
  return InvalidHandle;
}

bool TFakeConsole::GetScreenBufferAttributes(THandle handle, std::uint16_t& attr) {
  Calls.push_back("GetScreenBufferAttributes(" + std::to_string(handle) + ")");
  if (!OutputIsConsole)
    return false;
  attr = StartupAttr;
  return true;
}

void TFakeConsole::SetTextAttribute(THandle handle, std::uint16_t attr) {
  Calls.push_back("SetTextAttribute(" + std::to_string(handle) + "," + AttrMark(attr) + ")");
  AttributesSet.push_back(attr);
  if (Out != nullptr)
    Out->Flush();
  Sink.Data += AttrMark(attr);
}

void TFakeConsole::Write(std::string_view text) {
  if (Out != nullptr)
    Out->Write(text);
}

void TFakeConsole::Flush() {
  if (Out != nullptr)
    Out->Flush();
}

void TFakeConsole::EndText() { Calls.push_back("EndText"); }

bool TFakeConsole::IsCharacterDevice(THandle handle) {
  Calls.push_back("IsCharacterDevice(" + std::to_string(handle) + ")");
  return InputIsCharacterDevice;
}

std::uint32_t TFakeConsole::GetOutputCodePage() {
  Calls.push_back("GetOutputCodePage");
  return CodePage;
}

bool TFakeConsole::SetOutputCodePage(std::uint32_t codePage) {
  Calls.push_back("SetOutputCodePage(" + std::to_string(codePage) + ")");
  if (!SetCodePageSucceeds)
    return false;
  // With SetCodePageTakesEffect off, the call reports success, yet GetOutputCodePage goes on
  // returning the old page.
  if (SetCodePageTakesEffect)
    CodePage = codePage;
  return true;
}

void TFakeConsole::GuardStartupColors(THandle handle) {
  Calls.push_back("GuardStartupColors(" + std::to_string(handle) + "," +
                  AttrMark(ConsoleState().DefaultTextAttr) + ")");
}

int TFakeConsole::CountCalls(const std::string& prefix) const {
  int count = 0;
  // A search from position 0 backwards can match only at the start; an empty prefix counts every
  // call.
  for (const std::string& call : Calls)
    count += call.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

} // namespace Orx::Testing
