#include "terminal/state.h"

#include <cstring>

namespace Orx::Terminal {

void TTerminalState::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    if (!Scanner.Inside()) {
      bytes.remove_prefix(TControlSequenceScanner::TextLength(bytes));
      if (bytes.empty())
        return;
    }
    bytes.remove_prefix(FeedSequence(bytes));
  }
}

std::size_t TTerminalState::FeedSequence(std::string_view bytes) {
  const std::size_t taken = Scanner.ReadSequence(bytes, &Open);
  if (!Scanner.Inside())
    Act(Scanner.Completed());
  return taken;
}

void TTerminalState::CopyFrom(const TTerminalState& other, bool withSequence) {
  // Once per write to the terminal: only what is in use is copied.
  Pen_ = other.Pen_;
  PenDefault = other.PenDefault;
  for (int screen = 0; screen < 2; ++screen) {
    SavedSet[screen] = other.SavedSet[screen];
    if (SavedSet[screen])
      Saved[screen] = other.Saved[screen];
  }
  Alternate = other.Alternate;
  LinkOpen_ = other.LinkOpen_;
  LinkSize = other.LinkSize;
  if (LinkSize > 0)
    std::memcpy(Link, other.Link, LinkSize);
  if (withSequence && other.Inside()) {
    Scanner = other.Scanner;
    Open = other.Open;
  } else {
    CloseSequence();
  }
}

void TTerminalState::CloseSequence() {
  Scanner.Reset();
  Open.Clear();
}

void TTerminalState::Act(const TSequence& sequence) {
  if (sequence.Link != TSequence::TLink::None) {
    ActOnLink(sequence);
    return;
  }
  ActOnPen(sequence);
  PenDefault = Pen_.IsDefault();
}

void TTerminalState::ActOnLink(const TSequence& sequence) {
  CloseLink();
  if (sequence.Link != TSequence::TLink::Open)
    return;
  LinkOpen_ = true;
  // The sequence's bytes are still there once it has ended; none when it outgrew their room.
  const std::string_view opening = Open.View();
  static_assert(LinkCapacity >= TSequenceBytes::Capacity);
  if (!opening.empty())
    std::memcpy(Link, opening.data(), opening.size());
  LinkSize = opening.size();
}

void TTerminalState::ActOnPen(const TSequence& sequence) {
  if (sequence.Kind == TSequence::TKind::Csi) {
    ActOnCsi(sequence);
  } else if (sequence.Kind == TSequence::TKind::Escape && sequence.IntermediateCount == 0) {
    if (sequence.Final == '7')
      SaveCursor(); // DECSC
    else if (sequence.Final == '8')
      RestoreCursor(); // DECRC
    else if (sequence.Final == 'c') {
      ResetRendition(); // RIS
      Alternate = false;
      CloseLink();
    }
  }
}

void TTerminalState::ActOnCsi(const TSequence& sequence) {
  if (sequence.IsSgr()) {
    ApplySgr(Pen_, sequence.Parameters);
    return;
  }
  const bool plain = sequence.Private == 0 && sequence.IntermediateCount == 0;
  if (plain && sequence.Parameters.empty() && sequence.Final == 's')
    SaveCursor(); // SCOSC; with parameters, CSI s sets margins instead
  else if (plain && sequence.Parameters.empty() && sequence.Final == 'u')
    RestoreCursor(); // SCORC
  else if (sequence.Private == 0 && sequence.IntermediateCount == 1 &&
           sequence.Intermediate == '!' && sequence.Final == 'p')
    SoftReset(); // DECSTR
  else if (sequence.Private == '?' && sequence.IntermediateCount == 0 &&
           (sequence.Final == 'h' || sequence.Final == 'l'))
    SetPrivateModes(sequence.Parameters, sequence.Final == 'h');
}

void TTerminalState::SetPrivateModes(std::string_view parameters, bool set) {
  // Of the private modes, those of the screens and the saved cursor move the pen.
  ForEachParameter(parameters, [this, set](std::string_view field) {
    FollowScreenMode(
        ParameterNumber(field), set, [this] { SaveCursor(); }, [this] { RestoreCursor(); },
        [this](bool alternate) { Alternate = alternate; });
  });
}

void TTerminalState::SaveCursor() {
  Saved[Alternate] = Pen_;
  SavedSet[Alternate] = true;
}

void TTerminalState::RestoreCursor() {
  // With nothing saved, a terminal restores the defaults.
  Pen_ = SavedSet[Alternate] ? Saved[Alternate] : TPen{};
}

void TTerminalState::SoftReset() {
  ResetRendition();
  LinkSize = 0; // xterm.js drops the link with the pen: it is not opened again
}

void TTerminalState::ResetRendition() {
  Pen_ = TPen{};
  SavedSet[0] = SavedSet[1] = false;
}

} // namespace Orx::Terminal
