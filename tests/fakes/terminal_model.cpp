#include "tests/fakes/terminal_model.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace Orx::Testing {
namespace {

constexpr unsigned char Esc = 0x1b;
constexpr unsigned char Can = 0x18;
constexpr unsigned char Sub = 0x1a;
constexpr unsigned char Del = 0x7f;

// Terminals keep a bounded number of parameters; a longer run of them is garbage, not colours.
constexpr std::size_t MaxParameterBytes = 256;
// What a message shows of a sequence; the rest only makes the message long.
constexpr std::size_t MaxShownSequenceBytes = 64;

bool IsParameterByte(unsigned char byte) {
  return byte >= 0x30 && byte <= 0x3f;
}
bool IsIntermediateByte(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x2f;
}
bool IsFinalByte(unsigned char byte) {
  return byte >= 0x40 && byte <= 0x7e;
}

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
    value = std::min(value * 10 + (ch - '0'), 99999);
  }
  return value;
}

} // namespace

std::string Describe(TTermColor color) {
  if (color.Kind == TTermColor::TKind::Default)
    return "default";
  return "palette " + std::to_string(color.Value);
}

std::string Describe(TCellColors colors) {
  return "fg " + Describe(colors.Fg) + ", bg " + Describe(colors.Bg);
}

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
  const auto* const esc = static_cast<const char*>(std::memchr(from, Esc, bytes.size() - at));
  const std::size_t textSize =
      esc == nullptr ? bytes.size() - at : static_cast<std::size_t>(esc - from);
  AppendText(std::string_view(from, textSize));
  Fed += textSize;
  at += textSize;
  if (esc != nullptr) {
    StartSequence();
    ++Fed;
    ++at;
  }
}

void TTerminalModel::StartSequence() {
  State = TState::Escape;
  Sequence.assign(1, static_cast<char>(Esc));
  SequenceStart = Fed;
}

void TTerminalModel::FeedSequenceByte(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  if (OnControlInSequence(byte))
    return;
  if (Sequence.size() < MaxShownSequenceBytes)
    Sequence += ch;
  if (State == TState::Escape || State == TState::EscapeIntermediate)
    OnEscapeByte(byte);
  else
    OnCsiByte(byte);
}

bool TTerminalModel::OnControlInSequence(unsigned char byte) {
  if (byte == Esc) {
    // As in real terminals, a new ESC abandons the sequence in progress and begins another.
    NoteOddity(Printable(Sequence) + " cut short by ESC");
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
  if (State == TState::Escape && byte == '[') {
    State = TState::CsiParameters;
    Parameters.clear();
    Intermediates.clear();
  } else if (IsIntermediateByte(byte)) {
    State = TState::EscapeIntermediate;
  } else if (byte >= 0x30 && byte <= 0x7e) {
    NoteOddity(Printable(Sequence) + " is an escape sequence other than a control sequence");
    EndSequence();
  } else {
    NoteOddity(Printable(Sequence) + " is malformed");
    EndSequence();
  }
}

void TTerminalModel::OnCsiByte(unsigned char byte) {
  if (IsFinalByte(byte)) {
    if (State != TState::CsiIgnore)
      DispatchCsi(byte);
    EndSequence();
  } else if (State == TState::CsiIgnore) {
    // Skipped up to its final byte, as terminals do.
  } else if (IsParameterByte(byte) && State == TState::CsiParameters) {
    Parameters += static_cast<char>(byte);
    if (Parameters.size() > MaxParameterBytes) {
      NoteOddity(Printable(Sequence) + "... has too many parameter bytes");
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

void TTerminalModel::DispatchCsi(unsigned char final) {
  const bool privateMarker =
      !Parameters.empty() && std::string_view("<=>?").find(Parameters[0]) != std::string::npos;
  if (final == 'm' && Intermediates.empty() && !privateMarker)
    ApplySgr();
  else
    NoteOddity(Printable(Sequence) + " is not SGR");
}

void TTerminalModel::ApplySgr() {
  Codes.clear();
  std::string_view rest = Parameters;
  while (true) {
    const std::size_t end = std::min(rest.find(';'), rest.size());
    const std::optional<int> code = SgrNumber(rest.substr(0, end));
    if (!code) {
      NoteOddity(Printable(Sequence) + ": parameter \"" + std::string(rest.substr(0, end)) +
                 "\" is not a number");
      return;
    }
    Codes.push_back(*code);
    if (end == rest.size())
      break;
    rest.remove_prefix(end + 1);
  }
  for (std::size_t index = 0; index < Codes.size();)
    index += ApplySgrCode(index);
}

std::size_t TTerminalModel::ApplySgrCode(std::size_t index) {
  const int code = Codes[index];
  const auto palette = [](int from, int base) {
    return TTermColor::Palette(static_cast<std::uint32_t>(from - base));
  };
  if (code == 0)
    InForce = {};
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

void TTerminalModel::AppendText(std::string_view bytes) {
  if (bytes.empty())
    return;
  if (Runs.empty() || Runs.back().Colors != InForce)
    Runs.push_back({Text_.size(), InForce});
  Text_.append(bytes);
}

void TTerminalModel::NoteOddity(const std::string& what) {
  ++OddityCount_;
  if (Oddities_.size() < MaxKeptOddities)
    Oddities_.push_back("byte " + std::to_string(SequenceStart) + ": " + what);
}

TCell TTerminalModel::Cell(std::size_t index) const {
  const auto after = std::upper_bound(
      Runs.begin(), Runs.end(), index,
      [](std::size_t position, const TColorRun& run) { return position < run.Begin; });
  return {Text_.at(index), std::prev(after)->Colors};
}

std::optional<std::size_t> FirstDifferentCell(const TTerminalModel& a, const TTerminalModel& b) {
  const std::size_t common = std::min(a.CellCount(), b.CellCount());
  const auto textMismatch = std::mismatch(
      a.Text_.begin(), a.Text_.begin() + static_cast<std::ptrdiff_t>(common), b.Text_.begin());
  std::size_t first = static_cast<std::size_t>(textMismatch.first - a.Text_.begin());
  // Walks both lists of runs together, up to the first text difference.
  std::size_t runA = 0, runB = 0, at = 0;
  while (at < first) {
    if (a.Runs[runA].Colors != b.Runs[runB].Colors) {
      first = at;
      break;
    }
    const std::size_t endA = runA + 1 < a.Runs.size() ? a.Runs[runA + 1].Begin : a.CellCount();
    const std::size_t endB = runB + 1 < b.Runs.size() ? b.Runs[runB + 1].Begin : b.CellCount();
    at = std::min(endA, endB);
    runA += at == endA ? 1 : 0;
    runB += at == endB ? 1 : 0;
  }
  if (first < common || a.CellCount() != b.CellCount())
    return first;
  return std::nullopt;
}

} // namespace Orx::Testing
