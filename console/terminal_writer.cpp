#include "console/terminal_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Orx::Console {
namespace {

/// Room for the longest sequence of the program's own, which always goes out whole.
constexpr std::size_t MaxOwnSequence = 2 + MaxPenParameters + 1;
constexpr std::size_t MinimumBufferSize = MaxOwnSequence + 32;

constexpr std::string_view Cancel = "\x18";         // CAN: gives up a control sequence
constexpr std::string_view StringTerminator = "\x1b\\"; // ST: ends a string
constexpr std::string_view ResetSequence = "\x1b[0m";
constexpr std::string_view LinkClose = "\x1b]8;;\x1b\\"; // OSC 8 without an address

std::string_view CloseBytes(TSequenceClose close) {
  switch (close) {
  case TSequenceClose::None:
    return {};
  case TSequenceClose::Cancel:
    return Cancel;
  case TSequenceClose::EndString:
    return StringTerminator;
  }
  return {};
}

/// Up to this many bytes, copying a text eight bytes at a time and looking for an ESC on the
/// way costs less than the calls to the library that do it.
constexpr std::size_t ShortText = 64;

/// Copies the word of bytes at from to to and tells whether one of them is an ESC.
template <typename TWord>
bool CopyWord(char* to, const char* from) {
  constexpr TWord Ones = static_cast<TWord>(0x0101010101010101u);
  TWord word;
  std::memcpy(&word, from, sizeof word);
  std::memcpy(to, &word, sizeof word);
  const TWord escZero = word ^ (Ones * 0x1b); // a zero byte where an ESC is
  return ((escZero - Ones) & ~escZero & (Ones * 0x80)) != 0;
}

bool CopyEight(char* to, const char* from) { return CopyWord<std::uint64_t>(to, from); }

/// Copies size bytes, at most ShortText, to out, which has room for them, and tells whether
/// none of them is an ESC. Words that overlap cover the sizes that are not multiples of eight.
bool CopyPlain(char* out, const char* data, std::size_t size) {
  if (size < 4) {
    bool esc = false;
    for (std::size_t i = 0; i < size; ++i) {
      out[i] = data[i];
      esc = esc || data[i] == '\x1b';
    }
    return !esc;
  }
  if (size < 8) {
    const bool escFirst = CopyWord<std::uint32_t>(out, data);
    return !(CopyWord<std::uint32_t>(out + size - 4, data + size - 4) || escFirst);
  }
  bool esc = false;
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8)
    esc = CopyEight(out + at, data + at) || esc;
  if (at < size)
    esc = CopyEight(out + size - 8, data + size - 8) || esc;
  return !esc;
}

/// Appends bytes at out[size], which has room for them.
void Put(char* out, std::size_t& size, std::string_view bytes) {
  if (bytes.empty())
    return; // an empty view may have no data at all
  std::memcpy(out + size, bytes.data(), bytes.size());
  size += bytes.size();
}

} // namespace

TTerminalWriter::TTerminalWriter(TTerminalDevice& device, std::size_t bufferSize)
    : Device(device), Capacity(std::max(bufferSize, MinimumBufferSize)),
      Buffer(new char[Capacity]) {}

void TTerminalWriter::Text(std::string_view bytes) {
  // Most of it: a short piece of plain text after the sequence to the colours wanted, where
  // they are not in force, all of which the buffer has room for. Text with an ESC goes on below,
  // where the bytes copied in vain are written over.
  if (bytes.size() <= ShortText && Capacity - Used >= ShortText + MaxOwnSequence &&
      !Text_.Inside()) {
    if (!(Wanted == InForce))
      WritePendingColors();
    if (CopyPlain(Buffer.get() + Used, bytes.data(), bytes.size())) {
      Used += bytes.size();
      return;
    }
  }
  while (!bytes.empty()) {
    if (!Text_.Inside()) {
      if (!(Wanted == InForce))
        WritePendingColors();
      const std::size_t plain = TControlSequenceScanner::TextLength(bytes);
      AppendPlain(bytes.substr(0, plain));
      bytes.remove_prefix(plain);
      if (bytes.empty())
        return;
    }
    AppendSequence(bytes);
  }
}

