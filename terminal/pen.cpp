#include "terminal/pen.h"

#include <algorithm>
#include <cstring>

#include "terminal/control_sequences.h"

namespace Orx::Terminal {
namespace {

bool IsByteValue(int value) { return value >= 0 && value <= 255; }

/// Takes the ';'-separated groups of an SGR's parameters one by one.
class TGroups {
public:
  explicit TGroups(std::string_view parameters) : All(parameters) {}
  bool More() const { return Left; }
  std::string_view Next() {
    const std::size_t end = std::min(All.find(';', Pos), All.size());
    const std::string_view group = All.substr(Pos, end - Pos);
    Left = end < All.size();
    LastEnd = end;
    Pos = Left ? end + 1 : end;
    return group;
  }
  /// The parameters from the start of group up to the end of the group returned last.
  std::string_view From(std::string_view group) const {
    const auto start = static_cast<std::size_t>(group.data() - All.data());
    return All.substr(start, LastEnd - start);
  }

private:
  std::string_view All;
  std::size_t Pos = 0;
  std::size_t LastEnd = 0;
  bool Left = true;
};

/// Splits a group at its colons: "38:2::1:2:3" into up to MaxFields numbers.
struct TFields {
  static constexpr std::size_t MaxFields = 8;
  int Values[MaxFields] = {};
  std::size_t Count = 0;
  bool Valid = true;

