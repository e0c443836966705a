/*
 * Interprets a byte stream as a terminal does, as far as colours go, and keeps each text byte with
 * the colours in force when it came. Feed drives a state machine whose state lasts between calls,
 * so a sequence may be split across chunks. FeedGround takes text up to the next ESC; the other
 * handlers gather a sequence until a final byte passes it to ApplySgr or to the cursor and mode
 * handlers. These change InForce, which AppendText records as runs of equal colours. Sequences
 * that are not SGR, or not understood, are noted as oddities. FirstDifferentCell compares two
 * models by text and runs.
 */
#include "tests/fakes/terminal_model.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>

namespace Orx::Testing {
namespace {

constexpr unsigned char Esc = 0x1b;
constexpr unsigned char Bel = 0x07;
constexpr unsigned char Can = 0x18;
constexpr unsigned char Sub = 0x1a;
constexpr unsigned char Del = 0x7f;

// Terminals keep a bounded number of parameters; a longer run of them is garbage, not colours.
constexpr std::size_t MaxParameterBytes = 256;
// What a message shows of a sequence; the rest only makes the message long.
constexpr std::size_t MaxShownSequenceBytes = 64;

// The digits, ':' and ';', and the private markers "<=>?".
bool IsParameterByte(unsigned char byte) {
  return byte >= 0x30 && byte <= 0x3f;
}
bool IsIntermediateByte(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x2f;
}
bool IsFinalByte(unsigned char byte) {
  return byte >= 0x40 && byte <= 0x7e;
}
/// ESC ] (OSC), ESC P (DCS), ESC X (SOS), ESC ^ (PM), ESC _ (APC): a string follows.
bool StartsString(unsigned char byte) {
  return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_';
}

struct TAttributeName {
  std::uint16_t Bit;
  const char* Name;
};
// Describe lists attributes in this order.
constexpr TAttributeName AttributeNames[] = {
    {Bold, "bold"},
    {Dim, "dim"},
    {Italic, "italic"},
    {Underline, "underline"},
    {Blink, "blink"},
    {Reverse, "reverse"},
    {Hidden, "hidden"},
    {Strike, "strike"},
    {DoubleUnderline, "double-underline"},
    {CurlyUnderline, "curly-underline"},
    {DottedUnderline, "dotted-underline"},
    {DashedUnderline, "dashed-underline"},
    {Overline, "overline"},
};

// A cell has one underline style at a time, so SetUnderline clears them all through this mask
// before setting one.
constexpr std::uint16_t AnyUnderline =
    Underline | DoubleUnderline | CurlyUnderline | DottedUnderline | DashedUnderline;
// The underline of 4:0 to 4:5.
constexpr std::uint16_t UnderlineStyles[6] = {0,           Underline,       DoubleUnderline,
                                              CurlyUnderline, DottedUnderline, DashedUnderline};

// SGR 1-9 set these, 22-29 clear them; 0 where a code means nothing here. 4 and 21 set an
// underline style, which replaces the one in force.
constexpr std::uint16_t SetByCode[10] = {0,     Bold,  Dim,     Italic, 0,
                                         Blink, Blink, Reverse, Hidden, Strike};
// Indexed by the code less 20: 22 finds Bold | Dim, which one code clears together, and 26 finds 0
// and counts as unknown.
constexpr std::uint16_t ClearedByCode[10] = {0,     0, Bold | Dim, Italic, AnyUnderline,
                                             Blink, 0, Reverse,    Hidden, Strike};

// The private modes that move the colours in force.
constexpr int AlternateScreen = 47;
// Treated like 47: the model keeps no screen contents, so clearing them changes nothing here.
constexpr int AlternateScreenCleared = 1047;
constexpr int SavedCursorMode = 1048;
constexpr int AlternateScreenAndCursor = 1049;

std::string Hex(unsigned char byte) {
  static const char digits[] = "0123456789abcdef";
  return std::string("\\x") + digits[byte >> 4] + digits[byte & 0xf];
}

// One SGR parameter: digits only, empty meaning 0; nothing for anything else. Big values are
// clamped, as no code that big exists.
std::optional<int> SgrNumber(std::string_view field) {
  int value = 0;
  for (const char ch : field) {
    if (ch < '0' || ch > '9')
      return std::nullopt;
    // Clamping at each digit keeps a long run of digits from overflowing: the largest value before
    // a clamp is 99999 * 10 + 9.
    value = std::min(value * 10 + (ch - '0'), 99999);
  }
  return value;
}

// The fields of a colour after 38, 48 or 58: 5 and an index, or 2 and red, green and blue;
// 0 for any other kind.
std::size_t ColorFieldCount(int kind) {
  // The kind itself is counted: 5;n makes 2 fields and 2;r;g;b makes 4.
  return kind == 5 ? 2 : kind == 2 ? 4 : 0;
}

// The colour that fields (5, n or 2, r, g, b) name; nothing for another kind or count of them,
// or a value that is not a byte.
std::optional<TTermColor> DecodeColor(std::span<const int> fields) {
  // Emptiness is tested first, because fields[0] is read next. An unknown kind has a count of 0,
  // which no non-empty list matches.
  if (fields.empty() || fields.size() != ColorFieldCount(fields[0]))
    return std::nullopt;
  for (const int value : fields.subspan(1))
    if (value < 0 || value > 255)
      return std::nullopt;
  const auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(fields[at]); };
  if (fields[0] == 5)
    return TTermColor::Indexed(byte(1));
  return TTermColor::Rgb(byte(1), byte(2), byte(3));
}

} // namespace

