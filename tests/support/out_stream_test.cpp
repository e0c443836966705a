#include "support/errors.h"
#include "support/out_stream.h"
#include "support/std_out.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Orx {
namespace {

// Keeps every WriteAll call apart, and fails on demand with an operating-system code.
class TRecordingSink : public TByteSink {
public:
  void WriteAll(std::string_view bytes) override {
    if (FailWith != 0)
      throw EInOutError("sink failed", FailWith);
    Calls.emplace_back(bytes);
  }

  std::string Data() const {
    std::string all;
    for (const std::string& call : Calls)
      all += call;
    return all;
  }

  std::vector<std::string> Calls;
  int FailWith = 0;
};

class OutStreamTest : public ::testing::Test {
protected:
  static constexpr std::size_t BufferSize = 8;
  TRecordingSink Sink;
  TOutStream Out{Sink, BufferSize};
};

TEST_F(OutStreamTest, KeepsTextUntilFlush) {
  Out.Write("abc");
  Out.Write("\r\n");
  EXPECT_TRUE(Sink.Calls.empty());
  Out.Flush();
  EXPECT_EQ(Sink.Calls, std::vector<std::string>{"abc\r\n"});
  // Nothing is left to send a second time.
  Out.Flush();
  EXPECT_EQ(Sink.Calls.size(), 1u);
}

TEST_F(OutStreamTest, PassesTheBufferOnWhenItWouldOverflow) {
  Out.Write("abcdefgh"); // exactly fills the buffer
  EXPECT_TRUE(Sink.Calls.empty());
  Out.Write("ij");
  EXPECT_EQ(Sink.Calls, std::vector<std::string>{"abcdefgh"});
  Out.Write("klmnop");
  Out.Write("q");
  EXPECT_EQ(Sink.Calls, (std::vector<std::string>{"abcdefgh", "ijklmnop"}));
  Out.Flush();
  EXPECT_EQ(Sink.Data(), "abcdefghijklmnopq");
}

TEST_F(OutStreamTest, LargeWritesAreCutIntoFullBuffers) {
  Out.Write("ab");
  Out.Write(std::string(20, 'x'));
  EXPECT_EQ(Sink.Calls, (std::vector<std::string>{"abxxxxxx", "xxxxxxxx"}));
  Out.Write(std::string(10, 'y'));
  EXPECT_EQ(Sink.Calls, (std::vector<std::string>{"abxxxxxx", "xxxxxxxx", "xxxxxxyy"}));
  Out.Flush();
  EXPECT_EQ(Sink.Calls.back(), "yyyyyyyy");
  EXPECT_EQ(Sink.Data().size(), 2u + 20u + 10u);
}

TEST(OutStream, RandomWritesArriveWholeAndInOrder) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> size(0, 40);
  for (std::size_t bufferSize : {0u, 1u, 5u, 16u, 64u}) {
    TRecordingSink sink;
    TOutStream out(sink, bufferSize);
    std::string expected;
    for (int piece = 0; piece < 300; ++piece) {
      std::string text(size(random), static_cast<char>('a' + piece % 26));
      expected += text;
      out.Write(text);
      // What has gone on is the text so far, but for less than a buffer.
      const std::string sent = sink.Data();
      ASSERT_EQ(expected.compare(0, sent.size(), sent), 0);
      ASSERT_LT(expected.size() - sent.size(), std::max<std::size_t>(bufferSize, 1) + 1);
    }
    out.Flush();
    ASSERT_EQ(sink.Data(), expected) << bufferSize;
    for (const std::string& call : sink.Calls)
      EXPECT_FALSE(call.empty()) << "no empty writes reach the sink";
    for (std::size_t i = 0; i + 1 < sink.Calls.size(); ++i)
      EXPECT_EQ(sink.Calls[i].size(), std::max<std::size_t>(bufferSize, 1))
          << "only the flush at the end hands over less than a full buffer";
  }
}

struct TFailureCase {
  const char* Name;
  std::function<void(TOutStream&)> FailingStep;
};