  explicit TFields(std::string_view group) {
    for (;;) {
      const std::size_t end = group.find(':');
      if (Count == MaxFields) {
        Valid = false;
        return;
      }
      Values[Count++] = ParameterNumber(group.substr(0, end));
      if (Values[Count - 1] == NoParameterNumber)
        Valid = false;
      if (end == std::string_view::npos)
        return;
      group.remove_prefix(end + 1);
    }
  }
};

void SetFlag(TPen& pen, std::uint32_t set, std::uint32_t clear = 0) {
  pen.Flags = (pen.Flags & ~clear) | set;
}

TPenColor Decoded(TPenColor::TKind kind, int value) {
  TPenColor color;
  color.Kind = kind;
  color.Value = static_cast<std::uint32_t>(value);
  return color;
}
TPenColor Palette(int index) { return Decoded(TPenColor::TKind::Palette, index); }
TPenColor Indexed(int index) { return Decoded(TPenColor::TKind::Indexed, index); }
TPenColor Rgb(int red, int green, int blue) {
  return Decoded(TPenColor::TKind::Rgb, (red << 16) | (green << 8) | blue);
}

/// Codes 0 to 29 and 50 to 75, apart from the colours: true when the code has a meaning.
bool ApplyAttributeCode(TPen& pen, int code) {
  switch (code) {
  case 0: pen = TPen{}; return true;
  case 1: SetFlag(pen, PenBold); return true;
  case 2: SetFlag(pen, PenFaint); return true;
  case 3: SetFlag(pen, PenItalic); return true;
  case 4: pen.Underline = TUnderline::Single; return true;
  case 5: SetFlag(pen, PenSlowBlink, PenRapidBlink); return true;
  case 6: SetFlag(pen, PenRapidBlink, PenSlowBlink); return true;
  case 7: SetFlag(pen, PenInverse); return true;
  case 8: SetFlag(pen, PenHidden); return true;
  case 9: SetFlag(pen, PenStrike); return true;
  case 20: SetFlag(pen, PenFraktur); return true;
  case 21: pen.Underline = TUnderline::Double; return true;
  case 22: SetFlag(pen, 0, PenBold | PenFaint); return true;
  case 23: SetFlag(pen, 0, PenItalic | PenFraktur); return true;
  case 24: pen.Underline = TUnderline::None; return true;
  case 25: SetFlag(pen, 0, PenSlowBlink | PenRapidBlink); return true;
  case 26: SetFlag(pen, PenProportional); return true;
  case 27: SetFlag(pen, 0, PenInverse); return true;
  case 28: SetFlag(pen, 0, PenHidden); return true;
  case 29: SetFlag(pen, 0, PenStrike); return true;
  case 50: SetFlag(pen, 0, PenProportional); return true;
  case 51: SetFlag(pen, PenFramed, PenEncircled); return true;
  case 52: SetFlag(pen, PenEncircled, PenFramed); return true;
  case 53: SetFlag(pen, PenOverline); return true;
  case 54: SetFlag(pen, 0, PenFramed | PenEncircled); return true;
  case 55: SetFlag(pen, 0, PenOverline); return true;
  case 65: pen.Ideogram = 0; return true;
  case 73: SetFlag(pen, PenSuperscript, PenSubscript); return true;
  case 74: SetFlag(pen, PenSubscript, PenSuperscript); return true;
  case 75: SetFlag(pen, 0, PenSuperscript | PenSubscript); return true;
  default: break;
  }
  if (code >= 10 && code <= 19) {
    pen.Font = static_cast<std::uint8_t>(code - 10);
    return true;
  }
  if (code >= 60 && code <= 64) {
    pen.Ideogram = static_cast<std::uint8_t>(code - 59);
    return true;
  }
  return false;
}

enum class TSide : std::uint8_t { None, Fg, Bg, Underline };

TPenColor& ColorOf(TPen& pen, TSide side) {
  return side == TSide::Fg ? pen.Fg : side == TSide::Bg ? pen.Bg : pen.UnderlineColor;
}
const TPenColor& ColorOf(const TPen& pen, TSide side) {
  return side == TSide::Fg ? pen.Fg : side == TSide::Bg ? pen.Bg : pen.UnderlineColor;
}

/// The side of the pen that a code without a meaning here may set, by its number: a terminal
/// may take "38;3;1;2;3", "38:2:1:2" or "31:1" for a foreground.
TSide SideOfCode(std::string_view code) {
  const int number = ParameterNumber(code.substr(0, code.find_first_of(":;")));
  if ((number >= 30 && number <= 39) || (number >= 90 && number <= 97))
    return TSide::Fg;
  if ((number >= 40 && number <= 49) || (number >= 100 && number <= 107))
    return TSide::Bg;
  if (number == 58 || number == 59)
    return TSide::Underline;
  return TSide::None;
}

/// The codes kept without a meaning, in the order they came: all of them, or a side's.
class TUnknownCodes {
public:
  explicit TUnknownCodes(const TPen& pen) : Pen(pen), All(true) {}
  TUnknownCodes(const TPen& pen, TSide side) : Pen(pen), Side(side) {}
  bool Next(std::string_view& code) {
    while (At < Pen.UnknownSize) {
      const std::size_t length = static_cast<unsigned char>(Pen.Unknown[At]);
      code = std::string_view(Pen.Unknown + At + 1, length);
      At += 1 + length;
      if (All || SideOfCode(code) == Side)
        return true;
    }
    return false;
  }

private:
  const TPen& Pen;
  TSide Side = TSide::None;
  bool All = false;
  std::size_t At = 0;
};

bool SameUnknownCodes(const TPen& a, const TPen& b, TSide side) {
  TUnknownCodes left(a, side), right(b, side);
  std::string_view one, other;
  for (;;) {
    const bool more = left.Next(one);
    if (more != right.Next(other))
      return false;
    if (!more)
      return true;
    if (one != other)
      return false;
  }
}

/// A side set by a code with a meaning: what the side's unknown codes did to it is gone.
void DropUnknownCodes(TPen& pen, TSide side) {
  std::size_t kept = 0;
  for (std::size_t at = 0; at < pen.UnknownSize;) {
    const std::size_t entry = 1 + static_cast<unsigned char>(pen.Unknown[at]);
    if (SideOfCode(std::string_view(pen.Unknown + at + 1, entry - 1)) != side) {
      std::memmove(pen.Unknown + kept, pen.Unknown + at, entry);
      kept += entry;
    }
    at += entry;
  }
  pen.UnknownSize = static_cast<std::uint8_t>(kept);
}

void SetColor(TPen& pen, TSide side, TPenColor color) {
  ColorOf(pen, side) = color;
  if (pen.UnknownSize > 0)
    DropUnknownCodes(pen, side);
}

/// The sixteen-colour codes: 30-37, 39, 40-47, 49, 90-97, 100-107.
bool ApplyColorCode(TPen& pen, int code) {
  if (code >= 30 && code <= 37)
    SetColor(pen, TSide::Fg, Palette(code - 30));
  else if (code >= 90 && code <= 97)
    SetColor(pen, TSide::Fg, Palette(code - 90 + 8));
  else if (code == 39)
    SetColor(pen, TSide::Fg, {});
  else if (code >= 40 && code <= 47)
    SetColor(pen, TSide::Bg, Palette(code - 40));
  else if (code >= 100 && code <= 107)
    SetColor(pen, TSide::Bg, Palette(code - 100 + 8));
  else if (code == 49)
    SetColor(pen, TSide::Bg, {});
  else if (code == 59)
    SetColor(pen, TSide::Underline, {});
  else
    return false;
  return true;
}

TSide ExtendedSide(int code) {
  switch (code) {
  case 38:
    return TSide::Fg;
  case 48:
    return TSide::Bg;
  case 58:
    return TSide::Underline;
  default:
    return TSide::None;
  }
}

/// Keeps a code without a meaning here, behind a byte of its length, dropping the oldest kept
/// ones to make room.
void KeepUnknown(TPen& pen, std::string_view code) {
  if (code.size() + 1 > TPen::UnknownCapacity)
    return; // longer than all the room there is: no terminal gives such a code a meaning
  while (pen.UnknownSize + code.size() + 1 > TPen::UnknownCapacity) {
    const std::size_t drop = 1 + static_cast<unsigned char>(pen.Unknown[0]);
    std::memmove(pen.Unknown, pen.Unknown + drop, pen.UnknownSize - drop);
    pen.UnknownSize = static_cast<std::uint8_t>(pen.UnknownSize - drop);
  }
  pen.Unknown[pen.UnknownSize++] = static_cast<char>(code.size());
  std::memcpy(pen.Unknown + pen.UnknownSize, code.data(), code.size());
  pen.UnknownSize = static_cast<std::uint8_t>(pen.UnknownSize + code.size());
}

/// 38, 48 or 58 and the groups after it: 5;n or 2;r;g;b. Kinds a terminal may know but the pen
/// does not (1 transparent, 3 CMY, 4 CMYK) take their parameters along and are kept as they
/// came, so that nothing after them is read as a code of its own.
void ApplyExtendedColor(TPen& pen, TSide side, std::string_view code, TGroups& groups) {
  const int kind = groups.More() ? ParameterNumber(groups.Next()) : NoParameterNumber;
  const int wanted = kind == 5 ? 1 : kind == 2 || kind == 3 ? 3 : kind == 4 ? 4 : 0;
  int values[4] = {};
  bool valid = kind == 5 || kind == 2;
  for (int i = 0; i < wanted; ++i) {
    values[i] = groups.More() ? ParameterNumber(groups.Next()) : NoParameterNumber;
    valid = valid && IsByteValue(values[i]);
  }
  if (!valid) {
    KeepUnknown(pen, groups.From(code));
    return;
  }
  SetColor(pen, side, kind == 5 ? Indexed(values[0]) : Rgb(values[0], values[1], values[2]));
}

/// 38:5:n or 38:2:[space]:r:g:b (also 48 and 58), each value a byte.
bool IsColonColor(const TFields& fields) {
  if (fields.Values[1] == 5)
    return fields.Count == 3 && IsByteValue(fields.Values[2]);
  if (fields.Values[1] != 2 || (fields.Count != 5 && fields.Count != 6))
    return false;
  const int* rgb = fields.Values + fields.Count - 3;
  return IsByteValue(rgb[0]) && IsByteValue(rgb[1]) && IsByteValue(rgb[2]);
}

TPenColor AsWritten(std::string_view group) {
  TPenColor color;
  color.Kind = TPenColor::TKind::AsWritten;
  std::memcpy(color.Written, group.data(), group.size());
  color.WrittenSize = static_cast<std::uint8_t>(group.size());
  return color;
}

/// A group with colons: a colour in the colon form, kept as it came, or 4:n.
void ApplyColonGroup(TPen& pen, std::string_view group) {
  const TFields fields(group);
  const TSide side = fields.Valid ? ExtendedSide(fields.Values[0]) : TSide::None;
  if (side != TSide::None && IsColonColor(fields) && group.size() <= TPenColor::WrittenCapacity)
    SetColor(pen, side, AsWritten(group));
  else if (fields.Valid && fields.Values[0] == 4 && fields.Count == 2 &&
           fields.Values[1] <= static_cast<int>(TUnderline::Dashed))
    pen.Underline = static_cast<TUnderline>(fields.Values[1]);
  else
    KeepUnknown(pen, group);
}

/// Appends to a fixed buffer that is known to be big enough.
class TParameterWriter {
public:
  explicit TParameterWriter(char (&out)[MaxPenParameters]) : Out(out) {}
  std::size_t Length() const { return Size; }

