#include "terminal/cursor_column.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "support/printable_ascii.h"
#include "terminal/char_width.h"

namespace Orx::Terminal {
namespace {

using namespace Ascii;
constexpr int TabStop = 8;

// The private modes that move the cursor's column or change how it moves.
constexpr int ColumnMode = 3; // DECCOLM: 80 or 132 columns
constexpr int OriginMode = 6;
constexpr int AutoWrapMode = 7;
constexpr int LeftRightMarginMode = 69;
constexpr int NewLineMode = 20; // an ANSI mode: LF returns the carriage too

bool IsContinuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }
bool EndsRow(unsigned char byte) {
  return byte == CarriageReturn || byte == LineFeed || byte == VerticalTab || byte == FormFeed;
}

/// The first parameter, or the second, of a CSI; fallback where it is absent, empty or 0.
int NumberAt(std::string_view parameters, int index, int fallback) {
  int at = 0;
  int found = fallback;
  ForEachParameter(parameters, [&](std::string_view field) {
    if (at++ == index) {
      const int value = ParameterNumber(field.substr(0, field.find(':')));
      found = value > 0 ? value : fallback;
    }
  });
  return found;
}

bool HasParameter(std::string_view parameters, int wanted) {
  bool found = false;
  ForEachParameter(parameters,
                   [&](std::string_view field) { found = found || ParameterNumber(field) == wanted; });
  return found;
}

} // namespace

void TCursorColumn::SetWidth(int columns) {
  if (columns == Width_)
    return;
  const TRoomKeeper keeper{*this};
  // Text written while the width was unknown has made the column unknown already.
  if (Width_ != 0)
    Known_ = false;
  Width_ = columns;
}

bool TCursorColumn::Tracking() {
  if (Width_ == 0)
    Known_ = false; // without the width, no character can be placed
  return Known_;
}

void TCursorColumn::Advance(std::string_view bytes) {
  // Most text is printable ASCII from its last carriage return on: then the column is the
  // count of those bytes, read from the end.
  const std::size_t printable = PrintableAsciiTail(bytes.data(), bytes.size());
  const std::size_t end = bytes.size() - printable;
  if (end > 0) {
    if (!EndsInReturn(bytes.substr(0, end))) {
      FollowFromLastReturn(bytes);
      return;
    }
    StartRow();
    KeepRoom();
  }
  AdvancePrintable(printable);
}

void TCursorColumn::FollowFromLastReturn(std::string_view bytes) {
  const TRoomKeeper keeper{*this};
  const std::size_t from = AfterLastReturn(bytes);
  if (from > 0)
    StartRow();
  Follow(bytes.substr(from));
}

void TCursorColumn::Follow(std::string_view bytes) {
  std::size_t from = 0;
  while (from < bytes.size() && Known_) {
    std::size_t printable = from;
    if (Needed == 0)
      printable += PrintableAsciiLength(bytes.data() + from, bytes.size() - from);
    AdvanceOverPrintable(printable - from);
    if (printable < bytes.size())
      Step(static_cast<unsigned char>(bytes[printable++]));
    from = printable;
  }
}

void TCursorColumn::StartRow() {
  Needed = 0;
  Col = 0;
  Known_ = Certain();
}

bool TCursorColumn::IsReturn(unsigned char byte) const {
  return byte == CarriageReturn || (LineFeedReturns && byte == LineFeed);
}

bool TCursorColumn::EndsInReturn(std::string_view bytes) const {
  // A line feed after a return keeps the first column: the CR LF of every line end.
  std::size_t end = bytes.size();
  while (end > 0 && EndsRow(static_cast<unsigned char>(bytes[end - 1])) &&
         !IsReturn(static_cast<unsigned char>(bytes[end - 1])))
    --end;
  return end > 0 && IsReturn(static_cast<unsigned char>(bytes[end - 1]));
}