std::string Describe(TTermColor color) {
  switch (color.Kind) {
  case TTermColor::TKind::Default:
    return "default";
  case TTermColor::TKind::Palette:
    return "palette " + std::to_string(color.Value);
  case TTermColor::TKind::Indexed:
    return "index " + std::to_string(color.Value);
  case TTermColor::TKind::Rgb:
    return "rgb " + std::to_string(color.Value >> 16) + "," +
           std::to_string((color.Value >> 8) & 0xff) + "," + std::to_string(color.Value & 0xff);
  }
  return "kind " + std::to_string(static_cast<int>(color.Kind));
}

std::string Describe(TCellColors colors) {
  std::string shown = "fg " + Describe(colors.Fg) + ", bg " + Describe(colors.Bg);
  if (colors.UnderlineColor.Kind != TTermColor::TKind::Default)
    shown += ", underline " + Describe(colors.UnderlineColor);
  // The first attribute follows a comma and the others a space: "fg palette 1, bg default, bold
  // underline".
  const char* separator = ", ";
  for (const TAttributeName& attribute : AttributeNames) {
    if ((colors.Attributes & attribute.Bit) != 0) {
      shown += separator;
      shown += attribute.Name;
      separator = " ";
    }
  }
  return shown;
}

// Makes bytes readable in messages: an ESC before "[31m" gives "ESC[31m". Bytes from 0x7f up
// become hex, so a UTF-8 character shows as its separate bytes.
std::string Printable(std::string_view bytes) {
  std::string shown;
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == Esc)
      shown += "ESC";
    else if (byte < 0x20 || byte >= Del)
      shown += Hex(byte);
    else
      shown += ch;
  }
  return shown;
}

// Fed counts the bytes of all calls, so the offsets in messages refer to the whole stream and not
// to one chunk.
void TTerminalModel::Feed(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (State == TState::Ground) {
      FeedGround(bytes, at);
    } else {
      FeedSequenceByte(bytes[at++]);
      ++Fed;
    }
  }
}

