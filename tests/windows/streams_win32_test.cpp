// The standard streams over the Win32 handles: bytes pass unchanged, a failed call raises with
// the system's error code of that call, and the system's message text for the report.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <thread>

#include "support/windows_api.h"

#include "support/errors.h"
#include "support/in_stream.h"
#include "support/platform.h"
#include "support/std_out.h"

namespace Orx {
namespace {

struct TPipe {
  TPipe() { EXPECT_TRUE(::CreatePipe(&Read, &Write, nullptr, 0)); }
  ~TPipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (Read != nullptr)
      ::CloseHandle(Read);
    Read = nullptr;
  }
  void CloseWrite() {
    if (Write != nullptr)
      ::CloseHandle(Write);
    Write = nullptr;
  }
  HANDLE Read = nullptr;
  HANDLE Write = nullptr;
};

/// Puts handle in place of a standard handle for the lifetime of the object.
class TStdHandleSwap {
public:
  TStdHandleSwap(DWORD which, HANDLE handle) : Which(which), Saved(::GetStdHandle(which)) {
    ::SetStdHandle(Which, handle);
  }
  TStdHandleSwap(const TStdHandleSwap&) = delete;
  TStdHandleSwap& operator=(const TStdHandleSwap&) = delete;
  ~TStdHandleSwap() { ::SetStdHandle(Which, Saved); }

private:
  DWORD Which;
  HANDLE Saved;
};

std::string ReadAll(HANDLE handle) {
  std::string data;
  char chunk[4096];
  DWORD got = 0;
  while (::ReadFile(handle, chunk, sizeof chunk, &got, nullptr) && got > 0)
    data.append(chunk, got);
  return data;
}

/// The code of the EInOutError that action raises; -1 when it raises none.
template <typename TAction> int OsErrorOf(TAction action) {
  try {
    action();
  } catch (const EInOutError& error) {
    return error.OsErrorCode();
  }
  return -1;
}

TEST(Win32StdOutSink, WritesEveryByteUnchanged) {
  // Line ends, byte 26 and NUL included: nothing may translate them on the way.
  std::string text;
  for (int i = 0; i < 200000; ++i)
    text += static_cast<char>(i * 7 % 256);
  text += "\n\r\n\x1a" "end";

  TPipe pipe;
  std::string received;
  // More than a pipe holds, so a reader has to empty it while the stream writes.
  std::thread reader([&] { received = ReadAll(pipe.Read); });
  {
    TStdHandleSwap swap(STD_OUTPUT_HANDLE, pipe.Write);
    TOutStream out(PlatformStdOutSink(), 1000);
    out.Write(text.substr(0, 10));
    out.Write(text.substr(10, 100000));
    out.Write(text.substr(100010));
    out.Flush();
  }
  pipe.CloseWrite();
  reader.join();
  EXPECT_EQ(received.size(), text.size());
  EXPECT_TRUE(received == text);
}

TEST(Win32StdOutSink, FailedWriteRaisesWithTheSystemErrorCode) {
  TPipe pipe;
  pipe.CloseRead();
  {
    TStdHandleSwap swap(STD_OUTPUT_HANDLE, pipe.Write);
    EXPECT_EQ(OsErrorOf([] { PlatformStdOutSink().WriteAll("text"); }), ERROR_NO_DATA);
  }
  {
    TStdHandleSwap swap(STD_OUTPUT_HANDLE, nullptr); // no standard output at all
    EXPECT_EQ(OsErrorOf([] { PlatformStdOutSink().WriteAll("text"); }), ERROR_INVALID_HANDLE);
  }
}

TEST(Win32StdInSource, LinesEndAtCrLfOrCrLfAndInputAtByte26) {
  TPipe pipe;
  const std::string input = "one\r\ntwo\nthree\rfour\x1a" "after the end\n";
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(pipe.Write, input.data(), static_cast<DWORD>(input.size()), &written,
                          nullptr));
  pipe.CloseWrite();
  TStdHandleSwap swap(STD_INPUT_HANDLE, pipe.Read);
  TInStream in(PlatformStdInSource(), 4);
  std::vector<std::string> lines;
  while (!in.Eof())
    lines.push_back(in.ReadLine());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
}

TEST(Win32StdInSource, AClosedWriterIsTheEndAndNoInputIsAnError) {
  {
    TPipe pipe;
    pipe.CloseWrite();
    TStdHandleSwap swap(STD_INPUT_HANDLE, pipe.Read);
    char buffer[8];
    EXPECT_EQ(PlatformStdInSource().ReadSome(buffer, sizeof buffer), 0u);
  }
  TStdHandleSwap swap(STD_INPUT_HANDLE, nullptr);
  char buffer[8];
  EXPECT_EQ(OsErrorOf([&] { PlatformStdInSource().ReadSome(buffer, sizeof buffer); }),
            ERROR_INVALID_HANDLE);
}

TEST(Win32Platform, ErrorMessagesAreOneLineOfText) {
  for (int code : {ERROR_FILE_NOT_FOUND, ERROR_INVALID_HANDLE, ERROR_NO_DATA}) {
    const std::string message = OsErrorMessage(code);
    SCOPED_TRACE(code);
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
    EXPECT_NE(static_cast<unsigned char>(message.back()), ' ');
  }
  EXPECT_EQ(OsErrorMessage(0x7FFFFF00), "Unknown error");
}

TEST(Win32Platform, TheRuntimesStandardDescriptorsAreInBinaryMode) {
  PrepareStandardStreams();
  for (int fd : {_fileno(stdin), _fileno(stdout)})
    EXPECT_EQ(_setmode(fd, _O_BINARY), _O_BINARY) << fd;
}

} // namespace
} // namespace Orx
