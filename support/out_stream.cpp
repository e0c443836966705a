#include "support/out_stream.h"

namespace Orx {

TOutStream::TOutStream(TByteSink& sink, std::size_t bufferSize)
    : Sink(&sink), Capacity(bufferSize == 0 ? 1 : bufferSize) {
  Buffer.reserve(Capacity);
}

void TOutStream::RunHook() {
  // The hook writes through WriteRaw, which never calls back; the guard keeps a hook that
  // writes text from recursing forever.
  if (Hook == nullptr || InHook)
    return;
  InHook = true;
  try {
    Hook->BeforeOutput(*this);
  } catch (...) {
    InHook = false;
    throw;
  }
  InHook = false;
}

void TOutStream::Write(std::string_view text) {
  if (text.empty())
    return;
  RunHook();
  Append(text);
}

void TOutStream::WriteLineEnd() { Write("\r\n"); }

void TOutStream::WriteRaw(std::string_view bytes) {
  if (bytes.size() <= Capacity && Buffer.size() + bytes.size() > Capacity)
    FlushBuffer();
  Append(bytes);
}

void TOutStream::Append(std::string_view bytes) {
  // Every write but the last of a flush hands over a full buffer: a big piece of text is cut
  // rather than passed on whole, so that the sink takes the same size at a time however the
  // text was split up.
  while (Buffer.size() + bytes.size() > Capacity) {
    const std::size_t room = Capacity - Buffer.size();
    Buffer.append(bytes.substr(0, room));
    bytes.remove_prefix(room);
    FlushBuffer();
  }
  Buffer.append(bytes);
}

TByteSink& TOutStream::ReplaceSink(TByteSink& sink) {
  TByteSink& previous = *Sink;
  Sink = &sink;
  return previous;
}

void TOutStream::Flush() {
  RunHook();
  FlushBuffer();
}

void TOutStream::FlushBuffer() {
  if (Buffer.empty())
    return;
  const std::size_t size = Buffer.size();
  try {
    Sink->WriteAll(Buffer);
  } catch (...) {
    // The bytes are lost either way; a later flush must not send them a second time.
    Buffer.clear();
    throw;
  }
  Flushed += size;
  Buffer.clear();
}

} // namespace Orx