  void Code(int code) {
    Separate();
    Number(code);
  }
  void Text(std::string_view text) {
    Separate();
    for (const char ch : text)
      Put(ch);
  }
  void Color(const TPenColor& color, int paletteBase, int brightBase, int defaultCode,
             int extended) {
    switch (color.Kind) {
    case TPenColor::TKind::Default:
      Code(defaultCode);
      break;
    case TPenColor::TKind::Palette:
      Code(color.Value < 8 ? paletteBase + static_cast<int>(color.Value)
                           : brightBase + static_cast<int>(color.Value) - 8);
      break;
    case TPenColor::TKind::Indexed:
      Code(extended);
      Put(';');
      Number(5);
      Put(';');
      Number(static_cast<int>(color.Value));
      break;
    case TPenColor::TKind::Rgb:
      Code(extended);
      Put(';');
      Number(2);
      for (const int shift : {16, 8, 0}) {
        Put(';');
        Number(static_cast<int>((color.Value >> shift) & 0xff));
      }
      break;
    case TPenColor::TKind::AsWritten:
      Text(color.AsWritten());
      break;
    }
  }

private:
  void Separate() {
    if (Size > 0)
      Put(';');
  }
  void Put(char ch) {
    if (Size < MaxPenParameters)
      Out[Size++] = ch;
  }
  void Number(int value) {
    char digits[8];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0 && count < 8);
    while (count > 0)
      Put(digits[--count]);
  }

