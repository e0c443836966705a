// Control events against a real console: a child colours the console (interrupted_child.cpp)
// and is ended by a Ctrl-C, a Ctrl-Break or the closing of the console. Afterwards the console
// must give text the start-up attributes again, and the child must have ended as it did before
// the guard existed. On a console that acts on control sequences the child writes its colours
// as sequences, and the event must leave the console in its default colours with the same exit
// code: the last bytes it gets are the reset.
//
// The child writes into a screen buffer of the test's own, so the visible console is not
// disturbed. A control event reaches every process attached to the console, the test's own
// too, which therefore ignores Ctrl-C and Ctrl-Break.

#include "support/windows_api.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen_buffer.h"

namespace {

constexpr WORD WhiteOnBlue = 0x1F;
constexpr std::string_view Reset = "\x1b[0m";
constexpr DWORD SafetyTimeoutMs = 60'000;

enum class TEvent { CtrlC, CtrlBreak, Close };

const char* EventName(TEvent event) {
  switch (event) {
  case TEvent::CtrlC:
    return "Ctrl-C";
  case TEvent::CtrlBreak:
    return "Ctrl-Break";
  case TEvent::Close:
    return "close";
  }
  return "?";
}

struct TChildEnd {
  WORD AttributesInForce = 0;
  DWORD ExitCode = 0;
};

BOOL WINAPI TestProcessSurvives(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

/// Hands each process a handle of its own; closed when the object goes.
class THandleOwner {
public:
  explicit THandleOwner(HANDLE handle = nullptr) : Handle(handle) {}
  ~THandleOwner() {
    if (Handle != nullptr && Handle != INVALID_HANDLE_VALUE)
      ::CloseHandle(Handle);
  }
  THandleOwner(const THandleOwner&) = delete;
  THandleOwner& operator=(const THandleOwner&) = delete;
  HANDLE Get() const { return Handle; }

private:
  HANDLE Handle;
};

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%lX", static_cast<unsigned long>(value));
  return text;
}

/// What the system itself runs, in a thread of the receiving process, to deliver an event.
LPTHREAD_START_ROUTINE ControlRoutine() {
  return reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
}

class Win32InterruptTest : public ::testing::Test {
protected:
  void SetUp() override {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Buffer = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                         CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (Buffer == INVALID_HANDLE_VALUE) {
      if (std::getenv("GMK_REQUIRE_CONSOLE") != nullptr)
        FAIL() << "no console attached, error " << ::GetLastError();
      GTEST_SKIP() << "no console attached to the process";
    }
    static const bool survives = ::SetConsoleCtrlHandler(TestProcessSurvives, TRUE) != 0;
    ASSERT_TRUE(survives);
  }

  void TearDown() override {
    if (Buffer != INVALID_HANDLE_VALUE)
      ::CloseHandle(Buffer);
  }

  /// Starts the child on the buffer, in the start-up attributes WhiteOnBlue, waits until it has
  /// coloured the buffer, sends it event and waits for its end.
  TChildEnd InterruptChild(const char* guard, const char* activity, TEvent event) {
    TChildEnd end;
    ::SetConsoleTextAttribute(Buffer, WhiteOnBlue);
    end.ExitCode = RunAndInterrupt(guard, activity, Buffer, event);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    EXPECT_TRUE(::GetConsoleScreenBufferInfo(Buffer, &info));
    end.AttributesInForce = info.wAttributes;
    return end;
  }

  /// The same with standard output on a pipe, for the child that writes through the terminal
  /// device: the bytes it wrote until its end, read while it writes, and its exit code.
  std::pair<std::string, DWORD> InterruptTerminalChild(const char* guard, const char* activity,
                                                       TEvent event) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
      ADD_FAILURE() << "no pipe, error " << ::GetLastError();
      return {};
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    const THandleOwner reading(readEnd);
    std::string output;
    struct TReader {
      HANDLE From;
      std::string* Into;
    } reader{readEnd, &output};
    const auto readAll = [](void* context) -> DWORD {
      auto* job = static_cast<TReader*>(context);
      char buffer[4096];
      for (DWORD n = 0; ::ReadFile(job->From, buffer, sizeof buffer, &n, nullptr) && n > 0;)
        job->Into->append(buffer, n);
      return 0;
    };
    const THandleOwner readerThread(::CreateThread(nullptr, 0, readAll, &reader, 0, nullptr));
    const DWORD exitCode = RunAndInterrupt(guard, activity, writeEnd, event, writeEnd);
    ::WaitForSingleObject(readerThread.Get(), SafetyTimeoutMs);
    return {output, exitCode};
  }

