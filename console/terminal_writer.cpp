#include "console/terminal_writer.h"

#include <algorithm>
#include <cstring>

namespace Orx::Console {
namespace {

/// Room for the longest sequence of the program's own, which always goes out whole.
constexpr std::size_t MaxOwnSequence = 2 + MaxPenParameters + 1;
constexpr std::size_t MinimumBufferSize = MaxOwnSequence + 32;

constexpr std::string_view Cancel = "\x18";         // CAN: gives up a control sequence
constexpr std::string_view StringTerminator = "\x1b\\"; // ST: ends a string
constexpr std::string_view ResetSequence = "\x1b[0m";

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

/// Up to this many bytes a loop looks for an ESC faster than a call does.
constexpr std::size_t ShortText = 64;

bool HasEsc(std::string_view bytes) {
  for (const char ch : bytes)
    if (ch == '\x1b')
      return true;
  return false;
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
  // Most of it: a short piece of plain text in the colours in force, which the buffer takes.
  if (!Text_.Inside() && Wanted == InForce && bytes.size() <= Capacity - Used &&
      bytes.size() <= ShortText && !HasEsc(bytes)) {
    std::memcpy(Buffer.get() + Used, bytes.data(), bytes.size());
    Used += bytes.size();
    return;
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

std::size_t TTerminalWriter::FormatColorSequence(char* out) const {
  if (Text_.PenIsDefault()) {
    // The text in the terminal's defaults, as most text is: the sequences of the sixteen
    // colours alone, which a reset ends.
    char sequence[MaxSgrLength];
    const std::size_t length = FormatSgrTransition(InForce, Wanted, sequence);
    std::memcpy(out, sequence, length);
    return length;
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
  if (Text_.Inside()) {
    AppendWhole(CloseBytes(Text_.CloseNeeded()));
    Text_.CloseSequence();
    SequenceStart = NoSequence;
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
  if (MendFormatted && close == TSequenceClose::None && MendClose == TSequenceClose::None &&
      MendColored == EverColored && pen == MendPen)
    return false;
  MendFormatted = true;
  MendPen = pen;
  MendClose = close;
  MendColored = EverColored;

  mend.LeaveSize = 0;
  Put(mend.Leave, mend.LeaveSize, CloseBytes(close));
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
  Put(mend.Resume, mend.ResumeSize, Reached->OpenSequence());
  return true;
}

} // namespace Orx::Console