void TTerminalWriter::AppendPlain(std::string_view bytes) {
  while (!bytes.empty()) {
    if (Used == Capacity)
      DeliverBuffer(true);
    const std::size_t taken = std::min(Capacity - Used, bytes.size());
    std::memcpy(Buffer.get() + Used, bytes.data(), taken);
    Used += taken;
    bytes.remove_prefix(taken);
  }
}

void TTerminalWriter::AppendSequence(std::string_view& bytes) {
  bool starting = !Text_.Inside();
  do {
    if (Used == Capacity)
      DeliverBuffer(true);
    if (starting) {
      SequenceStart = Used;
      starting = false;
    }
    // Read no further than the buffer takes, so that the state read is always the state at the
    // end of the buffer.
    const std::size_t taken = Text_.FeedSequence(bytes.substr(0, Capacity - Used));
    std::memcpy(Buffer.get() + Used, bytes.data(), taken);
    Used += taken;
    bytes.remove_prefix(taken);
  } while (Text_.Inside() && !bytes.empty());
  if (!Text_.Inside()) {
    SequenceStart = NoSequence;
    EverColored = EverColored || !Text_.Pen().IsDefault();
  }
}

void TTerminalWriter::AppendWhole(std::string_view bytes) {
  if (Used + bytes.size() > Capacity)
    DeliverBuffer(true);
  Put(Buffer.get(), Used, bytes);
}

std::size_t TTerminalWriter::FormatColorSequence(char* out) {
  if (Text_.PenIsDefault()) {
    // The text in the terminal's defaults, as most text is: the sequences of the sixteen
    // colours alone, which a reset ends. A few pairs of colours come again and again.
    const std::uint32_t key = KeyOf(InForce) | KeyOf(Wanted) << 16;
    TSgrSlot& slot = SgrCache[(key * 0x9E3779B1u) >> (32 - SgrCacheBits)];
    if (slot.Key != key) {
      slot.Key = key;
      slot.Length = static_cast<std::uint8_t>(FormatSgrTransitionAt(InForce, Wanted, slot.Bytes));
    }
    std::memcpy(out, slot.Bytes, MaxSgrLength);
    return slot.Length;
  }
  // Only the colours differ between the two pens; naming the sides that change is mostly
  // shortest, a reset and the whole pen sometimes.
  const TPen& text = Text_.Pen();
  const TPen from = WithColors(text, InForce);
  const TPen to = WithColors(text, Wanted);
  char change[MaxPenParameters];
  const std::size_t changeLength = FormatColorChange(from, to, change);
  if (changeLength == 0)
    return 0;
  char whole[MaxPenParameters];
  const std::size_t wholeLength = FormatPen(to, whole);
  const bool reset = wholeLength < changeLength;
  std::size_t length = 0;
  Put(out, length, "\x1b[");
  Put(out, length, reset ? std::string_view(whole, wholeLength)
                         : std::string_view(change, changeLength));
  Put(out, length, "m");
  return length;
}

void TTerminalWriter::WritePendingColors() {
  // The buffer may go out before the sequence goes in: it ends in the colours in force before,
  // so they are in force until the sequence is in. Formatted straight into the buffer.
  if (Capacity - Used < MaxOwnSequence)
    DeliverBuffer(true);
  const std::size_t length = FormatColorSequence(Buffer.get() + Used);
  Used += length;
  EverColored = EverColored || length > 0;
  InForce = Wanted;
}

void TTerminalWriter::Flush() {
  if (!(Wanted == InForce) && !Text_.Inside())
    WritePendingColors();
  DeliverBuffer(false);
}