std::size_t TCursorColumn::AfterLastReturn(std::string_view bytes) const {
  // Eight bytes at a time from the end: most text has a line end every hundred bytes or so.
  constexpr std::uint64_t Ones = 0x0101010101010101u;
  const auto anyZero = [](std::uint64_t word) { return (word - Ones) & ~word & (Ones * 0x80); };
  std::size_t end = bytes.size();
  while (end >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + end - 8, sizeof word);
    const std::uint64_t returns =
        anyZero(word ^ (Ones * CarriageReturn)) | (LineFeedReturns ? anyZero(word ^ (Ones * LineFeed)) : 0);
    if (returns != 0)
      break;
    end -= 8;
  }
  while (end > 0 && !IsReturn(static_cast<unsigned char>(bytes[end - 1])))
    --end;
  return end;
}

void TCursorColumn::AdvancePrintableOverEdge(std::size_t count) {
  const TRoomKeeper keeper{*this};
  if (count == 0)
    return;
  if (Needed != 0)
    AbandonChar();
  if (!Tracking())
    return;
  const std::size_t end = static_cast<std::size_t>(Col) + count;
  const auto width = static_cast<std::size_t>(Width_);
  if (!AutoWrap)
    Col = static_cast<int>(std::min(end, width - 1));
  else if (end <= width)
    Col = static_cast<int>(end);
  else
    Col = static_cast<int>((end - width - 1) % width + 1); // the rows it wrapped onto
}

TRowStop TCursorColumn::AdvanceWithinRow(std::string_view bytes) {
  const TRoomKeeper keeper{*this};
  TRowStop stop;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t printable =
        Needed == 0 ? PrintableAsciiLength(bytes.data() + at, bytes.size() - at) : 0;
    if (printable > 0) {
      // As much of the run as the row has room for.
      const bool foreseen = Known() && AutoWrap;
      const std::size_t fits =
          foreseen ? std::min(printable, static_cast<std::size_t>(Width_ - Col)) : printable;
      AdvanceOverPrintable(fits);
      at += fits;
      if (fits < printable)
        return {TRowStop::TKind::Wrap, at, 1, 1};
      continue;
    }
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (EndsRow(byte))
      return {TRowStop::TKind::LineEnd, at, 0, 0};
    std::size_t length = 0;
    int width = 0;
    if (byte >= 0x80 && Needed == 0 && Known() && AutoWrap &&
        WholeCharAt(bytes.substr(at), length, width)) {
      if (width > 0 && width <= Width_ && Col + width > Width_)
        return {TRowStop::TKind::Wrap, at, length, width};
      Print(width); // as its bytes one by one would leave the column
      at += length;
      continue;
    }
    Step(byte);
    ++at;
  }
  stop.Before = bytes.size();
  return stop;
}

bool TCursorColumn::WholeCharAt(std::string_view bytes, std::size_t& length, int& width) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t continuations = 0;
  char32_t code = 0;
  char32_t smallest = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    continuations = 1, code = lead & 0x1f, smallest = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    continuations = 2, code = lead & 0x0f, smallest = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    continuations = 3, code = lead & 0x07, smallest = 0x10000;
  } else {
    return false;
  }
  if (bytes.size() <= continuations)
    return false;
  for (std::size_t i = 1; i <= continuations; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!IsContinuation(byte))
      return false;
    code = code << 6 | (byte & 0x3f);
  }
  if (code < smallest)
    return false;
  length = continuations + 1;
  width = CharWidth(code);
  return width != UncertainWidth;
}

void TCursorColumn::Step(unsigned char byte) {
  if (Needed > 0) {
    if (IsContinuation(byte)) {
      ContinueChar(byte);
      if (Needed == 0)
        Print(Code < Smallest ? UncertainWidth : CharWidth(Code));
      return;
    }
    AbandonChar();
  }
  if (byte < 0x20)
    Control(byte);
  else if (byte < Del)
    Print(1);
  else if (byte >= 0x80)
    StartChar(byte);
}

void TCursorColumn::StartChar(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) {
    Code = lead & 0x1f;
    Needed = 1;
    Smallest = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    Code = lead & 0x0f;
    Needed = 2;
    Smallest = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    Code = lead & 0x07;
    Needed = 3;
    Smallest = 0x10000;
  } else {
    Known_ = false; // not UTF-8: terminals show such a byte each their own way
  }
}

void TCursorColumn::ContinueChar(unsigned char byte) {
  Code = Code << 6 | (byte & 0x3f);
  --Needed;
}

