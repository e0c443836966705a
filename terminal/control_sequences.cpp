#include "terminal/control_sequences.h"

#include <algorithm>
#include <cstring>

namespace Orx::Terminal {
namespace {

using namespace Ascii;

bool IsParameterByte(unsigned char byte) { return byte >= 0x30 && byte <= 0x3f; }
bool IsIntermediateByte(unsigned char byte) { return byte >= 0x20 && byte <= 0x2f; }
bool IsFinalByte(unsigned char byte) { return byte >= 0x40 && byte <= 0x7e; }
bool IsPrivateMarker(unsigned char byte) { return byte >= '<' && byte <= '?'; }
/// ESC ] (OSC), ESC P (DCS), ESC X (SOS), ESC ^ (PM), ESC _ (APC): a string follows.
bool StartsString(unsigned char byte) {
  return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_';
}

} // namespace

std::size_t TControlSequenceScanner::TextLength(std::string_view bytes) {
  const void* esc = std::memchr(bytes.data(), Esc, bytes.size());
  return esc == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(esc) -
                                                                  bytes.data());
}

TSequenceClose TControlSequenceScanner::CloseNeeded() const {
  switch (State) {
  case TState::Ground:
    return TSequenceClose::None;
  case TState::String:
  case TState::StringEscape:
    return TSequenceClose::EndString;
  default:
    return TSequenceClose::Cancel;
  }
}

TSequence::TLink TControlSequenceScanner::LinkOfString() const {
  switch (LinkStage) {
  case TLinkStage::Address:
    return TSequence::TLink::Close;
  case TLinkStage::AddressGiven:
    return TSequence::TLink::Open;
  default:
    return TSequence::TLink::None;
  }
}

std::size_t TControlSequenceScanner::ReadSequence(std::string_view bytes, TSequenceBytes* kept) {
  Kept = kept;
  std::size_t at = 0;
  if (State == TState::Ground) {
    StartSequence(); // bytes begin with the ESC
    at = 1;
  }
  while (at < bytes.size())
    if (!Step(static_cast<unsigned char>(bytes[at++])))
      break;
  Kept = nullptr;
  return at;
}

void TControlSequenceScanner::Reset() {
  State = TState::Ground;
  Done = {};
}

void TControlSequenceScanner::StartSequence() {
  if (Kept != nullptr) {
    Kept->Clear();
    Kept->Take(0x1b);
  }
  State = TState::Escape;
  Private = 0;
  Intermediate = 0;
  IntermediateCount = 0;
  ParameterCount = 0;
  ParametersCut = false;
  LinkStage = TLinkStage::NoLink;
}

bool TControlSequenceScanner::EndSequence(TSequence::TKind kind, unsigned char final) {
  Done.Kind = kind;
  Done.Final = final;
  Done.Private = Private;
  Done.Intermediate = Intermediate;
  Done.IntermediateCount = IntermediateCount;
  Done.Parameters = std::string_view(ParameterBytes, ParameterCount);
  Done.ParametersCut = ParametersCut;
  Done.Link = kind == TSequence::TKind::String ? LinkOfString() : TSequence::TLink::None;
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
    return EndSequence(TSequence::TKind::Cancelled);
  if (byte < 0x20 || byte == Del)
    return true; // acted on or ignored by the terminal; the sequence goes on
  Keep(byte);
  if (State == TState::Escape || State == TState::EscapeIntermediate)
    return StepEscape(byte);
  return StepCsi(byte);
}

void TControlSequenceScanner::TakeIntermediate(unsigned char byte) {
  if (IntermediateCount == 0)
    Intermediate = byte;
  if (IntermediateCount < 255)
    ++IntermediateCount;
}

bool TControlSequenceScanner::StepEscape(unsigned char byte) {
  if (State == TState::Escape && byte == '[') {
    State = TState::CsiParameters;
    return true;
  }
  if (State == TState::Escape && StartsString(byte)) {
    State = TState::String;
    LinkStage = byte == ']' ? TLinkStage::Number : TLinkStage::NoLink;
    OscNumber = 0;
    return true;
  }
  if (IsIntermediateByte(byte)) {
    TakeIntermediate(byte);
    State = TState::EscapeIntermediate;
    return true;
  }
  if (byte >= 0x30 && byte <= 0x7e)
    return EndSequence(TSequence::TKind::Escape, byte);
  return EndSequence(TSequence::TKind::Cancelled); // a byte that cannot go on
}

bool TControlSequenceScanner::StepCsi(unsigned char byte) {
  if (IsFinalByte(byte))
    return EndSequence(State == TState::CsiIgnore ? TSequence::TKind::Cancelled
                                                  : TSequence::TKind::Csi,
                       byte);
  if (State == TState::CsiIgnore)
    return true;
  if (IsParameterByte(byte) && State == TState::CsiParameters) {
    if (ParameterCount == 0 && Private == 0 && IsPrivateMarker(byte) && !ParametersCut) {
      Private = byte;
      return true;
    }
    if (ParameterCount < MaxParameterBytes)
      ParameterBytes[ParameterCount++] = static_cast<char>(byte);
    else
      ParametersCut = true;
    return true;
  }
  if (IsIntermediateByte(byte)) {
    TakeIntermediate(byte);
    State = TState::CsiIntermediates;
    return true;
  }
  if (IsParameterByte(byte)) {
    State = TState::CsiIgnore; // a parameter after an intermediate
    return true;
  }
  return EndSequence(TSequence::TKind::Cancelled);
}

bool TControlSequenceScanner::StepString(unsigned char byte) {
  if (State == TState::StringEscape) {
    if (byte == '\\') {
      Keep(byte);
      return EndSequence(TSequence::TKind::String, byte);
    }
    // Not ST: the string ends and the ESC begins another sequence, which this byte goes on.
    StartSequence();
    return Step(byte);
  }
  if (byte == Can || byte == Sub)
    return EndSequence(TSequence::TKind::Cancelled);
  Keep(byte); // a string swallows control bytes: they are part of it
  if (byte == Esc) {
    State = TState::StringEscape;
    return true;
  }
  if (byte == Bel)
    return EndSequence(TSequence::TKind::String, byte);
  StepLink(byte);
  return true;
}

void TControlSequenceScanner::StepLink(unsigned char byte) {
  if (byte < 0x20 || byte == Del)
    return; // terminals leave the control bytes in a string out of it
  switch (LinkStage) {
  case TLinkStage::Number:
    if (byte >= '0' && byte <= '9')
      OscNumber = static_cast<std::uint16_t>(std::min(OscNumber * 10 + (byte - '0'), 1000));
    else
      LinkStage = byte == ';' && OscNumber == 8 ? TLinkStage::Params : TLinkStage::NoLink;
    break;
  case TLinkStage::Params:
    if (byte == ';')
      LinkStage = TLinkStage::Address;
    break;
  case TLinkStage::Address:
    LinkStage = TLinkStage::AddressGiven;
    break;
  default:
    break;
  }
}

int ParameterNumber(std::string_view field) {
  int value = 0;
  for (const char ch : field) {
    if (ch < '0' || ch > '9')
      return NoParameterNumber;
    value = std::min(value * 10 + (ch - '0'), LargestParameterNumber);
  }
  return value;
}

} // namespace Orx::Terminal
