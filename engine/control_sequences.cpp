#include "engine/control_sequences.h"

#include <cstring>

namespace Orx::Console::ColorParser {
namespace {

constexpr unsigned char Esc = 0x1b;
constexpr unsigned char Bel = 0x07;
constexpr unsigned char Can = 0x18;
constexpr unsigned char Sub = 0x1a;
constexpr unsigned char Del = 0x7f;

bool IsParameterByte(unsigned char byte) { return byte >= 0x30 && byte <= 0x3f; }
bool IsIntermediateByte(unsigned char byte) { return byte >= 0x20 && byte <= 0x2f; }
bool IsFinalByte(unsigned char byte) { return byte >= 0x40 && byte <= 0x7e; }
/// ESC ] (OSC), ESC P (DCS), ESC X (SOS), ESC ^ (PM), ESC _ (APC): a string follows.
bool StartsString(unsigned char byte) {
  return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_';
}

/// An SGR parameter that stands for 0: empty or only zeros.
bool IsZero(std::string_view field) { return field.find_first_not_of('0') == field.npos; }

} // namespace

std::size_t TControlSequenceScanner::TextLength(std::string_view bytes) {
  const void* esc = std::memchr(bytes.data(), Esc, bytes.size());
  return esc == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(esc) -
                                                                  bytes.data());
}

std::size_t TControlSequenceScanner::ReadSequence(std::string_view bytes) {
  std::size_t at = 0;
  if (State == TState::Ground) {
    StartSequence(); // bytes begin with the ESC
    at = 1;
  }
  while (at < bytes.size())
    if (!Step(static_cast<unsigned char>(bytes[at++])))
      break;
  return at;
}

void TControlSequenceScanner::Reset() {
  State = TState::Ground;
  Csi.clear();
  MaySgr = false;
  Sgr.clear();
}

void TControlSequenceScanner::StartSequence() {
  State = TState::Escape;
  MaySgr = false;
  Sgr.clear();
}

bool TControlSequenceScanner::EndSequence() {
  State = TState::Ground;
  return false;
}

bool TControlSequenceScanner::Step(unsigned char byte) {
  if (State == TState::String || State == TState::StringEscape)
    return StepString(byte);
  if (byte == Esc) {
    StartSequence(); // a new ESC gives up the sequence in progress
    return true;
  }
  if (byte == Can || byte == Sub)
    return EndSequence();
  if (byte < 0x20 || byte == Del)
    return true; // acted on or ignored by the terminal; the sequence goes on
  if (State == TState::Escape || State == TState::EscapeIntermediate)
    return StepEscape(byte);
  return StepCsi(byte);
}

bool TControlSequenceScanner::StepEscape(unsigned char byte) {
  if (State == TState::Escape && byte == '[') {
    State = TState::CsiParameters;
    Csi = "\x1b[";
    MaySgr = true;
    return true;
  }
  if (State == TState::Escape && StartsString(byte)) {
    State = TState::String;
    return true;
  }
  if (IsIntermediateByte(byte)) {
    State = TState::EscapeIntermediate;
    return true;
  }
  return EndSequence(); // its final byte, or a byte that cannot go on
}

bool TControlSequenceScanner::StepCsi(unsigned char byte) {
  if (IsFinalByte(byte))
    return EndCsi(byte);
  if (State == TState::CsiIgnore)
    return true;
  if (IsParameterByte(byte) && State == TState::CsiParameters) {
    const bool privateMarker = Csi.size() == 2 && byte >= '<';
    MaySgr = MaySgr && !privateMarker && Csi.size() < MaxSgrLength - 1;
    if (MaySgr)
      Csi += static_cast<char>(byte);
    return true;
  }
  if (IsIntermediateByte(byte)) {
    State = TState::CsiIntermediates;
    MaySgr = false;
    return true;
  }
  if (IsParameterByte(byte)) {
    State = TState::CsiIgnore; // a parameter after an intermediate
    return true;
  }
  return EndSequence();
}

bool TControlSequenceScanner::EndCsi(unsigned char final) {
  if (final == 'm' && MaySgr && State == TState::CsiParameters)
    Sgr = Csi + 'm';
  return EndSequence();
}

bool TControlSequenceScanner::StepString(unsigned char byte) {
  if (State == TState::StringEscape) {
    if (byte == '\\')
      return EndSequence();
    // Not ST: the string ends and the ESC begins another sequence, which this byte goes on.
    StartSequence();
    return Step(byte);
  }
  if (byte == Esc) {
    State = TState::StringEscape;
    return true;
  }
  if (byte == Bel || byte == Can || byte == Sub)
    return EndSequence();
  return true;
}

void TTextColors::Take(std::string_view sgr) {
  const std::string_view parameters = sgr.substr(2, sgr.size() - 3);
  const std::string_view first = parameters.substr(0, parameters.find(';'));
  if (IsZero(first)) {
    // Starts with a reset: what came before it no longer counts.
    Kept.clear();
    if (parameters.find_first_not_of("0;") == parameters.npos)
      return; // nothing but resets
  }
  while (!Kept.empty() && Kept.size() + sgr.size() > MaxKept) {
    const std::size_t next = Kept.find('\x1b', 1);
    Kept.erase(0, next == std::string::npos ? Kept.size() : next);
  }
  Kept.append(sgr);
}

bool TTextColorFollower::Follow(std::string_view bytes) {
  bool changed = false;
  while (!bytes.empty()) {
    if (!Scanner.Inside()) {
      bytes.remove_prefix(TControlSequenceScanner::TextLength(bytes));
      if (bytes.empty())
        break;
    }
    bytes.remove_prefix(Scanner.ReadSequence(bytes));
    if (!Scanner.Inside() && !Scanner.CompletedSgr().empty()) {
      Colors.Take(Scanner.CompletedSgr());
      changed = true;
    }
  }
  return changed;
}

void TTextColorFollower::Reset() {
  Scanner.Reset();
  Colors.Clear();
}

} // namespace Orx::Console::ColorParser