void TTerminalModel::FeedGround(std::string_view bytes, std::size_t& at) {
  const char* const from = bytes.data() + at;
  // Text needs no state per byte, so the whole stretch before the next ESC is taken at once.
  // Control bytes in it, such as a newline, become cells like any other byte.
  const auto* const esc = static_cast<const char*>(std::memchr(from, Esc, bytes.size() - at));
  const std::size_t textSize =
      esc == nullptr ? bytes.size() - at : static_cast<std::size_t>(esc - from);
  AppendText(std::string_view(from, textSize));
  Fed += textSize;
  at += textSize;
  if (esc != nullptr) {
    // Called before Fed counts the ESC, so that SequenceStart is the offset of the ESC itself.
    StartSequence();
    ++Fed;
    ++at;
  }
}

void TTerminalModel::StartSequence() {
  State = TState::Escape;
  // Sequence is the short copy for messages, Recorded the one kept in Sequences_. Each has its own
  // size limit.
  Sequence.assign(1, static_cast<char>(Esc));
  Recorded.assign(1, static_cast<char>(Esc));
  SequenceStart = Fed;
}

void TTerminalModel::EndSequence(bool sgr) {
  // The count goes on when the list is full. Sequences cut short, cancelled or malformed are
  // counted too.
  ++SequenceCount_;
  if (Sequences_.size() < MaxKeptSequences)
    Sequences_.push_back({Recorded, sgr});
  State = TState::Ground;
}

// Bytes beyond the limits are still interpreted, only not kept, so a string that goes on without
// end takes no more memory. Parsing relies on Parameters and Intermediates, not on these copies.
void TTerminalModel::TakeIntoSequence(unsigned char byte) {
  if (Sequence.size() < MaxShownSequenceBytes)
    Sequence += static_cast<char>(byte);
  if (Recorded.size() < MaxKeptSequenceBytes)
    Recorded += static_cast<char>(byte);
}

void TTerminalModel::FeedSequenceByte(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  // Strings come first, since they swallow control bytes that OnControlInSequence would act on.
  if (State == TState::String || State == TState::StringEscape) {
    OnStringByte(byte);
    return;
  }
  if (OnControlInSequence(byte))
    return;
  // Recorded before it is handled, so that messages written by the handlers include the final
  // byte.
  TakeIntoSequence(byte);
  if (State == TState::Escape || State == TState::EscapeIntermediate)
    OnEscapeByte(byte);
  else
    OnCsiByte(byte);
}

void TTerminalModel::OnStringByte(unsigned char byte) {
  if (State == TState::StringEscape) {
    if (byte == '\\') {
      // The ESC was held back until this byte showed that it belongs to the string's terminator.
      TakeIntoSequence(Esc);
      TakeIntoSequence(byte);
      EndString("ended by ST");
      return;
    }
    // Not ST: the string ends, and its ESC begins a new sequence that this byte goes on.
    EndString("cut short by ESC");
    StartSequence();
    // The state is Escape by now, so the call cannot come back to this branch. After "ESC ] a ESC
    // [" the "[" turns the new sequence into a control sequence.
    FeedSequenceByte(static_cast<char>(byte));
    return;
  }
  if (byte == Esc) {
    State = TState::StringEscape;
  } else if (byte == Bel) {
    TakeIntoSequence(byte);
    EndString("ended by BEL");
  } else if (byte == Can || byte == Sub) {
    EndString(("cancelled by " + Hex(byte)).c_str());
  } else {
    // Control bytes too are swallowed by a string, never acted on.
    TakeIntoSequence(byte);
  }
}

void TTerminalModel::EndString(const char* how) {
  NoteOddity(Printable(Sequence) + " is a string, " + how);
  EndSequence();
}