  /// Starts the child with output as its standard output, waits until it is ready, sends it
  /// event and waits for its end; returns its exit code. ownOutput, when given, is closed as
  /// soon as the child has it, so that the child's end ends its output.
  DWORD RunAndInterrupt(const char* guard, const char* activity, HANDLE output, TEvent event,
                        HANDLE ownOutput = nullptr) {
    DWORD exitCode = 0;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const THandleOwner ready(::CreateEventW(&inherit, TRUE, FALSE, nullptr));
    EXPECT_NE(ready.Get(), nullptr);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    std::string commandLine = std::string("\"") + GMK_INTERRUPTED_CHILD_PATH + "\" " + guard + " " +
                              activity + " " +
                              std::to_string(reinterpret_cast<std::uintptr_t>(ready.Get()));
    PROCESS_INFORMATION process{};
    const bool started = ::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &process) != 0;
    if (ownOutput != nullptr)
      ::CloseHandle(ownOutput);
    if (!started) {
      ADD_FAILURE() << "the child did not start, error " << ::GetLastError();
      return exitCode;
    }
    const THandleOwner child(process.hProcess), thread(process.hThread);

    const HANDLE readyOrEnded[] = {ready.Get(), child.Get()};
    if (::WaitForMultipleObjects(2, readyOrEnded, FALSE, SafetyTimeoutMs) != WAIT_OBJECT_0) {
      ::GetExitCodeProcess(child.Get(), &exitCode);
      ADD_FAILURE() << "the child never got ready, exit code " << Hex(exitCode);
      ::TerminateProcess(child.Get(), 1);
      return exitCode;
    }
    Send(event, child.Get());
    if (::WaitForSingleObject(child.Get(), SafetyTimeoutMs) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "the control event did not end the child";
      ::TerminateProcess(child.Get(), 1);
      ::WaitForSingleObject(child.Get(), SafetyTimeoutMs);
    }
    ::GetExitCodeProcess(child.Get(), &exitCode);
    return exitCode;
  }

  static void Send(TEvent event, HANDLE child) {
    if (event == TEvent::CtrlC) {
      EXPECT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << ::GetLastError();
      return;
    }
    // No call raises a close for one process, and wine refuses GenerateConsoleCtrlEvent for
    // Ctrl-Break: both come the way the system delivers every control event, as a thread that
    // runs CtrlRoutine in the receiving process.
    const DWORD code = event == TEvent::CtrlBreak ? CTRL_BREAK_EVENT : CTRL_CLOSE_EVENT;
    const THandleOwner thread(::CreateRemoteThread(child, nullptr, 0, ControlRoutine(),
                                                   reinterpret_cast<void*>(std::uintptr_t{code}), 0,
                                                   nullptr));
    EXPECT_NE(thread.Get(), nullptr) << ::GetLastError();
  }

  /// The characters and attribute words of the first count cells of the buffer.
  std::pair<std::string, std::vector<WORD>> CellsFromTheStart(DWORD count) const {
    std::string chars(count, '\0');
    std::vector<WORD> attrs(count, 0);
    DWORD read = 0;
    ::ReadConsoleOutputCharacterA(Buffer, chars.data(), count, COORD{0, 0}, &read);
    chars.resize(read);
    ::ReadConsoleOutputAttribute(Buffer, attrs.data(), count, COORD{0, 0}, &read);
    attrs.resize(read);
    return {chars, attrs};
  }

  /// The unguarded twin shows what the event does without the guard: the guarded child must
  /// end with the same exit code, but in the start-up colours.
  void ExpectTheGuardedChildToEndLikeAnUnguardedOne(TEvent event, const char* activity) {
    SCOPED_TRACE(std::string(EventName(event)) + " while " + activity);
    const TChildEnd unguarded = InterruptChild("unguarded", activity, event);
    if (unguarded.AttributesInForce == WhiteOnBlue) {
      ADD_FAILURE() << "an unguarded child left the start-up colours: the check would show nothing";
      return;
    }
    const TChildEnd guarded = InterruptChild("guarded", activity, event);
    EXPECT_EQ(Hex(guarded.AttributesInForce), Hex(WhiteOnBlue));
    EXPECT_EQ(Hex(guarded.ExitCode), Hex(unguarded.ExitCode));
  }

  /// The child on a buffer of its own that acts on control sequences: the bytes it wrote until
  /// its end, which wine shows in the cells (every byte in a cell of its own, as the output is
  /// not processed), and its exit code.
  std::pair<std::string, DWORD> InterruptChildOnATerminalConsole(const char* guard,
                                                                 const char* activity,
                                                                 TEvent event) {
    const Orx::Testing::TScreenBuffer buffer(
        80, 150, ENABLE_VIRTUAL_TERMINAL_PROCESSING | ENABLE_WRAP_AT_EOL_OUTPUT);
    if (!buffer.Valid()) {
      ADD_FAILURE() << buffer.Error;
      return {};
    }
    const DWORD exitCode = RunAndInterrupt(guard, activity, buffer.Get(), event);
    return {buffer.Chars(buffer.CursorCell()), exitCode};
  }

  /// The guarded child must write what the unguarded one does, then the reset, and end alike.
  void ExpectTheGuardedChildToResetTheTerminalConsole(TEvent event, const char* activity) {
    SCOPED_TRACE(std::string(EventName(event)) + " on a console of sequences while " + activity);
    const auto [unguarded, unguardedExit] =
        InterruptChildOnATerminalConsole("unguarded", activity, event);
    EXPECT_TRUE(unguarded.starts_with("\x1b[")) << unguarded;
    EXPECT_NE(unguarded.find("mhighlighted"), std::string::npos) << unguarded;
    if (unguarded.ends_with(Reset)) {
      ADD_FAILURE() << "an unguarded child reset the console: the check would show nothing";
      return;
    }
    const auto [guarded, guardedExit] = InterruptChildOnATerminalConsole("guarded", activity, event);
    EXPECT_EQ(guarded, unguarded + std::string(Reset));
    EXPECT_EQ(Hex(guardedExit), Hex(unguardedExit));
  }

  static bool HasAConsoleOfItsOwn() {
    DWORD ids[2];
    return ::GetConsoleProcessList(ids, 2) == 1;
  }

  HANDLE Buffer = INVALID_HANDLE_VALUE;
};

