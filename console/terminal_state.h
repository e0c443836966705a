#pragma once
// What a terminal makes of the bytes it is given, as far as its pen and its control sequences
// go: the pen that every SGR, save and restore of the cursor (DECSC, DECRC, SCOSC, SCORC),
// reset (RIS, DECSTR) and switch of screens leaves, and the sequence still in progress. Its
// memory is the same whatever the bytes.

#include <cstddef>
#include <string_view>

#include "console/control_sequences.h"
#include "console/terminal_pen.h"

namespace Orx::Console {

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
  void SetPrivateModes(std::string_view parameters, bool set);
  void SaveCursor();
  void RestoreCursor();
  /// RIS and DECSTR: the pen and what the cursor saves back to the defaults.
  void ResetRendition();

  TControlSequenceScanner Scanner;
  TSequenceBytes Open;
  TPen Pen_;
  bool PenDefault = true;
  /// The cursor saved by DECSC and its kin: each screen keeps its own.
  TPen Saved[2];
  bool SavedSet[2] = {false, false};
  bool Alternate = false;
};

} // namespace Orx::Console
