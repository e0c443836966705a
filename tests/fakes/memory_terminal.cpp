#include "tests/fakes/memory_terminal.h"

#include <algorithm>

namespace Orx::Testing {

using namespace Orx::Console;
using Orx::Terminal::TMendSource;

void TMemoryTerminalDevice::Write(std::string_view chunk, TMendSource& source) {
  std::size_t delivered = 0;
  // With PieceSize 4, a chunk of 8 stops at 4 and 8: the last piece is left to the code below.
  // Zero means no splitting.
  while (PieceSize != 0 && chunk.size() - delivered > PieceSize) {
    Screen.WriteAll(chunk.substr(delivered, PieceSize));
    delivered += PieceSize;
    Stop(source, delivered);
  }
  Screen.WriteAll(chunk.substr(delivered));
  Stop(source, chunk.size());
  Written += chunk.size();
}

void TMemoryTerminalDevice::Stop(TMendSource& source, std::size_t delivered) {
  // Written still excludes the current chunk here.
  source.FormatMend(delivered, Mend);
  if (Recording)
    Stops.push_back(
        {Written + delivered, std::string(Mend.LeaveBytes()), std::string(Mend.ResumeBytes())});
}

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

void TMemoryTerminal::GuardStartupColors(THandle) {}

} // namespace Orx::Testing
