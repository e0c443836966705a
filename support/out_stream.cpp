#include "support/out_stream.h"

namespace Orx {

TOutStream::TOutStream(TByteSink& sink, std::size_t bufferSize)
    : Sink(sink), Capacity(bufferSize == 0 ? 1 : bufferSize) {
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
  WriteRaw(text);
}

void TOutStream::WriteLineEnd() { Write("\r\n"); }

void TOutStream::WriteRaw(std::string_view bytes) {
  if (Buffer.size() + bytes.size() > Capacity) {
    FlushBuffer();
    if (bytes.size() >= Capacity) {
      // Large pieces go straight through instead of being copied into the buffer first.
      Sink.WriteAll(bytes);
      Flushed += bytes.size();
      return;
    }
  }
  Buffer.append(bytes);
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
    Sink.WriteAll(Buffer);
  } catch (...) {
    // The bytes are lost either way; a later flush must not send them a second time.
    Buffer.clear();
    throw;
  }
  Flushed += size;
  Buffer.clear();
}

} // namespace Orx
