#include "support/out_stream.h"

namespace Orx {

TOutStream::TOutStream(TByteSink& sink, std::size_t bufferSize)
    : Sink(&sink), Capacity(bufferSize == 0 ? 1 : bufferSize) {
  Buffer.reserve(Capacity);
}

void TOutStream::Write(std::string_view text) {
  // Every write but the last of a flush hands over a full buffer: a big piece of text is cut
  // rather than passed on whole, so that the sink takes the same size at a time however the
  // text was split up.
  while (Buffer.size() + text.size() > Capacity) {
    const std::size_t room = Capacity - Buffer.size();
    Buffer.append(text.substr(0, room));
    text.remove_prefix(room);
    FlushBuffer();
  }
  Buffer.append(text);
}

void TOutStream::Flush() { FlushBuffer(); }

void TOutStream::FlushBuffer() {
  if (Buffer.empty())
    return;
  try {
    Sink->WriteAll(Buffer);
  } catch (...) {
    // The bytes are lost either way; a later flush must not send them a second time.
    Buffer.clear();
    throw;
  }
  Buffer.clear();
}

} // namespace Orx
