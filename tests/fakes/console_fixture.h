#pragma once
// Test fixtures that put a console backend under the console module with its output in memory:
// a TFakeConsole, so that a test sees text and colour changes as one string, or a
// TMemoryTerminal, so that it sees the bytes a terminal would receive.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/console_state.h"
#include "support/out_stream.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/memory_terminal.h"

namespace Orx::Testing {

class TConsoleTest : public ::testing::Test {
protected:
  TConsoleTest() : Stream(Sink), Fake(Sink) {}
  ~TConsoleTest() override { Console::ResetConsoleModule(); }

  /// Starts the console module on the fake, writing into Stream; change the fake's answers
  /// before calling it.
  void StartFakeConsole() { Console::StartConsole(Fake, Stream); }

  /// Everything written so far, colour marks included.
  std::string Output() {
    Stream.Flush();
    return Sink.Data;
  }

  void ClearOutput() {
    Stream.Flush();
    Sink.Data.clear();
    Fake.Calls.clear();
    Fake.AttributesSet.clear();
  }

  TStringSink Sink;
  TOutStream Stream;
  TFakeConsole Fake;
};

/// Starts a TMemoryTerminal as the console, its output in memory.
class TTerminalTest : public ::testing::Test {
protected:
  TTerminalTest() : Stream(Sink), Terminal(Sink) { Console::StartConsole(Terminal, Stream); }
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

/// The console module on a console in memory for as long as it lives, outside a fixture: the
/// fake one, which shows colour changes as {attribute word}, or a terminal, which gets SGR
/// sequences.
class TConsoleCapture {
public:
  explicit TConsoleCapture(bool terminal) : Stream(Sink) {
    if (terminal) {
      Terminal = std::make_unique<TMemoryTerminal>(Sink);
      Console::StartConsole(*Terminal, Stream);
    } else {
      Fake = std::make_unique<TFakeConsole>(Sink);
      Console::StartConsole(*Fake, Stream);
    }
  }
  ~TConsoleCapture() { Console::ResetConsoleModule(); }
  TConsoleCapture(const TConsoleCapture&) = delete;
  TConsoleCapture& operator=(const TConsoleCapture&) = delete;

  /// Everything written so far, after a flush.
  std::string Output() {
    Console::Flush();
    return Sink.Data;
  }
  /// Everything that has reached the output so far, without a flush.
  const std::string& Arrived() const { return Sink.Data; }

private:
  TStringSink Sink;
  TOutStream Stream;
  std::unique_ptr<TFakeConsole> Fake;
  std::unique_ptr<TMemoryTerminal> Terminal;
};

} // namespace Orx::Testing
