/*
 * Reads the parameters of an SGR sequence into a TPen value and writes such a value back as SGR
 * parameters. ApplySgr cuts the text into ';' groups and sends each one by its form: a group with
 * colons is complete in itself, while a plain 38, 48 or 58 pulls its further groups from the same
 * TGroups reader. What finds no meaning goes to KeepUnknown, so it can be written out again.
 * FormatPen and FormatColorChange go the other way through a TParameterWriter on the caller's
 * buffer. No state is kept between calls: the pen passed in carries it.
 */
#include "console/terminal_pen.h"

#include <algorithm>
#include <cstring>

#include "console/control_sequences.h"

namespace Orx::Console {
namespace {

bool IsByteValue(int value) { return value >= 0 && value <= 255; }

/// Takes the ';'-separated groups of an SGR's parameters one by one.
class TGroups {
public:
  // Left starts out true, so empty parameters still give one empty group, and "1;" gives "1" and
  // then an empty one.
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
      // A ninth field makes the group invalid instead of being cut off, so the caller keeps the
      // text whole and does not act on part of it.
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

// The bits in clear go first, so a flag can push out its rival in one step: SGR 6 sets rapid blink
// and removes slow blink.
void SetFlag(TPen& pen, std::uint32_t set, std::uint32_t clear = 0) {
  pen.Flags = (pen.Flags & ~clear) | set;
}

TPenColor Palette(int index) { return {TPenColor::TKind::Palette, static_cast<std::uint32_t>(index)}; }
TPenColor Indexed(int index) { return {TPenColor::TKind::Indexed, static_cast<std::uint32_t>(index)}; }
// Each part must already be 0 to 255, or it would spill into its neighbour's bits; 1, 2, 3 become
// 0x010203.
TPenColor Rgb(int red, int green, int blue) {
  return {TPenColor::TKind::Rgb,
          static_cast<std::uint32_t>((red << 16) | (green << 8) | blue)};
}

/// Codes 0 to 29 and 50 to 75, apart from the colours: true when the code has a meaning.
bool ApplyAttributeCode(TPen& pen, int code) {
  switch (code) {
  // A fresh TPen also drops the kept unknown codes, so nothing from before a reset is written
  // again.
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
  // The colon mark is cleared along with the colour, because IsDefault and the comparison look at
  // it too.
  case 59: pen.UnderlineColor = {}; pen.UnderlineColorColon = false; return true;
  case 65: pen.Ideogram = 0; return true;
  case 73: SetFlag(pen, PenSuperscript, PenSubscript); return true;
  case 74: SetFlag(pen, PenSubscript, PenSuperscript); return true;
  case 75: SetFlag(pen, 0, PenSuperscript | PenSubscript); return true;
  default: break;
  }
  // 10 gives font 0, the primary one, and 19 gives font 9; FormatPen adds the 10 back.
  if (code >= 10 && code <= 19) {
    pen.Font = static_cast<std::uint8_t>(code - 10);
    return true;
  }
  // Shifted by 59 and not 60, so that 0 stays free for no ideogram attribute: 60 is stored as 1,
  // 64 as 5.
  if (code >= 60 && code <= 64) {
    pen.Ideogram = static_cast<std::uint8_t>(code - 59);
    return true;
  }
  return false;
}

/// The sixteen-colour codes: 30-37, 39, 40-47, 49, 90-97, 100-107.
bool ApplyColorCode(TPen& pen, int code) {
  if (code >= 30 && code <= 37)
    pen.Fg = Palette(code - 30);
  else if (code >= 90 && code <= 97)
    pen.Fg = Palette(code - 90 + 8);
  else if (code == 39)
    pen.Fg = {};
  else if (code >= 40 && code <= 47)
    pen.Bg = Palette(code - 40);
  else if (code >= 100 && code <= 107)
    pen.Bg = Palette(code - 100 + 8);
  else if (code == 49)
    pen.Bg = {};
  else
    return false;
  return true;
}

// Points into pen at the colour that 38, 48 or 58 sets, and is null for other codes, so it also
// serves as the test for an extended colour.
TPenColor* ExtendedSide(TPen& pen, int code) {
  switch (code) {
  case 38:
    return &pen.Fg;
  case 48:
    return &pen.Bg;
  case 58:
    return &pen.UnderlineColor;
  default:
    return nullptr;
  }
}

/// Keeps a code without a meaning here, dropping the oldest kept ones to make room.
void KeepUnknown(TPen& pen, std::string_view code) {
  if (code.size() + 1 > TPen::UnknownCapacity)
    return; // longer than all the room there is: no terminal gives such a code a meaning
  // The sum counts a separator even when nothing is kept yet. The check above makes sure that the
  // code fits an empty buffer, so the loop ends at the latest when UnknownSize reaches 0.
  while (pen.UnknownSize + code.size() + 1 > TPen::UnknownCapacity) {
    const void* separator = std::memchr(pen.Unknown, ';', pen.UnknownSize);
    const std::size_t drop =
        separator == nullptr ? pen.UnknownSize
                             : static_cast<std::size_t>(static_cast<const char*>(separator) -
                                                        pen.Unknown) + 1;
    std::memmove(pen.Unknown, pen.Unknown + drop, pen.UnknownSize - drop);
    pen.UnknownSize = static_cast<std::uint8_t>(pen.UnknownSize - drop);
  }
  if (pen.UnknownSize > 0)
    pen.Unknown[pen.UnknownSize++] = ';';
  std::memcpy(pen.Unknown + pen.UnknownSize, code.data(), code.size());
  pen.UnknownSize = static_cast<std::uint8_t>(pen.UnknownSize + code.size());
}

/// 38, 48 or 58 and the groups after it: 5;n or 2;r;g;b. Kinds a terminal may know but the pen
/// does not (1 transparent, 3 CMY, 4 CMYK) take their parameters along and are kept as they
/// came, so that nothing after them is read as a code of its own.
void ApplyExtendedColor(TPen& pen, TPenColor& side, std::string_view code, TGroups& groups) {
  const int kind = groups.More() ? ParameterNumber(groups.Next()) : NoParameterNumber;
  // How many parameters follow the kind: one index for 5, three parts for 2 and 3, four for 4.
  // Another kind takes none, so the group after it is read as a code again.
  const int wanted = kind == 5 ? 1 : kind == 2 || kind == 3 ? 3 : kind == 4 ? 4 : 0;
  int values[4] = {};
  bool valid = kind == 5 || kind == 2;
  // Goes on taking groups after a bad value: in "38;2;300;1;2;4" the 1 and 2 still belong to the
  // colour, and 4 is then read as underline.
  for (int i = 0; i < wanted; ++i) {
    values[i] = groups.More() ? ParameterNumber(groups.Next()) : NoParameterNumber;
    valid = valid && IsByteValue(values[i]);
  }
  if (!valid) {
    KeepUnknown(pen, groups.From(code));
    return;
  }
  side = kind == 5 ? Indexed(values[0]) : Rgb(values[0], values[1], values[2]);
  if (&side == &pen.UnderlineColor)
    pen.UnderlineColorColon = false;
}

/// A group with colons: 38:5:n, 38:2:[space]:r:g:b (also 48 and 58), or 4:n.
void ApplyColonGroup(TPen& pen, std::string_view group) {
  // The caller passes a group with at least one colon, so a valid TFields holds two or more values
  // and Values[1] was read from the text.
  const TFields fields(group);
  TPenColor* side = fields.Valid ? ExtendedSide(pen, fields.Values[0]) : nullptr;
  if (side != nullptr && fields.Values[1] == 5 && fields.Count == 3 &&
      IsByteValue(fields.Values[2])) {
    *side = Indexed(fields.Values[2]);
  } else if (side != nullptr && fields.Values[1] == 2 && (fields.Count == 5 || fields.Count == 6)) {
    // The last three fields are the colour: "38:2:1:2:3" has five fields with red at index 2,
    // "38:2::1:2:3" has six with red at index 3. A colour space that was given is not stored.
    const std::size_t red = fields.Count - 3;
    const int* rgb = fields.Values + red;
    if (!IsByteValue(rgb[0]) || !IsByteValue(rgb[1]) || !IsByteValue(rgb[2])) {
      KeepUnknown(pen, group);
      return;
    }
    *side = Rgb(rgb[0], rgb[1], rgb[2]);
  } else if (fields.Valid && fields.Values[0] == 4 && fields.Count == 2 &&
             fields.Values[1] <= static_cast<int>(TUnderline::Dashed)) {
    pen.Underline = static_cast<TUnderline>(fields.Values[1]);
    return;
  } else {
    KeepUnknown(pen, group);
    return;
  }
  // The other outcomes have returned, so side is not null here. The mark makes FormatPen write the
  // underline colour with colons again; for 38 and 48 the form is not remembered and semicolons
  // are written.
  if (side == &pen.UnderlineColor)
    pen.UnderlineColorColon = true;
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
  // Writes one colour as its own code. Palette entry 12 with brightBase 90 gives 94; 0x010203 with
  // extended 58 gives "58;2;1;2;3", or "58:2::1:2:3" with colon set.
  void Color(TPenColor color, int paletteBase, int brightBase, int defaultCode, int extended,
             bool colon = false) {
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
      Put(colon ? ':' : ';');
      Number(5);
      Put(colon ? ':' : ';');
      Number(static_cast<int>(color.Value));
      break;
    case TPenColor::TKind::Rgb:
      Code(extended);
      Put(colon ? ':' : ';');
      Number(2);
      if (colon)
        Put(':'); // the colour space, left empty
      for (const int shift : {16, 8, 0}) {
        Put(colon ? ':' : ';');
        Number(static_cast<int>((color.Value >> shift) & 0xff));
      }
      break;
    }
  }

private:
  void Separate() {
    if (Size > 0)
      Put(';');
  }
  // A byte beyond the buffer is dropped and not counted, so Length never exceeds MaxPenParameters.
  void Put(char ch) {
    if (Size < MaxPenParameters)
      Out[Size++] = ch;
  }
  // value must not be negative. The digits come out lowest first and are put in reverse; the
  // do-while makes 0 come out as "0".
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
// FormatPen finds the flags to write through this table: a flag that ApplyAttributeCode can set
// but that has no entry here would be lost when the pen is written.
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

} // namespace

bool TPen::IsDefault() const {
  constexpr auto none = TPenColor::TKind::Default;
  return Fg.Kind == none && Bg.Kind == none && UnderlineColor.Kind == none && Flags == 0 &&
         Underline == TUnderline::None && Font == 0 && Ideogram == 0 && UnknownSize == 0 &&
         !UnderlineColorColon;
}

// Compares just the first UnknownSize bytes of Unknown, as bytes of dropped codes may remain
// behind them. The sizes are compared first, so both sides have that many.
bool operator==(const TPen& a, const TPen& b) {
  return a.Fg == b.Fg && a.Bg == b.Bg && a.UnderlineColor == b.UnderlineColor &&
         a.Flags == b.Flags && a.Underline == b.Underline && a.Font == b.Font &&
         a.Ideogram == b.Ideogram && a.UnderlineColorColon == b.UnderlineColorColon &&
         a.UnknownSize == b.UnknownSize &&
         std::memcmp(a.Unknown, b.Unknown, a.UnknownSize) == 0;
}

// Groups act from left to right, later ones on top of earlier ones. "1;38;5;22;4" sets bold, then
// 38 takes the 5 and the 22 for the foreground, and the loop goes on with 4, underline.
void ApplySgr(TPen& pen, std::string_view parameters) {
  TGroups groups(parameters);
  while (groups.More()) {
    const std::string_view group = groups.Next();
    if (group.find(':') != std::string_view::npos) {
      ApplyColonGroup(pen, group);
      continue;
    }
    const int code = ParameterNumber(group);
    if (TPenColor* side = ExtendedSide(pen, code))
      ApplyExtendedColor(pen, *side, group, groups);
    else if (code == NoParameterNumber || (!ApplyAttributeCode(pen, code) && !ApplyColorCode(pen, code)))
      KeepUnknown(pen, group);
  }
}

TPen WithColors(const TPen& pen, TTerminalColors colors) {
  TPen shown = pen;
  const auto palette = [](std::int8_t color) {
    // The bit of value 8 moves the colour to the bright half of the palette: an SgrColorIndex of 4
    // gives entry 4 without it and 12 with it, written as 94 or 104.
    return Palette(SgrColorIndex(color) + ((color & 8) != 0 ? 8 : 0));
  };
  if (colors.Fg != TTerminalColors::TerminalDefault)
    shown.Fg = palette(colors.Fg);
  if (colors.Bg != TTerminalColors::TerminalDefault)
    shown.Bg = palette(colors.Bg);
  return shown;
}

std::size_t FormatPen(const TPen& pen, char (&out)[MaxPenParameters]) noexcept {
  TParameterWriter writer(out);
  // The 0 must come first, as it would undo whatever stood before it. After it only what differs
  // from the defaults is needed: bold, curly underline and background entry 12 give "0;1;4:3;104".
  writer.Code(0);
  for (const TFlagCode& flag : FlagCodes)
    if ((pen.Flags & flag.Flag) != 0)
      writer.Code(flag.Code);
  WriteUnderline(writer, pen.Underline);
  if (pen.Font != 0)
    writer.Code(10 + pen.Font);
  if (pen.Ideogram != 0)
    writer.Code(59 + pen.Ideogram);
  if (pen.Fg.Kind != TPenColor::TKind::Default)
    writer.Color(pen.Fg, 30, 90, 39, 38);
  if (pen.Bg.Kind != TPenColor::TKind::Default)
    writer.Color(pen.Bg, 40, 100, 49, 48);
  // The palette bases are 0 because the codes read here give the underline colour only as an
  // indexed or a true colour, never as a palette entry.
  if (pen.UnderlineColor.Kind != TPenColor::TKind::Default)
    writer.Color(pen.UnderlineColor, 0, 0, 59, 58, pen.UnderlineColorColon);
  if (pen.UnknownSize > 0)
    writer.Text(std::string_view(pen.Unknown, pen.UnknownSize));
  return writer.Length();
}

std::size_t FormatColorChange(const TPen& from, const TPen& to,
                              char (&out)[MaxPenParameters]) noexcept {
  // No 0 is written, so attributes and the underline colour stay as they are on the terminal. A
  // side that goes back to the default needs its own code: from red on default to default on red
  // gives "39;41".
  TParameterWriter writer(out);
  if (from.Fg != to.Fg)
    writer.Color(to.Fg, 30, 90, 39, 38);
  if (from.Bg != to.Bg)
    writer.Color(to.Bg, 40, 100, 49, 48);
  return writer.Length();
}

} // namespace Orx::Console