// Returns true when the byte is dealt with and must not reach the sequence's own handler. ESC, CAN
// and SUB are tested before the general case because they too lie below 0x20.
bool TTerminalModel::OnControlInSequence(unsigned char byte) {
  if (byte == Esc) {
    // As in real terminals, a new ESC abandons the sequence in progress and begins another.
    NoteOddity(Printable(Sequence) + " cut short by ESC");
    EndSequence();
    StartSequence();
    return true;
  }
  if (byte == Can || byte == Sub) {
    NoteOddity(Printable(Sequence) + " cancelled by " + Hex(byte));
    EndSequence();
    return true;
  }
  if (byte < 0x20) {
    // Executed on the spot, the sequence going on after it.
    AppendText(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    // The state stays as it was: a newline between "ESC[3" and "1m" becomes a cell in the old
    // colours, and SGR 31 still applies afterwards.
    NoteOddity("control byte " + Hex(byte) + " inside " + Printable(Sequence));
    return true;
  }
  if (byte == Del) {
    NoteOddity("DEL inside " + Printable(Sequence) + ", ignored");
    return true;
  }
  return false;
}

void TTerminalModel::OnEscapeByte(unsigned char byte) {
  // "[" and the string starters have their special meaning only directly after ESC; in "ESC ( P"
  // the "P" is a plain final byte.
  if (State == TState::Escape && byte == '[') {
    State = TState::CsiParameters;
    Parameters.clear();
    Intermediates.clear();
  } else if (State == TState::Escape && StartsString(byte)) {
    State = TState::String;
  } else if (IsIntermediateByte(byte)) {
    State = TState::EscapeIntermediate;
  } else if (byte >= 0x30 && byte <= 0x7e) {
    NoteOddity(Printable(Sequence) + " is an escape sequence other than a control sequence");
    // After an intermediate byte a final "7", "8" or "c" belongs to another sequence and must not
    // touch the saved colours.
    if (State == TState::Escape)
      OnEscapeFinal(byte);
    EndSequence();
  } else {
    // Only bytes from 0x80 up get here, as control bytes and DEL were dealt with earlier.
    NoteOddity(Printable(Sequence) + " is malformed");
    EndSequence();
  }
}

void TTerminalModel::OnCsiByte(unsigned char byte) {
  if (IsFinalByte(byte)) {
    // DispatchCsi acts on the sequence before EndSequence records it, and its result marks the
    // record as SGR or not. An ignored sequence changes no colours.
    EndSequence(State != TState::CsiIgnore && DispatchCsi(byte));
  } else if (State == TState::CsiIgnore) {
    // Skipped up to its final byte, as terminals do.
  } else if (IsParameterByte(byte) && State == TState::CsiParameters) {
    Parameters += static_cast<char>(byte);
    if (Parameters.size() > MaxParameterBytes) {
      NoteOddity(Printable(Sequence) + "... has too many parameter bytes");
      // The new state also keeps the oddity from being noted again for each further byte.
      State = TState::CsiIgnore;
    }
  } else if (IsIntermediateByte(byte)) {
    Intermediates += static_cast<char>(byte);
    State = TState::CsiIntermediates;
  } else if (IsParameterByte(byte)) {
    NoteOddity(Printable(Sequence) + " has a parameter byte after an intermediate byte");
    State = TState::CsiIgnore;
  } else {
    NoteOddity(Printable(Sequence) + " is malformed");
    EndSequence();
  }
}

// Returns whether the sequence is SGR, even if ApplySgr then rejects its parameters.
bool TTerminalModel::DispatchCsi(unsigned char final) {
  // A leading marker gives "m" another meaning: "ESC[>4;2m" is not SGR and must leave the colours
  // alone.
  const bool privateMarker =
      !Parameters.empty() && std::string_view("<=>?").find(Parameters[0]) != std::string::npos;
  if (final == 'm' && Intermediates.empty() && !privateMarker) {
    ApplySgr();
    return true;
  }
  // Noted even when it is acted on below: saving, restoring and resetting change which colours
  // later text gets.
  NoteOddity(Printable(Sequence) + " is not SGR");
  if (Intermediates.empty() && Parameters.empty() && final == 's')
    SaveCursor();
  else if (Intermediates.empty() && Parameters.empty() && final == 'u')
    RestoreCursor();
  else if (Intermediates == "!" && Parameters.empty() && final == 'p')
    ResetRendition();
  else if (Intermediates.empty() && !Parameters.empty() && Parameters[0] == '?' &&
           (final == 'h' || final == 'l'))
    OnPrivateModes(final);
  return false;
}

void TTerminalModel::OnEscapeFinal(unsigned char final) {
  if (final == '7') {
    SaveCursor();
  } else if (final == '8') {
    RestoreCursor();
  } else if (final == 'c') {
    ResetRendition();
    // Only this full reset goes back to the main screen; the "!p" one in DispatchCsi leaves
    // Alternate as it is.
    Alternate = false;
  }
}

void TTerminalModel::OnPrivateModes(unsigned char final) {
  const bool set = final == 'h';
  // DispatchCsi has checked that Parameters begins with "?", which is dropped here. One sequence
  // may hold several modes, handled from left to right.
  std::string_view rest = std::string_view(Parameters).substr(1);
  while (true) {
    const std::size_t end = std::min(rest.find(';'), rest.size());
    // A field that is not a number becomes -1, which matches no mode, so the other modes still
    // take effect.
    const int mode = SgrNumber(rest.substr(0, end)).value_or(-1);
    if (mode == AlternateScreen || mode == AlternateScreenCleared) {
      Alternate = set;
    } else if (mode == SavedCursorMode) {
      set ? SaveCursor() : RestoreCursor();
    } else if (mode == AlternateScreenAndCursor && set) {
      // Saved has one slot per screen, chosen by Alternate, so the save comes before the switch
      // and, on leaving, the switch back comes before the restore. Red set between "?1049h" and
      // "?1049l" is thus undone on return to the main screen.
      SaveCursor();
      Alternate = true;
    } else if (mode == AlternateScreenAndCursor) {
      Alternate = false;
      RestoreCursor();
    }
    if (end == rest.size())
      break;
    rest.remove_prefix(end + 1);
  }
}

void TTerminalModel::SaveCursor() {
  Saved[Alternate] = InForce;
  SavedSet[Alternate] = true;
}

void TTerminalModel::RestoreCursor() {
  // With nothing saved on this screen the default colours return. The slot is kept, so a second
  // restore gives the same colours.
  InForce = SavedSet[Alternate] ? Saved[Alternate] : TCellColors{};
}

void TTerminalModel::ResetRendition() {
  InForce = {};
  // Forgetting both saves makes a later restore give the defaults and not colours from before the
  // reset.
  Saved[0] = Saved[1] = {};
  SavedSet[0] = SavedSet[1] = false;
}

// Works in two passes: the first splits and checks every parameter, the second applies them, so
// one that is not a number rejects the sequence before any colour has changed. Codes and Groups
// run in parallel, with -1 marking a group with colons: "31;4:3" gives the codes 31 and -1. Groups
// holds views into Parameters, which must not change meanwhile.
void TTerminalModel::ApplySgr() {
  Codes.clear();
  Groups.clear();
  std::string_view rest = Parameters;
  while (true) {
    // An empty field still counts: "ESC[m" gives the single code 0, and "1;" gives 1 and then 0,
    // which resets the bold again.
    const std::size_t end = std::min(rest.find(';'), rest.size());
    const std::string_view group = rest.substr(0, end);
    const std::optional<int> code = SgrNumber(group);
    if (!code && group.find(':') == std::string_view::npos) {
      NoteOddity(Printable(Sequence) + ": parameter \"" + std::string(group) +
                 "\" is not a number");
      return;
    }
    Codes.push_back(code.value_or(-1));
    Groups.push_back(group);
    if (end == rest.size())
      break;
    rest.remove_prefix(end + 1);
  }
  for (std::size_t index = 0; index < Codes.size();) {
    if (Codes[index] < 0) {
      if (!ApplyColonGroup(Groups[index]))
        NoteOddity(Printable(Sequence) + ": parameter \"" + std::string(Groups[index]) +
                   "\" is not understood");
      ++index;
    } else {
      // A colour uses up several codes: in "38;5;196;1" the first call returns 3, and the next one
      // starts at the 1 for bold.
      index += ApplySgrCode(index);
    }
  }
}

// Applies one parameter with subfields, such as "4:3" for a curly underline. Returns false, with
// the colours untouched, when it is not understood.
bool TTerminalModel::ApplyColonGroup(std::string_view group) {
  std::vector<int> fields;
  while (true) {
    const std::size_t end = std::min(group.find(':'), group.size());
    const std::optional<int> value = SgrNumber(group.substr(0, end));
    if (!value)
      return false;
    fields.push_back(*value);
    if (end == group.size())
      break;
    group.remove_prefix(end + 1);
  }
  if (fields[0] == 4 && fields.size() == 2 && fields[1] <= 5) {
    SetUnderline(UnderlineStyles[fields[1]]);
    return true;
  }
  TTermColor* const side = ColorSide(fields[0]);
  if (side == nullptr)
    return false;
  // 38:2:space:r:g:b names a colour space first, which terminals ignore.
  if (fields.size() == 6 && fields[1] == 2)
    fields.erase(fields.begin() + 2);
  // For "38:2::10:20:30" the empty colour space was read as 0 and erased above, which leaves 2,
  // 10, 20, 30 to decode.
  const std::optional<TTermColor> color = DecodeColor(std::span(fields).subspan(1));
  if (color)
    *side = *color;
  return color.has_value();
}

// The pointer leads into InForce, so writing through it changes the colours of the text that
// follows. Null means that the code takes no colour.
TTermColor* TTerminalModel::ColorSide(int code) {
  return code == 38   ? &InForce.Fg
         : code == 48 ? &InForce.Bg
         : code == 58 ? &InForce.UnderlineColor
                      : nullptr;
}

void TTerminalModel::SetUnderline(std::uint16_t style) {
  InForce.Attributes = static_cast<std::uint16_t>((InForce.Attributes & ~AnyUnderline) | style);
}

// Applies the code at index and returns how many codes it used, at least 1, so that ApplySgr moves
// on.
std::size_t TTerminalModel::ApplySgrCode(std::size_t index) {
  const int code = Codes[index];
  // Codes 30 to 37 give palette entries 0 to 7. The bright ones use a base lower by 8 to give 8 to
  // 15: 91 - 82 is 9.
  const auto palette = [](int from, int base) {
    return TTermColor::Palette(static_cast<std::uint32_t>(from - base));
  };
  if (code == 0)
    InForce = {};
  else if (TTermColor* const side = ColorSide(code))
    return ApplyExtendedColor(index, *side);
  else if (code == 59)
    InForce.UnderlineColor = {};
  else if (ApplyAttributeCode(code))
    return 1;
  else if (code >= 30 && code <= 37)
    InForce.Fg = palette(code, 30);
  else if (code >= 90 && code <= 97)
    InForce.Fg = palette(code, 90 - 8);
  else if (code == 39)
    InForce.Fg = {};
  else if (code >= 40 && code <= 47)
    InForce.Bg = palette(code, 40);
  else if (code >= 100 && code <= 107)
    InForce.Bg = palette(code, 100 - 8);
  else if (code == 49)
    InForce.Bg = {};
  else
    NoteOddity(Printable(Sequence) + ": SGR code " + std::to_string(code) + " is not known");
  return 1;
}

bool TTerminalModel::ApplyAttributeCode(int code) {
  // 4 and 21 are tested before the ranges that contain them, because both tables hold 0 there.
  // False sends the caller on to the colour codes.
  if (code == 4)
    SetUnderline(Underline);
  else if (code == 21)
    SetUnderline(DoubleUnderline);
  else if (code == 53)
    InForce.Attributes = static_cast<std::uint16_t>(InForce.Attributes | Overline);
  else if (code == 55)
    InForce.Attributes = static_cast<std::uint16_t>(InForce.Attributes & ~Overline);
  else if (code >= 1 && code <= 9)
    InForce.Attributes = static_cast<std::uint16_t>(InForce.Attributes | SetByCode[code]);
  else if (code >= 21 && code <= 29 && ClearedByCode[code - 20] != 0)
    InForce.Attributes = static_cast<std::uint16_t>(InForce.Attributes & ~ClearedByCode[code - 20]);
  else
    return false;
  return true;
}

std::size_t TTerminalModel::ApplyExtendedColor(std::size_t index, TTermColor& side) {
  const std::span<const int> after = std::span(Codes).subspan(index + 1);
  const std::size_t count = after.empty() ? 0 : ColorFieldCount(after[0]);
  // Both tests are needed before first(count): the kind may be unknown, or the list too short, as
  // in "38;5". A colon group among the fields is -1, which DecodeColor rejects.
  if (count != 0 && count <= after.size()) {
    if (const std::optional<TTermColor> color = DecodeColor(after.first(count))) {
      side = *color;
      return count + 1;
    }
  }
  NoteOddity(Printable(Sequence) + ": SGR code " + std::to_string(Codes[index]) +
             " without a 256-colour index or a true colour after it");
  // Uses up all remaining codes, so "38;7;1;31" sets neither bold nor red.
  return after.size() + 1; // nothing after it can be told apart from its broken colour
}

void TTerminalModel::AppendText(std::string_view bytes) {
  // Without this an empty piece of text could add a run that covers no cell.
  if (bytes.empty())
    return;
  // Colours are compared only when text arrives, so changes with no text between them add no run,
  // and neighbouring runs differ.
  if (Runs.empty() || Runs.back().Colors != InForce)
    Runs.push_back({Text_.size(), InForce});
  Text_.append(bytes);
}

void TTerminalModel::NoteOddity(const std::string& what) {
  // The count goes on after the list is full, so it still tells how many oddities there were.
  ++OddityCount_;
  if (Oddities_.size() < MaxKeptOddities)
    Oddities_.push_back("byte " + std::to_string(SequenceStart) + ": " + what);
}

TCell TTerminalModel::Cell(std::size_t index) const {
  // Finds the first run that begins after index; the one before it holds the cell. With runs
  // beginning at 0 and 5, cell 4 belongs to the first and cell 5 to the second.
  const auto after = std::upper_bound(
      Runs.begin(), Runs.end(), index,
      [](std::size_t position, const TColorRun& run) { return position < run.Begin; });
  // The braces evaluate Text_.at first, so an index past the text throws std::out_of_range before
  // std::prev is applied, even when there are no runs.
  return {Text_.at(index), std::prev(after)->Colors};
}

std::optional<std::size_t> FirstDifferentCell(const TTerminalModel& a, const TTerminalModel& b) {
  // Only the common length is compared directly. If one model merely continues the other, this
  // length is the answer: the first cell that just one of them has.
  const std::size_t common = std::min(a.CellCount(), b.CellCount());
  const auto textMismatch = std::mismatch(
      a.Text_.begin(), a.Text_.begin() + static_cast<std::ptrdiff_t>(common), b.Text_.begin());
  std::size_t first = static_cast<std::size_t>(textMismatch.first - a.Text_.begin());
  // Walks both lists of runs together, up to the first text difference.
  std::size_t runA = 0, runB = 0, at = 0;
  while (at < first) {
    // At this point cell at lies in both current runs, so one comparison settles every cell up to
    // the nearer end.
    if (a.Runs[runA].Colors != b.Runs[runB].Colors) {
      first = at;
      break;
    }
    const std::size_t endA = runA + 1 < a.Runs.size() ? a.Runs[runA + 1].Begin : a.CellCount();
    const std::size_t endB = runB + 1 < b.Runs.size() ? b.Runs[runB + 1].Begin : b.CellCount();
    // With runs beginning at 0 and 4 in one model and 0 and 6 in the other, at goes from 0 to 4 to
    // 6. Only a list whose run ends there moves on, or both when the ends coincide.
    at = std::min(endA, endB);
    runA += at == endA ? 1 : 0;
    runB += at == endB ? 1 : 0;
  }
  if (first < common || a.CellCount() != b.CellCount())
    return first;
  return std::nullopt;
}

} // namespace Orx::Testing
