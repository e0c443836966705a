#pragma once
// A test fixture that routes standard output into memory and puts a TFakeConsole under the
// console module, so that a test sees text and colour changes as one string.

#include <gtest/gtest.h>

#include <string>

#include "console/console_state.h"
#include "support/std_out.h"
#include "tests/fakes/fake_console.h"

namespace Orx::Testing {

class TConsoleTest : public ::testing::Test {
protected:
  TConsoleTest() : Stream(Sink), Fake(Stream, Sink) { SetStdOut(&Stream); }
  ~TConsoleTest() override {
    Console::ResetConsoleModule();
    SetStdOut(nullptr);
  }

  /// Starts the console module on the fake; change the fake's answers before calling it.
  void StartFakeConsole() { Console::StartConsole(Fake); }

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

} // namespace Orx::Testing
