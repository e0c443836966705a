#include "terminal/writer.h"

#include "terminal/char_width.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Orx::Terminal {
namespace {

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

/// Drops each CR that an LF follows from the size bytes at bytes; returns how many are left.
std::size_t DropReturnsBeforeLineFeeds(char* bytes, std::size_t size) {
  std::size_t kept = 0;
  std::size_t at = 0;
  for (;;) {
    const void* found = std::memchr(bytes + at, '\r', size - at);
    const std::size_t cr = found == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
    const bool dropped = cr + 1 < size && bytes[cr + 1] == '\n';
    const std::size_t end = found == nullptr ? size : dropped ? cr : cr + 1;
    if (kept != at)
      std::memmove(bytes + kept, bytes + at, end - at);
    kept += end - at;
    if (found == nullptr)
      return kept;
    at = dropped ? cr + 1 : end;
  }
}

constexpr std::string_view Backspaces = "\b\b";

/// Appends bytes at out[size], which has room for them.
void Put(char* out, std::size_t& size, std::string_view bytes) {
  if (bytes.empty())
    return; // an empty view may have no data at all
  std::memcpy(out + size, bytes.data(), bytes.size());
  size += bytes.size();
}

} // namespace

TTerminalWriter::TTerminalWriter(TTerminalDevice& device, std::size_t bufferSize)
    : Device(device), Capacity(std::max(bufferSize, MaxOwnSequence + 32)),
      ShortTextEnd(Capacity >= ShortText::MaxSize + MaxOwnSequence
                       ? Capacity - (ShortText::MaxSize + MaxOwnSequence) + 1
                       : 0),
      Buffer(new char[Capacity]), LineFeedReturns(device.LineFeedReturns()) {
  Column.SetWidth(device.Columns());
  Column.SetLineFeedReturns(LineFeedReturns);
}

void TTerminalWriter::WriteText(std::string_view bytes) {
  if (bytes.empty())
    return;
  // A combining mark after a change of colours would not join the character before it in every
  // terminal: it goes out in that character's colours, before the change.
  if (static_cast<unsigned char>(bytes[0]) >= 0xcc && !(Wanted == InForce) && !Text_.Inside())
    bytes.remove_prefix(WriteJoining(bytes));
  // Most of it: a short piece of printable text after the sequence to the colours wanted, where
  // they are not in force, all of which the buffer has room for. In one of the program's
  // backgrounds it must also end on the row it begins on. Other text goes on below, where the
  // bytes copied in vain are written over.
  if (bytes.size() <= ShortText::MaxSize && Capacity - Used >= ShortText::MaxSize + MaxOwnSequence &&
      !Text_.Inside()) {
    if (Wanted.Bg == TTerminalColors::TerminalDefault) {
      if (!(Wanted == InForce))
        WritePendingColors();
      if (ShortText::Printable<true>(Buffer.get() + Used, bytes.data(), bytes.size())) {
        AppendedPrintable(bytes.size());
        return;
      }
      if (std::memchr(bytes.data(), '\x1b', bytes.size()) == nullptr) {
        // Line ends, tabs or UTF-8, copied already: the column follows them where it can now.
        if (Followed == Used) {
          Column.Advance(bytes);
          Followed += bytes.size();
        }
        Used += bytes.size();
        return;
      }
    } else if (ShortText::Printable<false>(nullptr, bytes.data(), bytes.size()) &&
               (FollowColumn(), Column.FitsOnRow(bytes.size()))) {
      if (!(Wanted == InForce))
        WritePendingColors();
      std::memcpy(Buffer.get() + Used, bytes.data(), bytes.size());
      AppendedPrintable(bytes.size());
      return;
    }
  }
  while (!bytes.empty()) {
    if (!Text_.Inside()) {
      const std::size_t plain = TControlSequenceScanner::TextLength(bytes);
      WritePlain(bytes.substr(0, plain));
      bytes.remove_prefix(plain);
      if (bytes.empty())
        return;
      if (!(Wanted == InForce))
        WritePendingColors();
    }
    AppendSequence(bytes);
  }
}