TEST_F(OutStreamTest, FailedWriteRaisesAndTheLostBytesAreNotSentAgain) {
  const std::vector<TFailureCase> cases = {
      {"flush",
       [](TOutStream& out) {
         out.Write("abc");
         out.Flush();
       }},
      {"overflow",
       [](TOutStream& out) {
         out.Write("abcdef");
         out.Write("ghijk");
       }},
      {"large write", [](TOutStream& out) { out.Write(std::string(30, 'x')); }},
  };
  for (const TFailureCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecordingSink sink;
    TOutStream out(sink, BufferSize);
    sink.FailWith = EPIPE;
    try {
      c.FailingStep(out);
      ADD_FAILURE() << "no EInOutError";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.OsErrorCode(), EPIPE);
    }
    sink.FailWith = 0;
    out.Flush();
    EXPECT_TRUE(sink.Calls.empty());
    out.Write("next");
    out.Flush();
    EXPECT_EQ(sink.Data(), "next");
  }
}

TEST(StringSink, CollectsEverything) {
  TStringSink sink;
  TOutStream out(sink, 4);
  out.Write("abc");
  out.Write(std::string("d\0e", 3));
  out.Write("fghijkl");
  out.Flush();
  EXPECT_EQ(sink.Data, std::string("abcd\0efghijkl", 13));
}

// Points file descriptor 1 somewhere else for the lifetime of the object. Nothing in between
// may print: the test framework writes its messages to the same descriptor.
class TStdOutRedirect {
public:
  explicit TStdOutRedirect(int fd) {
    std::fflush(stdout);
    Saved = ::dup(STDOUT_FILENO);
    if (fd >= 0)
      ::dup2(fd, STDOUT_FILENO);
    else
      ::close(STDOUT_FILENO);
  }
  TStdOutRedirect(const TStdOutRedirect&) = delete;
  TStdOutRedirect& operator=(const TStdOutRedirect&) = delete;
  ~TStdOutRedirect() {
    ::dup2(Saved, STDOUT_FILENO);
    ::close(Saved);
  }

private:
  int Saved;
};

std::string ReadAll(int fd) {
  std::string data;
  char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) != 0;) {
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      break;
    data.append(chunk, static_cast<std::size_t>(n));
  }
  return data;
}

TEST(PlatformStdOutSink, WritesEveryByteToDescriptorOne) {
  for (const bool nonBlocking : {false, true}) {
    SCOPED_TRACE(nonBlocking ? "made non-blocking by another program" : "blocking");
    std::string text;
    for (int i = 0; i < 100000; ++i)
      text += static_cast<char>(i * 7 % 256);
    text += "\r\nend";

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    if (nonBlocking) // a full pipe then refuses a write for now: not an error
      ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    std::string received;
    // More than a pipe holds, so a reader has to empty it while the stream writes.
    std::thread reader([&] { received = ReadAll(fds[0]); });
    {
      TStdOutRedirect redirect(fds[1]);
      ::close(fds[1]);
      TOutStream out(PlatformStdOutSink(), 1000);
      out.Write(text.substr(0, 10));
      out.Write(text.substr(10, 50000));
      out.Write(text.substr(50010));
      out.Flush();
    } // closing the last write end lets the reader see the end of the data
    reader.join();
    ::close(fds[0]);
    EXPECT_EQ(received.size(), text.size());
    EXPECT_TRUE(received == text);
  }
}

struct TBadDescriptorCase {
  const char* Name;
  std::function<int()> Open; // the descriptor to put at 1, or -1 to leave 1 closed
  int Error;
};

TEST(PlatformStdOutSink, FailedWriteRaisesWithTheSystemErrorCode) {
  int fds[2] = {-1, -1};
  const std::vector<TBadDescriptorCase> cases = {
      {"closed", [] { return -1; }, EBADF},
      {"read-only", [] { return ::open("/dev/null", O_RDONLY); }, EBADF},
      {"pipe without reader",
       [&fds] {
         if (::pipe(fds) != 0)
           return -2;
         ::close(fds[0]);
         return fds[1];
       },
       EPIPE},
  };
  // Without a reader the pipe would end the process with SIGPIPE instead of failing the write.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  for (const TBadDescriptorCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int fd = c.Open();
    ASSERT_GE(fd, -1);
    int code = 0;
    bool thrown = false;
    {
      TStdOutRedirect redirect(fd);
      try {
        PlatformStdOutSink().WriteAll("some text");
      } catch (const EInOutError& error) {
        thrown = true;
        code = error.OsErrorCode();
      }
    }
    if (fd >= 0)
      ::close(fd);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(code, c.Error);
  }
  std::signal(SIGPIPE, previous);
}

} // namespace
} // namespace Orx
