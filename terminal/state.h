#pragma once
// What a terminal makes of the bytes it is given, as far as its pen and its control sequences
// go: the pen that every SGR, save and restore of the cursor (DECSC, DECRC, SCOSC, SCORC),
// reset (RIS, DECSTR) and switch of screens leaves, the hyperlink that OSC 8 opens and closes,
// and the sequence still in progress. Its memory is the same whatever the bytes.

#include <cstddef>
#include <string_view>

#include "terminal/control_sequences.h"
#include "terminal/pen.h"

namespace Orx::Terminal {

class TTerminalState {
public:
  /// Reads bytes as the terminal does, going on from the bytes before.
  void Feed(std::string_view bytes);
  /// Reads the sequence in progress, or the one whose ESC begins bytes, up to its last byte or
  /// the end of bytes; returns how many bytes it took (at least one).
  std::size_t FeedSequence(std::string_view bytes);
  /// After a FeedSequence that ended a sequence: what it was. Valid until the next Feed.
  const TSequence& Completed() const { return Scanner.Completed(); }

  const TPen& Pen() const { return Pen_; }
  /// Pen().IsDefault(), kept as the pen changes: most text never leaves the defaults.
  bool PenIsDefault() const { return PenDefault; }
  /// True between the ESC of a sequence and its last byte.
  bool Inside() const { return Scanner.Inside(); }
  /// What it takes to end the sequence in progress.
  TSequenceClose CloseNeeded() const { return Scanner.CloseNeeded(); }
  /// The bytes of the sequence in progress, from its ESC on; empty when outside one or when the
  /// sequence is too long to keep.
  std::string_view OpenSequence() const { return Inside() ? Open.View() : std::string_view(); }
  /// The terminal has been given the bytes that CloseNeeded named.
  void CloseSequence();

  /// Room for the OSC 8 that opened the hyperlink, as the text wrote it: as much as the
  /// scanner keeps of any sequence.
  static constexpr std::size_t LinkCapacity = TSequenceBytes::Capacity;
  /// An OSC 8 with an address has opened a hyperlink and none without one has closed it since.
  /// A sequence in progress plays no part yet.
  bool LinkOpen() const { return LinkOpen_; }
  /// The OSC 8 that opened the hyperlink, which opens it again; empty when it was too long to
  /// keep, or when DECSTR came since, which some terminals take to close it and others not.
  std::string_view LinkOpening() const { return {Link, LinkSize}; }
  /// Whether a hyperlink is open once the terminal has the bytes that CloseNeeded names: the
  /// ST that ends an OSC 8 in progress makes it open or close one.
  bool LinkOpenOnceClosed() const {
    const TSequence::TLink link = Scanner.LinkIfEndedNow();
    return link == TSequence::TLink::None ? LinkOpen_ : link == TSequence::TLink::Open;
  }
  /// The terminal has been given an OSC 8 without an address.
  void CloseLink() {
    LinkOpen_ = false;
    LinkSize = 0;
  }
  /// The terminal has been given SGR 0.
  void ResetPen() {
    Pen_ = TPen{};
    PenDefault = true;
  }
  /// The pen as something else than this state's bytes has set it.
  void SetPen(const TPen& pen) {
    Pen_ = pen;
    PenDefault = pen.IsDefault();
  }

  /// Becomes other as it stands, or as it stood before the sequence it is inside when
  /// withSequence is false. Copies the sequence's bytes only when they are wanted.
  void CopyFrom(const TTerminalState& other, bool withSequence);

private:
  void Act(const TSequence& sequence);
  void ActOnPen(const TSequence& sequence);
  void ActOnCsi(const TSequence& sequence);
  void ActOnLink(const TSequence& sequence);
  void SetPrivateModes(std::string_view parameters, bool set);
  void SaveCursor();
  void RestoreCursor();
  /// RIS and DECSTR: the pen and what the cursor saves back to the defaults.
  void ResetRendition();
  /// DECSTR: a reset of the rendition, after which the link may be open or not.
  void SoftReset();

  TControlSequenceScanner Scanner;
  TSequenceBytes Open;
  TPen Pen_;
  bool PenDefault = true;
  /// The cursor saved by DECSC and its kin: each screen keeps its own, where SavedSet says.
  TPen Saved[2];
  bool SavedSet[2] = {false, false};
  bool Alternate = false;
  bool LinkOpen_ = false;
  std::size_t LinkSize = 0;
  char Link[LinkCapacity];
};

} // namespace Orx::Terminal