std::size_t TTerminalWriter::WriteJoining(std::string_view bytes) {
  const std::size_t joining = JoiningLength(bytes);
  if (joining > 0) {
    const TTerminalColors wanted = Wanted;
    const bool interrupted = Interrupted;
    Wanted = InForce;
    AppendPlain(bytes.substr(0, joining));
    Wanted = wanted;
    Interrupted = interrupted;
  }
  return joining;
}

void TTerminalWriter::WritePlain(std::string_view bytes) {
  if (bytes.empty())
    return;
  if (Wanted.Bg != TTerminalColors::TerminalDefault) {
    WriteWithinRows(bytes);
    return;
  }
  if (!(Wanted == InForce))
    WritePendingColors();
  AppendPlain(bytes);
}

void TTerminalWriter::WriteWithinRows(std::string_view bytes) {
  const TTerminalColors highlight = Wanted;
  for (;;) {
    FollowColumn();
    const TRowStop stop = Column.AdvanceWithinRow(bytes);
    if (stop.Before > 0) {
      if (!(Wanted == InForce))
        WritePendingColors();
      AppendPlain(bytes.substr(0, stop.Before), true);
      bytes.remove_prefix(stop.Before);
    }
    if (stop.Kind == TRowStop::TKind::None)
      return;
    // A terminal fills a row it scrolls in with the background in force: the text's own, here.
    Wanted = {};
    WritePendingColors();
    std::string_view inTextColors;
    if (stop.Kind == TRowStop::TKind::LineEnd) {
      inTextColors = bytes.substr(0, bytes.find_first_not_of("\r\n\v\f"));
      AppendPlain(inTextColors);
    } else {
      // The character that wraps, in the text's colours, then back over it: it is drawn again
      // in the highlight's, on the row the wrap has begun.
      const std::string_view wrapping = bytes.substr(0, stop.CharLength);
      const std::string_view back = Backspaces.substr(0, static_cast<std::size_t>(stop.CharWidth));
      AppendPlain(wrapping);
      AppendPlain(back);
    }
    bytes.remove_prefix(inTextColors.size());
    Wanted = highlight;
    if (bytes.empty()) {
      // The highlight's colours come back with its next byte, not with a flush before it: the
      // text in pieces gets the bytes of the text in one.
      Interrupted = true;
      return;
    }
  }
}

void TTerminalWriter::FollowBuffered() {
  Column.Advance(std::string_view(Buffer.get() + Followed, Used - Followed));
  Followed = Used;
}

void TTerminalWriter::AppendPlain(std::string_view bytes, bool followed) {
  while (!bytes.empty()) {
    if (Used == Capacity)
      DeliverBuffer(true);
    const std::size_t taken = std::min(Capacity - Used, bytes.size());
    std::memcpy(Buffer.get() + Used, bytes.data(), taken);
    Used += taken;
    if (followed)
      Followed = Used;
    bytes.remove_prefix(taken);
  }
}

void TTerminalWriter::AppendSequence(std::string_view& bytes) {
  bool starting = !Text_.Inside();
  FollowColumn(); // the text before the sequence moves the cursor before it acts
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
    for (std::size_t i = 0; i < taken; ++i)
      ControlInSequence = ControlInSequence || (bytes[i] >= '\b' && bytes[i] <= '\r');
    Used += taken;
    Followed = Used; // a sequence's bytes are no text
    bytes.remove_prefix(taken);
  } while (Text_.Inside() && !bytes.empty());
  if (!Text_.Inside()) {
    SequenceStart = NoSequence;
    EverColored = EverColored || !Text_.Pen().IsDefault();
    const TSequence& sequence = Text_.Completed();
    Column.Act(sequence);
    // A terminal acts on a BS, HT, CR or line feed inside a control sequence; a string keeps it.
    if (ControlInSequence && sequence.Kind != TSequence::TKind::String)
      Column.Forget();
    ControlInSequence = false;
  }
}

