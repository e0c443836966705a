#include "support/in_stream.h"

#include <cstring>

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

bool TInStream::FillIfEmpty() {
  while (Pos == End) {
    if (AtEnd)
      return false;
    End = Source.ReadSome(Buffer.get(), Capacity);
    Pos = 0;
    ++Fills;
    if (End == 0)
      AtEnd = true;
  }
  return true;
}

bool TInStream::Eof() { return !FillIfEmpty() || Buffer[Pos] == EndOfInputByte; }

std::size_t TInStream::FindLineStop() {
  // Most input has no CR and no byte 26 at all: each is looked for once per block, and a line
  // costs one search for its LF.
  const char* data = Buffer.get();
  if (StopsFilled != Fills) {
    StopsFilled = Fills;
    NextCr = FindByte(data, Pos, End, '\r');
    NextEndOfInput = FindByte(data, Pos, End, EndOfInputByte);
  }
  if (NextCr < Pos)
    NextCr = FindByte(data, Pos, End, '\r');
  if (NextEndOfInput < Pos)
    NextEndOfInput = FindByte(data, Pos, End, EndOfInputByte);
  const std::size_t otherStop = NextCr < NextEndOfInput ? NextCr : NextEndOfInput;
  return FindByte(data, Pos, otherStop, '\n');
}

void TInStream::ConsumeLineEnd() {
  const char ch = Buffer[Pos++];
  // A CR may be the first half of CR LF, even when the LF arrives in the next block.
  if (ch == '\r' && FillIfEmpty() && Buffer[Pos] == '\n')
    ++Pos;
}

std::string TInStream::ReadLine() {
  std::string line;
  while (FillIfEmpty()) {
    const std::size_t stop = FindLineStop();
    line.append(Buffer.get() + Pos, stop - Pos);
    Pos = stop;
    if (stop == End)
      continue; // the line goes on in the next block
    const char ch = Buffer[Pos];
    if (ch == EndOfInputByte)
      return line; // left unread: Eof() reports it
    ConsumeLineEnd();
    return line;
  }
  return line;
}

void TInStream::AppendAllLines(std::string& text, std::string_view lineEnd) {
  ReserveFor(text);
  bool inLine = false; // a line has begun and its line end is not appended yet
  while (FillIfEmpty()) {
    if (!inLine && Buffer[Pos] == EndOfInputByte)
      return;
    inLine = true;
    const std::size_t stop = FindLineStop();
    text.append(Buffer.get() + Pos, stop - Pos);
    Pos = stop;
    if (stop == End)
      continue; // the line goes on in the next block
    const char ch = Buffer[Pos];
    text.append(lineEnd);
    inLine = false;
    if (ch == EndOfInputByte)
      return; // left unread, as ReadLine leaves it
    ConsumeLineEnd();
  }
  if (inLine)
    text.append(lineEnd);
}

bool TInStream::AppendArrivedLines(std::string& text, std::string_view lineEnd) {
  if (Ended)
    return false;
  if (!FillIfEmpty()) {
    if (!Partial.empty())
      text.append(Partial).append(lineEnd);
    Partial.clear();
    Ended = true;
    return false;
  }
  if (SkipLf) {
    SkipLf = false;
    if (Buffer[Pos] == '\n')
      ++Pos;
  }
  while (Pos < End) {
    const std::size_t stop = FindLineStop();
    if (stop == End) {
      Partial.append(Buffer.get() + Pos, End - Pos);
      Pos = End;
      break;
    }
    const char ch = Buffer[stop];
    // A byte 26 at the very start of a line ends the input without adding a line.
    const bool lineBegun = !Partial.empty() || stop > Pos;
    if (ch != EndOfInputByte || lineBegun) {
      text.append(Partial).append(Buffer.get() + Pos, stop - Pos).append(lineEnd);
      Partial.clear();
    }
    Pos = stop;
    if (ch == EndOfInputByte) {
      Ended = true;
      return false;
    }
    ++Pos;
    if (ch == '\r') {
      if (Pos == End)
        SkipLf = true;
      else if (Buffer[Pos] == '\n')
        ++Pos;
    }
  }
  return true;
}

void TInStream::SkipToEnd() {
  Partial.clear();
  SkipLf = false;
  Ended = true;
  while (FillIfEmpty()) {
    Pos = FindByte(Buffer.get(), Pos, End, EndOfInputByte);
    if (Pos < End)
      return;
  }
}

void TInStream::ReserveFor(std::string& text) {
  // Growing a string of hundreds of megabytes by doubling copies it over and over and touches
  // twice the memory. Line ends may grow (LF becomes CR LF): an eighth more covers lines of eight
  // bytes and up; the pages reserved beyond what is used are never touched.
  const std::uint64_t hint = Source.SizeHint();
  const std::uint64_t room = text.max_size() - text.size();
  if (hint == 0 || hint > room / 2)
    return;
  text.reserve(text.size() + static_cast<std::size_t>(hint + hint / 8));
}

} // namespace Orx
