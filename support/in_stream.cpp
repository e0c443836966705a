#include "support/in_stream.h"

#include <cstring>

namespace Orx {
namespace {

constexpr char EndOfInputByte = 26;

} // namespace

TInStream::TInStream(TByteSource& source, std::size_t bufferSize)
    : Source(source), Capacity(bufferSize == 0 ? 1 : bufferSize) {}

bool TInStream::FillIfEmpty() {
  while (Pos == Buffer.size()) {
    if (AtEnd)
      return false;
    Buffer.resize(Capacity);
    const std::size_t n = Source.ReadSome(Buffer.data(), Buffer.size());
    Buffer.resize(n);
    Pos = 0;
    if (n == 0)
      AtEnd = true;
  }
  return true;
}

bool TInStream::Eof() { return !FillIfEmpty() || Buffer[Pos] == EndOfInputByte; }

std::string TInStream::ReadLine() {
  std::string line;
  while (FillIfEmpty()) {
    const char* start = Buffer.data() + Pos;
    const std::size_t left = Buffer.size() - Pos;
    std::size_t n = 0;
    while (n < left && start[n] != '\n' && start[n] != '\r' && start[n] != EndOfInputByte)
      ++n;
    line.append(start, n);
    Pos += n;
    if (n == left)
      continue; // the line goes on in the next block
    const char stop = Buffer[Pos];
    if (stop == EndOfInputByte)
      return line; // left unread: Eof() reports it
    ++Pos;
    // A CR may be the first half of CR LF, even when the LF arrives in the next block.
    if (stop == '\r' && FillIfEmpty() && Buffer[Pos] == '\n')
      ++Pos;
    return line;
  }
  return line;
}

} // namespace Orx