void TTerminalWriter::EndText() {
  const bool linkOpen = Text_.LinkOpenOnceClosed();
  if (Text_.Inside()) {
    AppendWhole(CloseBytes(Text_.CloseNeeded()));
    Text_.CloseSequence();
    SequenceStart = NoSequence;
  }
  if (linkOpen) {
    AppendWhole(LinkClose);
    Text_.CloseLink();
  }
  Wanted = {};
  if (!WithColors(Text_.Pen(), InForce).IsDefault()) {
    AppendWhole(ResetSequence);
    Text_.ResetPen();
  }
  InForce = {};
  Flush();
}

void TTerminalWriter::DeliverBuffer(bool holdBack) {
  if (holdBack && Text_.Inside() && SequenceStart != NoSequence && SequenceStart > 0) {
    const std::size_t kept = Used - SequenceStart;
    Deliver(SequenceStart, false);
    std::memmove(Buffer.get(), Buffer.get() + SequenceStart, kept);
    Used = kept;
    SequenceStart = 0;
    return;
  }
  // A sequence that goes on past this write began before it, for good.
  const bool inside = Text_.Inside();
  Deliver(Used, inside);
  Used = 0;
  SequenceStart = NoSequence;
}

void TTerminalWriter::Deliver(std::size_t count, bool endsInSequence) {
  // What the terminal holds once it has the bytes: the text's state, under the colours in force.
  Upcoming.CopyFrom(Text_, endsInSequence);
  Upcoming.SetPen(WithColors(Text_.Pen(), InForce));
  Chunk = std::string_view(Buffer.get(), count);
  Reached = &Delivered;
  try {
    Device.Write(Chunk, *this);
  } catch (...) {
    // Whatever the terminal took is its state now, the rest is lost: the text goes on from
    // there, so that ending it closes what the terminal has open.
    if (Reached != &Delivered)
      Delivered.CopyFrom(*Reached, true);
    Text_.CopyFrom(Delivered, true);
    InForce = Wanted = {};
    Used = 0;
    SequenceStart = NoSequence;
    throw;
  }
  Delivered.CopyFrom(Upcoming, true);
}

bool TTerminalWriter::FormatMend(std::size_t delivered, TTerminalMend& mend) {
  if (delivered == Chunk.size()) {
    Reached = &Upcoming;
  } else {
    // Cut short by a signal or a terminal that takes no more: read what it took.
    Scratch.CopyFrom(Delivered, true);
    Scratch.Feed(Chunk.substr(0, delivered));
    Reached = &Scratch;
  }
  const TPen& pen = Reached->Pen();
  const TSequenceClose close = Reached->CloseNeeded();
  const bool link = Reached->LinkOpen() || Reached->LinkOpenOnceClosed();
  if (MendFormatted && close == TSequenceClose::None && MendClose == TSequenceClose::None &&
      !link && !MendLink && MendColored == EverColored && pen == MendPen)
    return false;
  MendFormatted = true;
  MendPen = pen;
  MendClose = close;
  MendLink = link;
  MendColored = EverColored;

  mend.LeaveSize = 0;
  Put(mend.Leave, mend.LeaveSize, CloseBytes(close));
  if (Reached->LinkOpenOnceClosed())
    Put(mend.Leave, mend.LeaveSize, LinkClose);
  if (!pen.IsDefault())
    Put(mend.Leave, mend.LeaveSize, ResetSequence);
  // A reset first on the way back: whatever ran while the program was stopped may have left
  // its own colours. Then the sequence in progress once more, which the leave cut short.
  mend.ResumeSize = 0;
  if (EverColored || !pen.IsDefault()) {
    char parameters[MaxPenParameters];
    Put(mend.Resume, mend.ResumeSize, "\x1b[");
    Put(mend.Resume, mend.ResumeSize, {parameters, FormatPen(pen, parameters)});
    Put(mend.Resume, mend.ResumeSize, "m");
  }
  if (Reached->LinkOpen())
    Put(mend.Resume, mend.ResumeSize, Reached->LinkOpening());
  Put(mend.Resume, mend.ResumeSize, Reached->OpenSequence());
  return true;
}

} // namespace Orx::Console
