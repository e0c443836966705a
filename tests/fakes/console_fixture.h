#pragma once
// A test fixture that puts a TFakeConsole under the console module with its output in memory, so
// that a test sees text and colour changes as one string.

#include <gtest/gtest.h>

#include <string>

#include "console/console_state.h"
#include "support/out_stream.h"
#include "tests/fakes/fake_console.h"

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

} // namespace Orx::Testing
