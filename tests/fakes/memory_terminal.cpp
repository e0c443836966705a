#include "tests/fakes/memory_terminal.h"

namespace Orx::Testing {

using namespace Orx::Console;

THandle TMemoryTerminal::GetStdHandle(TStdStream stream) {
  return static_cast<THandle>(stream);
}

bool TMemoryTerminal::GetScreenBufferAttributes(THandle, std::uint16_t& attr) {
  attr = 0x07;
  return true;
}

bool TMemoryTerminal::IsCharacterDevice(THandle) {
  return true;
}

void TMemoryTerminal::GuardStartupColors(THandle, std::uint16_t) {}

} // namespace Orx::Testing