void TTerminalWriter::AppendWhole(std::string_view bytes) {
  if (Used + bytes.size() > Capacity)
    DeliverBuffer(true);
  FollowColumn();
  Put(Buffer.get(), Used, bytes);
  Followed = Used;
}

std::uint8_t TTerminalWriter::NumberOf(TTerminalColors colors) {
  std::uint8_t& number = PairNumbers[PlaceOf(colors)];
  if (number == 0 && PairsNumbered < MaxNumberedPairs)
    number = static_cast<std::uint8_t>(++PairsNumbered);
  return number;
}

std::size_t TTerminalWriter::FormatColorSequence(char* out) {
  if (Text_.PenIsDefault()) {
    // The text in the terminal's defaults, as most text is: the sequence is kept for the pairs.
    const std::uint8_t from = InForceNumber != 0 ? InForceNumber : NumberOf(InForce);
    const std::uint8_t to = NumberOf(Wanted);
    if (from != 0 && to != 0) {
      TKeptSequence& kept = Kept[from][to];
      if (kept.Length == 0)
        FormatKept(kept);
      std::memcpy(out, &kept, MaxKeptSequence);
      return kept.Length;
    }
  }
  return FormatColorChange(Text_.Pen(), InForce, Wanted, out);
}

void TTerminalWriter::FormatKept(TKeptSequence& kept) const {
  char sequence[MaxColorChange];
  const std::size_t length = FormatColorChange(TPen{}, InForce, Wanted, sequence);
  kept.Length = static_cast<std::uint8_t>(length);
  std::memcpy(kept.Bytes, sequence, length);
}

void TTerminalWriter::WritePendingColors() {
  // The buffer may go out before the sequence goes in: it ends in the colours in force before,
  // so they are in force until the sequence is in. Formatted straight into the buffer.
  if (Capacity - Used < MaxOwnSequence)
    DeliverBuffer(true);
  FollowColumn();
  const std::size_t length = FormatColorSequence(Buffer.get() + Used);
  Used += length;
  Followed = Used;
  EverColored = EverColored || length > 0;
  TakeInForce(Wanted);
  Interrupted = false;
}

void TTerminalWriter::Flush() {
  if (!(Wanted == InForce) && !Text_.Inside() && !Interrupted)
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
  TakeInForce({});
  Flush();
}

void TTerminalWriter::DeliverBuffer(bool holdBack) {
  FollowColumn();
  if (holdBack && Text_.Inside() && SequenceStart != NoSequence && SequenceStart > 0) {
    const std::size_t kept = Used - SequenceStart;
    Deliver(SequenceStart, false);
    std::memmove(Buffer.get(), Buffer.get() + SequenceStart, kept);
    Used = Followed = kept;
    SequenceStart = 0;
    return;
  }
  if (holdBack && LineFeedReturns && !Text_.Inside() && Used > 1 && Buffer[Used - 1] == '\r') {
    // The LF that may come next would take it along.
    Deliver(Used - 1, false);
    Buffer[0] = '\r';
    Used = Followed = 1;
    return;
  }
  // A sequence that goes on past this write began before it, for good.
  const bool inside = Text_.Inside();
  Deliver(Used, inside);
  Used = Followed = 0;
  SequenceStart = NoSequence;
}

void TTerminalWriter::Deliver(std::size_t count, bool endsInSequence) {
  // What the terminal holds once it has the bytes: the text's state, under the colours in force.
  Upcoming.CopyFrom(Text_, endsInSequence);
  Upcoming.SetPen(WithColors(Text_.Pen(), InForce));
  // A resize shows from the next bytes on; those already buffered were laid out before it.
  Column.SetWidth(Device.Columns());
  if (LineFeedReturns)
    count = DropReturnsBeforeLineFeeds(Buffer.get(), count);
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
    Wanted = {};
    TakeInForce({});
    Used = Followed = 0;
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

} // namespace Orx::Terminal
