#pragma once
// The terminal's control sequences in a text that arrives piece by piece. A terminal does not
// show them: it acts on them. So on a terminal a search item never matches inside one, and the
// colours that the text itself sets (its SGR sequences) are followed, so that they can be put
// back after a highlight.
//
// The sequences are read as terminals read them: ESC [ parameters, intermediates and a final
// byte (CSI); ESC ] or ESC P, X, ^, _ and a string up to BEL or ESC \ (OSC and the other
// strings); ESC, intermediates and a final byte for the rest. Control bytes inside a CSI or
// ESC sequence are acted on and the sequence goes on, a new ESC starts a new sequence, and CAN
// or SUB cancels one; a byte that cannot go on a sequence ends it.

#include <cstddef>
#include <string>
#include <string_view>

namespace Orx::Console::ColorParser {

class TControlSequenceScanner {
public:
  /// The longest SGR sequence that CompletedSgr reports; longer ones still end as sequences.
  static constexpr std::size_t MaxSgrLength = 128;

  /// How many bytes at the start of bytes are text: those up to the first ESC. Only outside a
  /// sequence.
  static std::size_t TextLength(std::string_view bytes);

  /// True between the ESC of a sequence and its last byte, also across calls.
  bool Inside() const { return State != TState::Ground; }
  /// Reads the sequence in progress, or the one whose ESC begins bytes, up to its last byte or
  /// the end of bytes; returns how many bytes it took (at least one).
  std::size_t ReadSequence(std::string_view bytes);
  /// After a ReadSequence that ended a sequence: the sequence when it was SGR (ESC [ numbers
  /// m) of at most MaxSgrLength bytes, else empty.
  std::string_view CompletedSgr() const { return Sgr; }
  /// Forgets a sequence in progress.
  void Reset();

private:
  enum class TState : unsigned char {
    Ground,
    Escape,             ///< after ESC
    EscapeIntermediate, ///< ESC and intermediate bytes, waiting for the final byte
    CsiParameters,      ///< ESC [ and parameter bytes
    CsiIntermediates,   ///< then intermediate bytes
    CsiIgnore,          ///< a malformed CSI, read up to its final byte
    String,             ///< an OSC or other string, up to BEL or ESC \ (ST)
    StringEscape,       ///< an ESC inside a string: ST, or the start of a new sequence
  };

  /// Takes one byte of a sequence; false once the sequence has ended with it.
  bool Step(unsigned char byte);
  bool StepEscape(unsigned char byte);
  bool StepCsi(unsigned char byte);
  bool StepString(unsigned char byte);
  void StartSequence();
  bool EndSequence();
  bool EndCsi(unsigned char final);

  TState State = TState::Ground;
  /// The bytes of a CSI that may be SGR, while it is short enough.
  std::string Csi;
  bool MaySgr = false;
  std::string Sgr;
};

/// The colours that a text has set for itself: its SGR sequences since its last reset, in
/// order, so that writing them again puts a terminal back into the text's colours. Bounded:
/// when they outgrow MaxKept bytes, the oldest go (the newest set the colours that show).
class TTextColors {
public:
  static constexpr std::size_t MaxKept = 256;

  /// Takes the text's next SGR sequence.
  void Take(std::string_view sgr);
  /// The sequences since the last reset; empty when the text is in the terminal's defaults.
  const std::string& Sequences() const { return Kept; }
  void Clear() { Kept.clear(); }

private:
  std::string Kept;
};

/// Follows the colours of a text through the bytes written of it, in order and in pieces of
/// any size.
class TTextColorFollower {
public:
  /// Reads bytes; true when the text's colours changed in them.
  bool Follow(std::string_view bytes);
  const std::string& Sequences() const { return Colors.Sequences(); }
  /// True when the bytes followed so far end inside a sequence.
  bool Inside() const { return Scanner.Inside(); }
  void Reset();

private:
  TControlSequenceScanner Scanner;
  TTextColors Colors;
};

} // namespace Orx::Console::ColorParser
