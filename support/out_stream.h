#pragma once
// A buffered byte stream: the program's standard output where that is not a terminal (a pipe,
// a file, the Windows console), so that a failed write is always reported (as EInOutError). On a
// terminal the console's terminal writer takes the bytes instead.

#include <cstddef>
#include <string>
#include <string_view>

namespace Orx {

/// Where a stream's bytes end up. Abstract so that tests can collect output in memory.
class TByteSink {
public:
  virtual ~TByteSink() = default;
  /// Writes every byte or throws EInOutError.
  virtual void WriteAll(std::string_view bytes) = 0;
};

class TOutStream {
public:
  /// Small on purpose: while the program works out its next output, a terminal goes on drawing
  /// only what the last write left it, so small writes keep it busy and big ones leave it idle.
  static constexpr std::size_t DefaultBufferSize = 4 * 1024;

  explicit TOutStream(TByteSink& sink, std::size_t bufferSize = DefaultBufferSize);
  TOutStream(const TOutStream&) = delete;
  TOutStream& operator=(const TOutStream&) = delete;
  /// Buffered bytes that were never flushed are dropped: a destructor cannot report a failure.
  ~TOutStream() = default;

  /// Appends text. Throws EInOutError when the sink fails.
  void Write(std::string_view text);
  /// Hands every buffered byte to the sink.
  void Flush();

private:
  void FlushBuffer();

  TByteSink* Sink;
  std::size_t Capacity;
  std::string Buffer;
};

/// A sink that keeps everything in a string; for tests, benchmarks and captured output.
class TStringSink : public TByteSink {
public:
  void WriteAll(std::string_view bytes) override { Data.append(bytes); }
  std::string Data;
};

} // namespace Orx