TEST_F(Win32InterruptTest, ACtrlCLeavesTheStartupColoursAndEndsTheChildAsBefore) {
  // A Ctrl-C goes to every process on the console: run by hand in a shell, or by ctest on
  // Windows, it would interrupt those too.
  if (!HasAConsoleOfItsOwn()) {
    if (std::getenv("GMK_REQUIRE_CONSOLE") != nullptr)
      FAIL() << "other processes share the console";
    GTEST_SKIP() << "other processes share the console; a Ctrl-C would reach them too";
  }
  for (const char* activity : {"idle", "busy"}) {
    ExpectTheGuardedChildToEndLikeAnUnguardedOne(TEvent::CtrlC, activity);
    ExpectTheGuardedChildToResetTheTerminalConsole(TEvent::CtrlC, activity);
  }
}

TEST_F(Win32InterruptTest, ACtrlBreakOrACloseLeavesTheStartupColoursAndEndsTheChildAsBefore) {
  for (TEvent event : {TEvent::CtrlBreak, TEvent::Close})
    for (const char* activity : {"idle", "busy"}) {
      ExpectTheGuardedChildToEndLikeAnUnguardedOne(event, activity);
      ExpectTheGuardedChildToResetTheTerminalConsole(event, activity);
    }
}

// A handler behind the guard's keeps the child alive, so its main thread goes on after the
// reset; were its colour changes not refused from then on, they would land after the reset.
TEST_F(Win32InterruptTest, AfterTheResetTheTextGoesOnInTheStartupColours) {
  const TChildEnd end = InterruptChild("guarded", "survive", TEvent::CtrlBreak);
  EXPECT_EQ(Hex(end.ExitCode), Hex(0)) << "the child did not go on to its own end";
  EXPECT_EQ(Hex(end.AttributesInForce), Hex(WhiteOnBlue));
  const std::string text = "highlighted and more";
  const auto [chars, attrs] = CellsFromTheStart(static_cast<DWORD>(text.size()));
  EXPECT_EQ(chars, text);
  std::vector<WORD> expected(text.size(), WhiteOnBlue);
  std::fill_n(expected.begin(), std::string_view("highlighted").size(), WORD{0x4E});
  EXPECT_EQ(attrs, expected);
}

// The same on a console of sequences: the child goes on after the event, but the reset is the
// last thing the console gets.
TEST_F(Win32InterruptTest, OnAConsoleOfSequencesNothingIsWrittenAfterTheReset) {
  const auto [ended, endedExit] =
      InterruptChildOnATerminalConsole("unguarded", "idle", TEvent::CtrlBreak);
  const auto [survived, survivedExit] =
      InterruptChildOnATerminalConsole("guarded", "survive", TEvent::CtrlBreak);
  EXPECT_EQ(Hex(survivedExit), Hex(0)) << "the child did not go on to its own end";
  EXPECT_EQ(survived, ended + std::string(Reset));
}

// The terminal device's own guard: a child writes in colours through it to a pipe, and the
// event must leave the terminal in its defaults (SGR 0 as the last bytes) with the exit code
// the event gives without the guard.
TEST_F(Win32InterruptTest, ACtrlBreakOrACloseLeavesTheTerminalDeviceInItsDefaultColours) {
  for (TEvent event : {TEvent::CtrlBreak, TEvent::Close})
    for (const char* activity : {"idle", "busy"}) {
      SCOPED_TRACE(std::string(EventName(event)) + " while " + activity);
      const auto [unguarded, unguardedExit] =
          InterruptTerminalChild("terminal-unguarded", activity, event);
      EXPECT_TRUE(unguarded.starts_with("\x1b[97;44mhighlighted")) << unguarded.substr(0, 40);
      EXPECT_FALSE(unguarded.ends_with(Reset)) << "the check would show nothing";
      const auto [guarded, guardedExit] = InterruptTerminalChild("terminal-guarded", activity, event);
      EXPECT_TRUE(guarded.starts_with("\x1b[97;44mhighlighted")) << guarded.substr(0, 40);
      EXPECT_TRUE(guarded.ends_with(Reset))
          << "ends in \"" << guarded.substr(guarded.size() - std::min<std::size_t>(guarded.size(), 20))
          << "\"";
      EXPECT_EQ(guarded.find(Reset), guarded.size() - Reset.size()) << "the reset came early";
      EXPECT_EQ(Hex(guardedExit), Hex(unguardedExit));
    }
}

} // namespace
