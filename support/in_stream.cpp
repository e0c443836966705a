#include "support/in_stream.h"

#include "support/line_feeds.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace Orx {
namespace {

constexpr char EndOfInputByte = 26;

/// The offset of the first ch in data[from, end), or end.
std::size_t FindByte(const char* data, std::size_t from, std::size_t end, char ch) {
  const void* found = std::memchr(data + from, ch, end - from);
  return found == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(found) - data);
}

} // namespace

TInStream::TInStream(TByteSource& source, std::size_t bufferSize)
    : Source(source), Capacity(bufferSize == 0 ? 1 : bufferSize),
      Buffer(new char[Capacity]) {}

bool TInStream::FillOnce() {
  if (Pos < End)
    return true;
  if (AtEnd)
    return false;
  End = Source.ReadSome(Buffer.get(), Capacity);
  Pos = 0;
  if (End == 0) {
    AtEnd = true;
    return false;
  }
  if (std::exchange(SkipLf, false) && Buffer[0] == '\n')
    Pos = 1;
  NextCr = FindByte(Buffer.get(), Pos, End, '\r');
  NextEndOfInput = FindByte(Buffer.get(), Pos, End, EndOfInputByte);
  return true;
}

bool TInStream::FillIfEmpty() {
  while (Pos == End)
    if (!FillOnce())
      return false;
  return true;
}

bool TInStream::Eof() { return !FillIfEmpty() || Buffer[Pos] == EndOfInputByte; }

std::size_t TInStream::NextOf(std::size_t& found, char ch) {
  if (found < Pos)
    found = FindByte(Buffer.get(), Pos, End, ch);
  return found;
}

std::size_t TInStream::NextCrOrEndOfInput() {
  const std::size_t cr = NextOf(NextCr, '\r');
  const std::size_t endOfInput = NextOf(NextEndOfInput, EndOfInputByte);
  return cr < endOfInput ? cr : endOfInput;
}

std::size_t TInStream::FindLineStop() {
  // A line costs one search for its LF, bounded by the CR or byte 26 ahead, if any.
  return FindByte(Buffer.get(), Pos, NextCrOrEndOfInput(), '\n');
}

TInStream::TLinePiece TInStream::ScanLine() {
  const std::size_t start = Pos;
  const std::size_t stop = FindLineStop();
  const std::string_view text(Buffer.get() + start, stop - start);
  if (stop == End) {
    Pos = End;
    InLine = true;
    return {text, TPieceEnd::BufferEnd};
  }
  const bool lineBegun = InLine || stop > start;
  InLine = false;
  if (Buffer[stop] == EndOfInputByte) {
    Pos = stop; // left unread, so that every read after this one stops at it too
    return {text, lineBegun ? TPieceEnd::LineEnd : TPieceEnd::InputEnd};
  }
  Pos = stop + 1;
  if (Buffer[stop] == '\r') {
    // A CR may be the first half of CR LF, even when the LF arrives with the next read.
    if (Pos == End)
      SkipLf = true;
    else if (Buffer[Pos] == '\n')
      ++Pos;
  }
  return {text, TPieceEnd::LineEnd};
}

std::string TInStream::ReadLine() {
  std::string line;
  while (FillIfEmpty()) {
    const TLinePiece piece = ScanLine();
    line.append(piece.Text);
    if (piece.End != TPieceEnd::BufferEnd)
      break;
  }
  InLine = false;
  return line;
}

bool TInStream::AppendArrived(std::string& text, std::string_view lineEnd) {
  if (!FillOnce()) {
    if (InLine)
      text.append(lineEnd);
    InLine = false;
    return false;
  }
  while (Pos < End) {
    AppendLfLines(text, lineEnd);
    if (Pos == End)
      break;
    const TLinePiece piece = ScanLine();
    text.append(piece.Text);
    if (piece.End == TPieceEnd::LineEnd)
      text.append(lineEnd);
    else if (piece.End == TPieceEnd::InputEnd)
      return false;
  }
  return true;
}

void TInStream::AppendLfLines(std::string& text, std::string_view lineEnd) {
  // Up to the next CR or byte 26, which ScanLine takes care of, only LFs end lines: the bytes
  // go over in blocks, through a chunk small enough to stay in the cache.
  const std::size_t stop = NextCrOrEndOfInput();
  if (stop == Pos)
    return;
  std::string_view lines(Buffer.get() + Pos, stop - Pos);
  text.reserve(text.size() + lines.size() * std::max<std::size_t>(lineEnd.size(), 1));
  if (lineEnd.size() > MaxLineEndSize)
    throw std::length_error("line end longer than the copy takes");
  char chunk[4096];
  while (!lines.empty())
    text.append(chunk, CopyLineFeedsAs(lines, chunk, sizeof chunk, lineEnd));
  InLine = Buffer[stop - 1] != '\n';
  Pos = stop;
}

void TInStream::SkipToEnd() {
  InLine = false;
  while (FillIfEmpty()) {
    Pos = NextOf(NextEndOfInput, EndOfInputByte);
    if (Pos < End)
      return;
  }
}

} // namespace Orx
