// Windows only: the terminal device on standard output, pointed at a pipe that the test reads:
// the bytes it is given arrive whole, and the mend it asks for is the one for the bytes the
// handle took, also when the handle takes none.

#include "terminal/device.h"

#include "support/windows_api.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/errors.h"

namespace Orx::Terminal {
namespace {

/// Records the point of every mend asked for.
class TRecordingSource final : public TMendSource {
public:
  std::vector<std::size_t> Points;

  bool FormatMend(std::size_t delivered, TTerminalMend& mend) override {
    Points.push_back(delivered);
    mend.LeaveSize = mend.ResumeSize = 0;
    return true;
  }
};

/// Standard output is a pipe while the object lives; the handle the process had comes back
/// after it (the test's own output goes through the C runtime, which keeps its own handle).
class TPipedStdOut {
public:
  TPipedStdOut() : Saved(::GetStdHandle(STD_OUTPUT_HANDLE)) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    Created = ::CreatePipe(&ReadEnd, &WriteEnd, &attributes, 1 << 20) != 0;
    if (Created)
      ::SetStdHandle(STD_OUTPUT_HANDLE, WriteEnd);
  }
  ~TPipedStdOut() {
    ::SetStdHandle(STD_OUTPUT_HANDLE, Saved);
    if (Created) {
      ::CloseHandle(WriteEnd);
      CloseReadEnd();
    }
  }
  TPipedStdOut(const TPipedStdOut&) = delete;
  TPipedStdOut& operator=(const TPipedStdOut&) = delete;

  bool Created = false;

  /// Everything in the pipe so far; the pipe holds more than any test writes.
  std::string Take() {
    std::string taken;
    DWORD available = 0;
    while (::PeekNamedPipe(ReadEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      std::string piece(available, '\0');
      DWORD read = 0;
      if (!::ReadFile(ReadEnd, piece.data(), available, &read, nullptr))
        break;
      taken.append(piece, 0, read);
    }
    return taken;
  }
  void CloseReadEnd() {
    if (ReadEnd != nullptr)
      ::CloseHandle(std::exchange(ReadEnd, nullptr));
  }

private:
  HANDLE Saved;
  HANDLE ReadEnd = nullptr;
  HANDLE WriteEnd = nullptr;
};

TEST(Win32Terminal, WritesEveryByteAndAsksForTheMendOfTheWholeChunk) {
  TPipedStdOut pipe;
  ASSERT_TRUE(pipe.Created);
  TRecordingSource source;
  // More than one piece of the device's writes, with a sequence across the cut.
  std::string chunk(40000, 'x');
  chunk.replace(32766, 5, "\x1b[31m");
  StandardOutputTerminal().Write(chunk, source);
  StandardOutputTerminal().Write("", source);
  EXPECT_EQ(pipe.Take(), chunk);
  EXPECT_EQ(source.Points, (std::vector<std::size_t>{chunk.size(), 0}));
}

TEST(Win32Terminal, AHandleThatTakesNothingFailsTheWriteAfterTheMendOfNothing) {
  TPipedStdOut pipe;
  ASSERT_TRUE(pipe.Created);
  pipe.CloseReadEnd();
  TRecordingSource source;
  try {
    StandardOutputTerminal().Write("lost", source);
    ADD_FAILURE() << "a write to a pipe without a reader succeeded";
  } catch (const EInOutError& error) {
    EXPECT_NE(error.OsErrorCode(), 0);
  }
  EXPECT_EQ(source.Points, (std::vector<std::size_t>{0}));
}

TEST(Win32Terminal, APipeHasNoWidth) {
  TPipedStdOut pipe;
  ASSERT_TRUE(pipe.Created);
  EXPECT_EQ(StandardOutputTerminal().Columns(), 0);
  EXPECT_FALSE(StandardOutputTerminal().LineFeedReturns());
}

} // namespace
} // namespace Orx::Terminal