void TCursorColumn::AbandonChar() {
  Needed = 0;
  Known_ = false;
}

void TCursorColumn::Print(int width) {
  if (width == UncertainWidth) {
    Known_ = false;
    return;
  }
  if (width == 0 || !Tracking())
    return;
  if (!AutoWrap) {
    // The last column takes every character; a wide one there is drawn in different ways.
    if (Col + width > Width_)
      Known_ = false;
    else
      Col = std::min(Col + width, Width_ - 1);
    return;
  }
  if (Col + width > Width_)
    Col = 0;
  Col += width;
}

void TCursorColumn::Control(unsigned char byte) {
  switch (byte) {
  case CarriageReturn:
    Col = 0;
    Known_ = Certain();
    break;
  case LineFeed:
    if (LineFeedReturns) {
      Col = 0;
      Known_ = Certain();
    } else {
      LeaveWrapPending();
    }
    break;
  case VerticalTab:
  case FormFeed:
    LeaveWrapPending(); // a tty adds no CR to these
    break;
  case Backspace:
    LeaveWrapPending();
    Col = std::max(Col - 1, 0);
    break;
  case HorizontalTab:
    Tab(1);
    break;
  default:
    break; // BEL, NUL, the shifts: they do not move the cursor
  }
}

void TCursorColumn::Tab(int count) {
  ForgetWhenWrapPending();
  if (!TabsDefault)
    Known_ = false;
  if (!Tracking())
    return;
  for (int i = 0; i < count && Col < Width_ - 1; ++i)
    Col = std::min((Col / TabStop + 1) * TabStop, Width_ - 1);
}

void TCursorColumn::MoveTo(int column) {
  if (Width_ == 0 && column != 0) {
    Known_ = false; // where the width is not known, only the first column is certain
    return;
  }
  Col = Width_ > 0 ? std::min(column, Width_ - 1) : 0;
  Known_ = Certain();
}

void TCursorColumn::MoveBy(int columns) {
  LeaveWrapPending();
  if (Tracking())
    Col = std::clamp(Col + columns, 0, Width_ - 1);
}

void TCursorColumn::Save() {
  // Whether a wrap is pending is saved too by some terminals and not by others.
  Saved[Alternate] = {Col, Known_ && Col < Width_};
  SavedSet[Alternate] = true;
}

void TCursorColumn::Restore() {
  // With nothing saved, a terminal restores the home position.
  const TSaved saved = SavedSet[Alternate] ? Saved[Alternate] : TSaved{};
  Col = saved.Col;
  Known_ = saved.Known && Certain();
}

void TCursorColumn::Reset() {
  const int width = Width_;
  const bool lineFeedReturns = LineFeedReturns;
  *this = TCursorColumn{};
  Width_ = width;
  LineFeedReturns = lineFeedReturns;
}

void TCursorColumn::Act(const TSequence& sequence) {
  const TRoomKeeper keeper{*this};
  switch (sequence.Kind) {
  case TSequence::TKind::Csi:
    if (sequence.Private == 0 && sequence.IntermediateCount == 0)
      ActOnCsi(sequence);
    else
      ActOnPrivateCsi(sequence);
    break;
  case TSequence::TKind::Escape:
    ActOnEscape(sequence);
    break;
  case TSequence::TKind::String:
    break; // titles, hyperlinks, clipboard: nothing moves
  case TSequence::TKind::Cancelled:
    Known_ = false; // some terminals show a character for a cancelled sequence
    break;
  }
}

void TCursorColumn::ActOnEscape(const TSequence& sequence) {
  if (sequence.IntermediateCount == 0) {
    switch (sequence.Final) {
    case '7': Save(); return;                // DECSC
    case '8': Restore(); return;             // DECRC
    case 'c': Reset(); return;               // RIS
    case 'E': MoveTo(0); return;             // NEL
    case 'D': case 'M': ForgetWhenWrapPending(); return; // IND, RI: the row only
    case 'H': TabsDefault = false; return;   // HTS
    case '=': case '>': case 'N': case 'O': case 'n': case 'o': case '|': case '}': case '~':
      return; // keypad modes and character sets
    default: Known_ = false; return;
    }
  }
  switch (sequence.Intermediate) {
  case '(': case ')': case '*': case '+': case '-': case '.': case '/': case ' ':
    return; // character sets and their announcements
  case '#':
    if (sequence.Final == '8')
      MoveTo(0); // DECALN homes the cursor
    else if (sequence.Final != '5')
      Known_ = false; // double width or height lines
    return;
  default:
    Known_ = false;
    return;
  }
}