  char (&Out)[MaxPenParameters];
  std::size_t Size = 0;
};

struct TFlagCode {
  std::uint32_t Flag;
  int Code;
};
constexpr TFlagCode FlagCodes[] = {
    {PenBold, 1},         {PenFaint, 2},      {PenItalic, 3},     {PenSlowBlink, 5},
    {PenRapidBlink, 6},   {PenInverse, 7},    {PenHidden, 8},     {PenStrike, 9},
    {PenFraktur, 20},     {PenProportional, 26}, {PenFramed, 51}, {PenEncircled, 52},
    {PenOverline, 53},    {PenSuperscript, 73},  {PenSubscript, 74},
};

void WriteUnderline(TParameterWriter& writer, TUnderline style) {
  switch (style) {
  case TUnderline::None:
    break;
  case TUnderline::Single:
    writer.Code(4);
    break;
  case TUnderline::Double:
    writer.Code(21);
    break;
  default:
    writer.Text(style == TUnderline::Curly ? "4:3" : style == TUnderline::Dotted ? "4:4" : "4:5");
    break;
  }
}

void WriteColor(TParameterWriter& writer, const TPen& pen, TSide side) {
  switch (side) {
  case TSide::Fg:
    writer.Color(pen.Fg, 30, 90, 39, 38);
    break;
  case TSide::Bg:
    writer.Color(pen.Bg, 40, 100, 49, 48);
    break;
  case TSide::Underline:
  case TSide::None:
    writer.Color(pen.UnderlineColor, 0, 0, 59, 58);
    break;
  }
}

} // namespace

bool operator==(const TPenColor& a, const TPenColor& b) {
  if (a.Kind != b.Kind)
    return false;
  if (a.Kind != TPenColor::TKind::AsWritten)
    return a.Value == b.Value;
  return a.AsWritten() == b.AsWritten();
}

bool TPen::IsDefault() const {
  constexpr auto none = TPenColor::TKind::Default;
  return Fg.Kind == none && Bg.Kind == none && UnderlineColor.Kind == none && Flags == 0 &&
         Underline == TUnderline::None && Font == 0 && Ideogram == 0 && UnknownSize == 0;
}

