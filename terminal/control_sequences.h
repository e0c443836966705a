#pragma once
// The terminal's control sequences in a text that arrives piece by piece. A terminal does not
// show them: it acts on them. So on a terminal a search item never matches inside one, and the
// terminal writer follows what they do to the terminal's pen.
//
// The sequences are read as terminals read them: ESC [ parameters, intermediates and a final
// byte (CSI); ESC ] or ESC P, X, ^, _ and a string up to BEL or ESC \ (OSC and the other
// strings); ESC, intermediates and a final byte for the rest. Control bytes inside a CSI or
// ESC sequence are acted on and the sequence goes on, a new ESC starts a new sequence, and CAN
// or SUB cancels one; a byte that cannot go on a sequence ends it. Of an OSC 8 it tells whether
// it opens a hyperlink or closes one.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Orx::Terminal {

/// The control characters that begin, end or cancel a sequence, or move the cursor.
namespace Ascii {
inline constexpr unsigned char Bel = 0x07;
inline constexpr unsigned char Backspace = 0x08;
inline constexpr unsigned char HorizontalTab = 0x09;
inline constexpr unsigned char LineFeed = 0x0a;
inline constexpr unsigned char VerticalTab = 0x0b;
inline constexpr unsigned char FormFeed = 0x0c;
inline constexpr unsigned char CarriageReturn = 0x0d;
inline constexpr unsigned char Can = 0x18;
inline constexpr unsigned char Sub = 0x1a;
inline constexpr unsigned char Esc = 0x1b;
inline constexpr unsigned char Del = 0x7f;
} // namespace Ascii

/// The private modes (DECSET, DECRST) that switch screens and keep the cursor.
namespace ScreenMode {
inline constexpr int AlternateScreen = 47;
inline constexpr int AlternateScreenCleared = 1047;
inline constexpr int SavedCursor = 1048;
inline constexpr int AlternateScreenAndCursor = 1049;
} // namespace ScreenMode

/// What a terminal does at a screen mode set or reset: 47 and 1047 switch to the alternate
/// screen and back, 1048 saves or restores the cursor, 1049 both, saving the cursor of the
/// screen it leaves and restoring the normal screen's on the way back. False for other modes.
template <class TSave, class TRestore, class TUseAlternate>
bool FollowScreenMode(int mode, bool set, TSave save, TRestore restore,
                      TUseAlternate useAlternate) {
  switch (mode) {
  case ScreenMode::AlternateScreen:
  case ScreenMode::AlternateScreenCleared:
    useAlternate(set);
    return true;
  case ScreenMode::SavedCursor:
    set ? save() : restore();
    return true;
  case ScreenMode::AlternateScreenAndCursor:
    if (set) {
      save();
      useAlternate(true);
    } else {
      useAlternate(false);
      restore();
    }
    return true;
  default:
    return false;
  }
}

/// What a sequence was, once it has ended.
struct TSequence {
  enum class TKind : std::uint8_t {
    Csi,       ///< ESC [ ... final
    Escape,    ///< ESC, intermediates, final
    String,    ///< OSC and the other strings, ended by BEL or ST
    Cancelled, ///< given up: CAN, SUB, or a byte that cannot go on it
  };
  TKind Kind = TKind::Cancelled;
  unsigned char Final = 0;
  /// A CSI's private marker ('<', '=', '>' or '?') before its parameters, or 0.
  unsigned char Private = 0;
  /// The first intermediate byte, or 0; IntermediateCount says how many there were.
  unsigned char Intermediate = 0;
  std::uint8_t IntermediateCount = 0;
  /// A CSI's parameter bytes, the private marker left out; only the first MaxParameterBytes.
  std::string_view Parameters;
  bool ParametersCut = false;
  /// What a string does to the hyperlink: an OSC 8 opens one with its address or, without an
  /// address, closes the one open.
  enum class TLink : std::uint8_t { None, Open, Close };
  TLink Link = TLink::None;

  /// SGR: ESC [ parameters m, with no private marker and no intermediate.
  bool IsSgr() const {
    return Kind == TKind::Csi && Final == 'm' && Private == 0 && IntermediateCount == 0;
  }
};

/// How to take a terminal out of the sequence it is inside.
enum class TSequenceClose : std::uint8_t {
  None,      ///< outside any sequence
  Cancel,    ///< CAN ends a control or escape sequence
  EndString, ///< ST (ESC \) ends a string
};