void TCursorColumn::ActOnCsi(const TSequence& sequence) {
  const std::string_view parameters = sequence.Parameters;
  switch (sequence.Final) {
  case 'm': case 'n': case 'c': case 'i': case 'x': case 'q':
    return; // colours, reports, printing, lights
  case 'h': case 'l':
    if (HasParameter(parameters, NewLineMode))
      Known_ = false;
    return;
  case 'K': case 'J': case 'X': case '@': case 'P': case 'S': case 'T':
    ForgetWhenWrapPending(); // erasures, insertions and scrolls
    return;
  case 'A': case 'B': case 'd': case 'e':
    LeaveWrapPending(); // moves between rows
    return;
  case 'C': case 'a': MoveBy(NumberAt(parameters, 0, 1)); return;
  case 'D': MoveBy(-NumberAt(parameters, 0, 1)); return;
  case 'G': case '`': MoveTo(NumberAt(parameters, 0, 1) - 1); return;
  case 'H': case 'f': MoveTo(NumberAt(parameters, 1, 1) - 1); return;
  case 'E': case 'F': case 'r': MoveTo(0); return; // CNL, CPL, DECSTBM (which homes the cursor)
  case 'I': Tab(NumberAt(parameters, 0, 1)); return;
  case 'g': TabsDefault = false; return;
  case 's':
  case 'u':
    if (!parameters.empty())
      Known_ = false; // DECSLRM: margins, which only a mode turned on before gives any effect
    else if (sequence.Final == 's')
      Save(); // SCOSC
    else
      Restore(); // SCORC
    return;
  default:
    Known_ = false; // REP, IL, DL, CBT, window operations and what else moves the cursor
    return;
  }
}

void TCursorColumn::ActOnPrivateCsi(const TSequence& sequence) {
  if (sequence.IntermediateCount == 1 && sequence.Intermediate == '!' && sequence.Final == 'p') {
    // DECSTR: terminals disagree on whether it turns autowrap off.
    AutoWrapCertain = false;
    Known_ = false;
    return;
  }
  if (sequence.Private == '?' && sequence.IntermediateCount == 0) {
    if (sequence.Final == 'h' || sequence.Final == 'l') {
      SetPrivateModes(sequence.Parameters, sequence.Final == 'h');
      return;
    }
    if (sequence.Final == 'W' && sequence.Parameters == "5") {
      TabsDefault = true; // DECST8C: a stop every eight columns
      return;
    }
    if (sequence.Final == 'J' || sequence.Final == 'K') {
      ForgetWhenWrapPending(); // selective erasures
      return;
    }
  }
  switch (sequence.Final) {
  case 'm': case 'n': case 'c': case 'p': case 'q': case 'u': case 'h': case 'l': case 't':
    return; // reports, keyboard and cursor styles, settings that leave the cursor where it is
  default:
    Known_ = false;
    return;
  }
}

void TCursorColumn::SetPrivateModes(std::string_view parameters, bool set) {
  ForEachParameter(parameters, [this, set](std::string_view field) {
    const int mode = ParameterNumber(field);
    if (FollowScreenMode(
            mode, set, [this] { Save(); }, [this] { Restore(); },
            [this](bool alternate) { Alternate = alternate; }))
      return;
    switch (mode) {
    case AutoWrapMode:
      AutoWrap = set;
      AutoWrapCertain = true;
      break;
    case ColumnMode:
      Known_ = false;
      break;
    case OriginMode:
      MoveTo(0); // homes the cursor either way
      break;
    case LeftRightMarginMode:
      MarginsOff = !set;
      Known_ = Known_ && MarginsOff;
      break;
    default:
      break;
    }
  });
}

} // namespace Orx::Terminal
