#pragma once
// A buffered byte stream. All program output goes through one of these, so that a failed write
// is always reported (as EInOutError) and colour changes can travel in order with the text.

#include <cstddef>
#include <cstdint>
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

class TOutStream;

/// Called before a stream takes text and when it is flushed, so that a console layer can put
/// pending colour sequences in front of the text they apply to.
class TOutputHook {
public:
  virtual ~TOutputHook() = default;
  virtual void BeforeOutput(TOutStream& out) = 0;
};

class TOutStream {
public:
  /// Small on purpose. A terminal takes little at a time: while the program works out its next
  /// output, the terminal goes on drawing only what the last write left it, so small writes keep
  /// it busy and big ones leave it idle while the program works. Measured on a Linux
  /// pseudo-terminal with 3 ns of work per byte between writes: 4 KiB writes took no longer than
  /// writing without any work, 16 KiB ones 30 % longer, 128 KiB ones 60 %; the call per write
  /// costs little next to that.
  static constexpr std::size_t DefaultBufferSize = 4 * 1024;

  explicit TOutStream(TByteSink& sink, std::size_t bufferSize = DefaultBufferSize);
  TOutStream(const TOutStream&) = delete;
  TOutStream& operator=(const TOutStream&) = delete;
  /// Buffered bytes that were never flushed are dropped: a destructor cannot report a failure.
  ~TOutStream() = default;

  /// Appends text; runs the hook first. Throws EInOutError when the sink fails.
  void Write(std::string_view text);
  /// Appends CR LF, the line end of every text this program writes.
  void WriteLineEnd();
  /// Runs the hook, then hands every buffered byte to the sink.
  void Flush();
  /// Appends bytes without running the hook: for the hook's own control sequences. A piece
  /// that fits in the buffer reaches the sink in one write, never cut, so that a terminal
  /// stands between two sequences whenever a write ends.
  void WriteRaw(std::string_view bytes);

  /// Installs (or, with nullptr, removes) the hook; the stream does not own it.
  void SetHook(TOutputHook* hook) { Hook = hook; }
  TOutputHook* GetHook() const { return Hook; }

  /// Sends the bytes to sink from now on, buffered ones included; returns the sink before. A
  /// console layer puts itself in between, to see each write that reaches the terminal.
  TByteSink& ReplaceSink(TByteSink& sink);

  /// Number of bytes taken so far, flushed or not.
  std::uint64_t BytesWritten() const { return Flushed + Buffer.size(); }

private:
  void RunHook();
  /// Appends bytes, handing every full buffer to the sink.
  void Append(std::string_view bytes);
  void FlushBuffer();

  TByteSink* Sink;
  TOutputHook* Hook = nullptr;
  bool InHook = false;
  std::size_t Capacity;
  std::string Buffer;
  std::uint64_t Flushed = 0;
};

/// A sink that keeps everything in a string; for tests, benchmarks and captured output.
class TStringSink : public TByteSink {
public:
  void WriteAll(std::string_view bytes) override { Data.append(bytes); }
  std::string Data;
};

} // namespace Orx
