#pragma once
// Line reading over a byte source, as text streams read piped input: a line end is CR, LF or
// CR LF, and the byte 26 (Ctrl-Z) ends the input.

#include <cstddef>
#include <string>

namespace Orx {

/// Where a stream's bytes come from. Abstract so that tests can feed any bytes.
class TByteSource {
public:
  virtual ~TByteSource() = default;
  /// Reads up to capacity bytes into buffer; 0 at the end. Throws EInOutError on failure.
  virtual std::size_t ReadSome(char* buffer, std::size_t capacity) = 0;
};

class TInStream {
public:
  explicit TInStream(TByteSource& source, std::size_t bufferSize = 64 * 1024);

  /// True at the end of the input, or when the next byte is 26.
  bool Eof();
  /// Reads one line and consumes its line end, which is not returned. Stops in front of a
  /// byte 26, which stays unread.
  std::string ReadLine();

private:
  /// Makes sure an unread byte is buffered unless the source is exhausted; false at the end.
  bool FillIfEmpty();

  TByteSource& Source;
  std::string Buffer;
  std::size_t Pos = 0;
  std::size_t Capacity;
  bool AtEnd = false;
};

/// The source over the platform's standard input. Implemented once per platform.
TByteSource& PlatformStdInSource();

} // namespace Orx