/// The bytes of a sequence in progress as the terminal holds them: from its ESC on, without
/// the control bytes it acted on inside, so that writing them again starts the same sequence.
/// Bounded: a longer sequence is only marked as cut.
class TSequenceBytes {
public:
  static constexpr std::size_t Capacity = 4096;

  /// The bytes, or nothing when the sequence outgrew the room.
  std::string_view View() const { return Cut_ ? std::string_view() : std::string_view(Bytes, Size); }
  bool Cut() const { return Cut_; }
  void Clear() {
    Size = 0;
    Cut_ = false;
  }
  void Take(unsigned char byte) {
    if (Size < Capacity)
      Bytes[Size++] = static_cast<char>(byte);
    else
      Cut_ = true;
  }

private:
  char Bytes[Capacity];
  std::size_t Size = 0;
  bool Cut_ = false;
};

class TControlSequenceScanner {
public:
  /// Terminals keep a bounded number of parameters (a few dozen); beyond this a sequence still
  /// ends where a terminal ends it, but its further parameter bytes are not kept.
  static constexpr std::size_t MaxParameterBytes = 256;

  /// How many bytes at the start of bytes are text: those up to the first ESC. Only outside a
  /// sequence.
  static std::size_t TextLength(std::string_view bytes);

  /// True between the ESC of a sequence and its last byte, also across calls.
  bool Inside() const { return State != TState::Ground; }
  /// What it takes to end the sequence in progress.
  TSequenceClose CloseNeeded() const;
  /// What the string in progress would do to the hyperlink if ST ended it now; None outside a
  /// string and right after an ESC in one, where an ESC \ would not end it but give it up.
  TSequence::TLink LinkIfEndedNow() const {
    return State == TState::String ? LinkOfString() : TSequence::TLink::None;
  }
  /// Reads the sequence in progress, or the one whose ESC begins bytes, up to its last byte or
  /// the end of bytes; returns how many bytes it took (at least one). With kept, the bytes of
  /// the sequence in progress go there too.
  std::size_t ReadSequence(std::string_view bytes, TSequenceBytes* kept = nullptr);
  /// After a ReadSequence that ended a sequence: what it was. Valid until the next call.
  const TSequence& Completed() const { return Done; }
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
  void TakeIntermediate(unsigned char byte);
  /// Follows the string in progress as far as it takes to tell an OSC 8 and whether it has an
  /// address: its number, its parameters, the first byte of the address. No byte is kept.
  void StepLink(unsigned char byte);
  /// What the string read so far does to the hyperlink once it ends.
  TSequence::TLink LinkOfString() const;
  void StartSequence();
  bool EndSequence(TSequence::TKind kind, unsigned char final = 0);
  void Keep(unsigned char byte) {
    if (Kept != nullptr)
      Kept->Take(byte);
  }

  TState State = TState::Ground;
  TSequence Done;
  unsigned char Private = 0;
  unsigned char Intermediate = 0;
  std::uint8_t IntermediateCount = 0;
  std::uint16_t ParameterCount = 0;
  bool ParametersCut = false;
  enum class TLinkStage : unsigned char {
    NoLink,    ///< not an OSC 8, or not a string
    Number,    ///< after ESC ]: the digits of the OSC's number
    Params,    ///< after "8;": the link's parameters, up to the next ';'
    Address,   ///< after "8;params;": no byte of the address yet
    AddressGiven,
  };
  TLinkStage LinkStage = TLinkStage::NoLink;
  std::uint16_t OscNumber = 0;
  char ParameterBytes[MaxParameterBytes];
  TSequenceBytes* Kept = nullptr; ///< only during ReadSequence
};

/// A number among a sequence's parameters: digits only, empty meaning 0, at most
/// LargestParameterNumber; NoParameterNumber for anything else.
inline constexpr int NoParameterNumber = -1;
inline constexpr int LargestParameterNumber = 99999;
int ParameterNumber(std::string_view field);

/// Calls act(field) for each ';'-separated field of parameters, empty ones included.
template <typename TAct> void ForEachParameter(std::string_view parameters, TAct act) {
  for (;;) {
    const std::size_t end = parameters.find(';');
    act(parameters.substr(0, end));
    if (end == std::string_view::npos)
      return;
    parameters.remove_prefix(end + 1);
  }
}

} // namespace Orx::Terminal
