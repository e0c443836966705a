#pragma once
// A terminal in memory: the real ANSI colour backend with the terminal questions answered in
// place of the operating system. Bound to a stream over a sink in memory, it shows exactly the
// escape sequences a terminal would receive. Plain C++, so that benchmarks can use it too.

#include "console/ansi_console.h"
#include "console/console_backend.h"

#include <cstdint>

namespace Orx::Testing {

/// Every standard stream is a terminal in light grey on black, and no signal needs guarding.
class TMemoryTerminal : public Console::TAnsiConsole {
public:
  Console::THandle GetStdHandle(Console::TStdStream stream) override;
  bool GetScreenBufferAttributes(Console::THandle handle, std::uint16_t& attr) override;
  bool IsCharacterDevice(Console::THandle handle) override;
  void GuardStartupColors(Console::THandle handle, std::uint16_t startupAttr) override;
};

} // namespace Orx::Testing
