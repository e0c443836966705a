#pragma once
// A terminal in memory: the real ANSI colour backend over a stream that collects its bytes, so
// that a test sees exactly the escape sequences a terminal would receive.

#include <gtest/gtest.h>

#include <string>

#include "console/ansi_console.h"
#include "console/console_state.h"
#include "support/out_stream.h"

namespace Orx::Testing {

/// The ANSI backend with the terminal questions answered in place of the operating system.
class TMemoryTerminal : public Console::TAnsiConsole {
public:
  Console::THandle GetStdHandle(Console::TStdStream stream) override {
    return static_cast<Console::THandle>(stream);
  }
  bool GetScreenBufferAttributes(Console::THandle, std::uint16_t& attr) override {
    attr = 0x07;
    return true;
  }
  bool IsCharacterDevice(Console::THandle) override { return true; }
  void GuardStartupColors(Console::THandle, std::uint16_t) override {}
};

/// Starts a TMemoryTerminal as the console, its output in memory.
class TTerminalTest : public ::testing::Test {
protected:
  TTerminalTest() : Stream(Sink) { Console::StartConsole(Terminal, Stream); }
  ~TTerminalTest() override { Console::ResetConsoleModule(); }

  /// Every byte written so far, escape sequences included.
  std::string Output() {
    Console::Flush();
    return Sink.Data;
  }

  TStringSink Sink;
  TOutStream Stream;
  TMemoryTerminal Terminal;
};

} // namespace Orx::Testing