bool operator==(const TPen& a, const TPen& b) {
  return a.Fg == b.Fg && a.Bg == b.Bg && a.UnderlineColor == b.UnderlineColor &&
         a.Flags == b.Flags && a.Underline == b.Underline && a.Font == b.Font &&
         a.Ideogram == b.Ideogram && a.UnknownSize == b.UnknownSize &&
         // The codes of different sides act on different things: only each side's order counts.
         (a.UnknownSize == 0 ||
          (SameUnknownCodes(a, b, TSide::None) && SameUnknownCodes(a, b, TSide::Fg) &&
           SameUnknownCodes(a, b, TSide::Bg) && SameUnknownCodes(a, b, TSide::Underline)));
}

void ApplySgr(TPen& pen, std::string_view parameters) {
  TGroups groups(parameters);
  while (groups.More()) {
    const std::string_view group = groups.Next();
    if (group.find(':') != std::string_view::npos) {
      ApplyColonGroup(pen, group);
      continue;
    }
    const int code = ParameterNumber(group);
    if (const TSide side = ExtendedSide(code); side != TSide::None)
      ApplyExtendedColor(pen, side, group, groups);
    else if (code == NoParameterNumber || (!ApplyAttributeCode(pen, code) && !ApplyColorCode(pen, code)))
      KeepUnknown(pen, group);
  }
}

TPen WithColors(const TPen& pen, TTerminalColors colors) {
  TPen shown = pen;
  if (colors.Fg != TTerminalColors::TerminalDefault)
    SetColor(shown, TSide::Fg, Palette(colors.Fg & 0x0F));
  if (colors.Bg != TTerminalColors::TerminalDefault)
    SetColor(shown, TSide::Bg, Palette(colors.Bg & 0x0F));
  return shown;
}

std::size_t FormatPen(const TPen& pen, char (&out)[MaxPenParameters]) noexcept {
  TParameterWriter writer(out);
  writer.Code(0);
  for (const TFlagCode& flag : FlagCodes)
    if ((pen.Flags & flag.Flag) != 0)
      writer.Code(flag.Code);
  WriteUnderline(writer, pen.Underline);
  if (pen.Font != 0)
    writer.Code(10 + pen.Font);
  if (pen.Ideogram != 0)
    writer.Code(59 + pen.Ideogram);
  for (const TSide side : {TSide::Fg, TSide::Bg, TSide::Underline})
    if (ColorOf(pen, side).Kind != TPenColor::TKind::Default)
      WriteColor(writer, pen, side);
  TUnknownCodes codes(pen);
  for (std::string_view code; codes.Next(code);)
    writer.Text(code);
  return writer.Length();
}

std::size_t FormatSideChanges(const TPen& from, const TPen& to,
                              char (&out)[MaxPenParameters]) noexcept {
  TParameterWriter writer(out);
  for (const TSide side : {TSide::Fg, TSide::Bg}) {
    if (ColorOf(from, side) == ColorOf(to, side) && SameUnknownCodes(from, to, side))
      continue;
    WriteColor(writer, to, side);
    // Then what the text's codes without a meaning here may have made of the side, once more.
    TUnknownCodes codes(to, side);
    for (std::string_view code; codes.Next(code);)
      writer.Text(code);
  }
  return writer.Length();
}

std::size_t FormatColorChange(const TPen& text, TTerminalColors from, TTerminalColors to,
                              char* out) noexcept {
  if (from == to)
    return 0;
  const TPen shownFrom = WithColors(text, from);
  const TPen shownTo = WithColors(text, to);
  char parameters[MaxPenParameters];
  std::size_t length = 0;
  if (shownTo.IsDefault()) {
    parameters[length++] = '0';
  } else {
    length = FormatSideChanges(shownFrom, shownTo, parameters);
    if (length == 0)
      return 0;
  }
  out[0] = '\x1b';
  out[1] = '[';
  std::memcpy(out + 2, parameters, length);
  out[2 + length] = 'm';
  return 3 + length;
}

} // namespace Orx::Terminal
