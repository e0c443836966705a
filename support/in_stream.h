#pragma once
// Line reading over a byte source, as text streams read piped input: a line end is CR, LF or
// CR LF, and the byte 26 (Ctrl-Z) ends the input.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Orx {

/// Where a stream's bytes come from. Abstract so that tests can feed any bytes.
class TByteSource {
public:
  virtual ~TByteSource() = default;
  /// Reads up to capacity bytes into buffer; 0 at the end. Throws EInOutError on failure.
  virtual std::size_t ReadSome(char* buffer, std::size_t capacity) = 0;
};

/// Each operation goes on where the one before it stopped, also inside a line.
class TInStream {
public:
  explicit TInStream(TByteSource& source, std::size_t bufferSize = 64 * 1024);

  /// True at the end of the input, or when the next byte is 26.
  bool Eof();
  /// Reads one line and consumes its line end, which is not returned. Stops in front of a
  /// byte 26, which stays unread.
  std::string ReadLine();
  /// Appends everything that has arrived, each line end (CR, LF or CR LF, also when CR and LF
  /// come in different reads) as lineEnd, reading from the source at most once and only when
  /// nothing is buffered: a byte is handed over as soon as it is read, the end of a line not
  /// yet come included. At the end of the input, a last line without a line end gets lineEnd.
  /// Stops in front of a byte 26, which stays unread. Returns false once the input has ended;
  /// what all calls append is what `while (!Eof()) text += ReadLine() + lineEnd;` appends.
  bool AppendArrived(std::string& text, std::string_view lineEnd);
  /// Reads the rest of the input and keeps none of it, up to its end or a byte 26, which stays
  /// unread; the rest of a line begun by AppendArrived is dropped. Then Eof() holds.
  void SkipToEnd();

private:
  enum class TPieceEnd : std::uint8_t {
    BufferEnd, ///< the line goes on past what is buffered
    LineEnd,   ///< the line is complete: its line end is consumed, or a byte 26 follows it
    InputEnd,  ///< a byte 26 where a line would begin: no line, and the byte stays unread
  };
  /// A line or its buffered part, a view into the buffer valid until the next read.
  struct TLinePiece {
    std::string_view Text;
    TPieceEnd End;
  };

  /// Appends the lines from Pos up to the next CR or byte 26 in the buffer, each LF as
  /// lineEnd, as ScanLine would cut them.
  void AppendLfLines(std::string& text, std::string_view lineEnd);
  /// Cuts the next line, or as much of it as is buffered, out of the buffer; needs Pos < End.
  TLinePiece ScanLine();
  /// Reads a block when nothing is buffered; false at the end of the input. The block may hold
  /// nothing new: the LF of a CR LF split over two reads is skipped here.
  bool FillOnce();
  /// Makes sure an unread byte is buffered unless the source is exhausted; false at the end.
  bool FillIfEmpty();
  /// The offset of the first line end or byte 26 in the buffer at or after Pos, or End.
  std::size_t FindLineStop();
  /// The first ch at or after Pos, or End; searched for again only once Pos has passed `found`.
  std::size_t NextOf(std::size_t& found, char ch);
  /// The next CR or byte 26 from Pos on, or End: up to there only LFs end lines.
  std::size_t NextCrOrEndOfInput();

  TByteSource& Source;
  std::size_t Capacity;
  std::unique_ptr<char[]> Buffer;
  std::size_t Pos = 0;
  std::size_t End = 0;
  bool AtEnd = false;
  /// Where the first CR and the first byte 26 at or after Pos are (End: none), found once per
  /// block, since most input has neither.
  std::size_t NextCr = 0;
  std::size_t NextEndOfInput = 0;
  /// The block ended right after a CR, so an LF at the start of the next one belongs to it.
  bool SkipLf = false;
  /// A line has begun whose line end has not arrived.
  bool InLine = false;
};

/// The source over the platform's standard input. Implemented once per platform.
TByteSource& PlatformStdInSource();

} // namespace Orx
