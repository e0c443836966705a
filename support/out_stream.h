#pragma once
// A buffered byte stream. All program output goes through one of these, so that a failed write
// is always reported (as EInOutError).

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
  /// Appends CR LF, the line end of every text this program writes.
  void WriteLineEnd();
  /// Hands every buffered byte to the sink.
  void Flush();
  /// Appends bytes that reach the sink in one write when they fit in the buffer, never cut: a
  /// control sequence, which a terminal must get whole between two writes.
  void WriteWhole(std::string_view bytes);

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
