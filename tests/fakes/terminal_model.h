#pragma once
// What a terminal makes of the bytes it receives, as far as text and colours go: every byte
// outside a control sequence becomes a cell with the colours and attributes in force when it
// arrived, SGR sequences change those, and whatever else a terminal would act on (an unknown SGR
// code, another control sequence, an OSC or other string, a sequence cut short) is noted as
// odd. Of those, the ones that move the colours in force act on them as in xterm: the saved
// cursor (ESC 7 and 8, CSI s and u, mode 1048, one for each screen), RIS (ESC c), DECSTR
// (CSI ! p) and the alternate screen (modes 47, 1047 and 1049, which saves and restores the
// cursor). The sequences themselves are recorded, so that a test can see that they went through
// unchanged. Plain C++ without a test framework, so that benchmarks and fuzz targets can use it
// as well as tests; nothing of the product's, as it is the oracle for the product.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orx::Testing {

/// The colour of one side of a cell: the terminal's default, an entry of its palette (0-7 for
/// SGR 30-37 and 40-47, 8-15 for the bright ones), an entry of the 256 colours (38;5;n) or a
/// true colour (38;2;r;g;b, Value 0xRRGGBB). A 256-colour index below 16 stays its own kind:
/// the bytes that set it differ, and a test means the bytes.
struct TTermColor {
  enum class TKind : std::uint8_t { Default, Palette, Indexed, Rgb };
  TKind Kind = TKind::Default;
  std::uint32_t Value = 0;

  static TTermColor Palette(std::uint32_t index) { return {TKind::Palette, index}; }
  static TTermColor Indexed(std::uint32_t index) { return {TKind::Indexed, index}; }
  static TTermColor Rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return {TKind::Rgb, (red << 16) | (green << 8) | blue};
  }
  friend bool operator==(TTermColor, TTermColor) = default;
};

/// The SGR attributes, one bit each in TCellColors::Attributes. SGR 1-9 set them (5 and 6, slow
/// and rapid blink, both Blink), 22-29 clear them (22 both Bold and Dim). The underline styles
/// exclude one another: 4 or 4:1 single, 21 or 4:2 double, 4:3 to 4:5 the others; 24 or 4:0 none.
/// 53 sets Overline, 55 clears it.
enum TTermAttribute : std::uint16_t {
  Bold = 1 << 0,
  Dim = 1 << 1,
  Italic = 1 << 2,
  Underline = 1 << 3,
  Blink = 1 << 4,
  Reverse = 1 << 5,
  Hidden = 1 << 6,
  Strike = 1 << 7,
  DoubleUnderline = 1 << 8,
  CurlyUnderline = 1 << 9,
  DottedUnderline = 1 << 10,
  DashedUnderline = 1 << 11,
  Overline = 1 << 12,
};

struct TCellColors {
  TTermColor Fg;
  TTermColor Bg;
  std::uint16_t Attributes = 0; ///< TTermAttribute bits
  TTermColor UnderlineColor;    ///< SGR 58, 59
  friend bool operator==(TCellColors, TCellColors) = default;
};

/// A control sequence as the terminal took it: its bytes from the ESC on, without the control
/// bytes acted on inside it, up to its last byte or to what cut it short.
struct TSeenSequence {
  std::string Bytes;
  bool Sgr = false; ///< an SGR sequence (ESC [ numbers m), whether or not its codes are known
  friend bool operator==(const TSeenSequence&, const TSeenSequence&) = default;
};

struct TCell {
  char Byte = 0;
  TCellColors Colors;
};

/// "default", "palette 11", "index 196", "rgb 10,20,30".
std::string Describe(TTermColor color);
/// "fg palette 11, bg default", then the attributes: "fg default, bg index 4, bold underline".
std::string Describe(TCellColors colors);
/// The bytes with ESC and other control bytes spelled out, for messages.
std::string Printable(std::string_view bytes);

class TTerminalModel {
public:
  /// Only the first oddities are kept, so that a stream of garbage cannot fill the memory.
  static constexpr std::size_t MaxKeptOddities = 100;
  /// Likewise for the sequences recorded, and the bytes kept of each.
  static constexpr std::size_t MaxKeptSequences = 10000;
  static constexpr std::size_t MaxKeptSequenceBytes = 4096;

  /// Takes the next bytes; a sequence may be split between two calls.
  void Feed(std::string_view bytes);

  std::size_t CellCount() const { return Text_.size(); }
  TCell Cell(std::size_t index) const;
  /// The bytes of every cell, in order.
  const std::string& Text() const { return Text_; }
  /// The number of bytes fed that went into control sequences rather than cells.
  std::uint64_t SequenceBytes() const { return Fed - Text_.size(); }

  TCellColors ColorsInForce() const { return InForce; }
  bool InsideSequence() const { return State != TState::Ground; }
  /// Inside an OSC or other string, which ST ends; CAN ends the other sequences.
  bool InsideString() const { return State == TState::String || State == TState::StringEscape; }

  /// "byte 1234: ESC[2J is not SGR", the first MaxKeptOddities of them.
  const std::vector<std::string>& Oddities() const { return Oddities_; }
  std::size_t OddityCount() const { return OddityCount_; }

  /// The sequences that have ended so far, in order, the first MaxKeptSequences of them; the
  /// one in progress is not among them.
  const std::vector<TSeenSequence>& Sequences() const { return Sequences_; }
  std::size_t SequenceCount() const { return SequenceCount_; }

  /// The first cell in which the two differ, in byte or colours; the shorter's cell count when
  /// one is a beginning of the other; nothing when they hold the same cells.
  friend std::optional<std::size_t> FirstDifferentCell(const TTerminalModel& a,
                                                       const TTerminalModel& b);

private:
  enum class TState : std::uint8_t {
    Ground,
    Escape,             ///< after ESC
    EscapeIntermediate, ///< ESC and intermediate bytes, waiting for the final byte
    CsiParameters,      ///< ESC [ and parameter bytes
    CsiIntermediates,   ///< then intermediate bytes
    CsiIgnore,          ///< a malformed control sequence, skipped up to its final byte
    String,             ///< ESC ] (OSC) or ESC P, X, ^, _ and a string up to BEL or ST
    StringEscape,       ///< an ESC inside a string: ST (ESC \) or the start of a new sequence
  };
  /// Cells from Begin on have Colors, up to the next run; neighbours always differ in colours,
  /// so that equal cells mean equal runs.
  struct TColorRun {
    std::size_t Begin;
    TCellColors Colors;
  };

  void FeedGround(std::string_view bytes, std::size_t& at);
  void FeedSequenceByte(char byte);
  void OnEscapeByte(unsigned char byte);
  void OnCsiByte(unsigned char byte);
  void OnStringByte(unsigned char byte);
  /// A byte of the sequence in progress, for messages and for the record.
  void TakeIntoSequence(unsigned char byte);
  /// A byte that every sequence state treats alike: ESC, CAN, SUB and the other C0 controls.
  /// Returns whether it was one of them.
  bool OnControlInSequence(unsigned char byte);
  void StartSequence();
  void EndSequence(bool sgr = false);
  void EndString(const char* how);
  /// Acts on a complete CSI; returns whether it was SGR.
  bool DispatchCsi(unsigned char final);
  void ApplySgr();
  /// Applies the code at Codes[index]; returns how many codes it took.
  std::size_t ApplySgrCode(std::size_t index);
  /// 38, 48 or 58 and what follows at Codes[index]: a 256-colour or a true colour. Returns how
  /// many codes it took.
  std::size_t ApplyExtendedColor(std::size_t index, TTermColor& side);
  bool ApplyAttributeCode(int code);
  /// A parameter with sub-parameters: 38:5:n, 38:2:[space:]r:g:b (48 and 58 too), 4:n.
  bool ApplyColonGroup(std::string_view group);
  /// The colour that SGR code 38, 48 or 58 sets; null for another code.
  TTermColor* ColorSide(int code);
  /// Puts style (an underline bit, or 0) in place of the underline in force.
  void SetUnderline(std::uint16_t style);
  void OnEscapeFinal(unsigned char final);
  void OnPrivateModes(unsigned char final);
  void SaveCursor();
  void RestoreCursor();
  void ResetRendition();
  void AppendText(std::string_view bytes);
  void NoteOddity(const std::string& what);

  std::string Text_;
  std::vector<TColorRun> Runs;
  TCellColors InForce;
  TState State = TState::Ground;
  std::string Sequence; ///< the bytes of the sequence in progress, from its ESC on, for messages
  std::string Recorded; ///< the same, as long as MaxKeptSequenceBytes allows
  std::string Parameters;
  std::string Intermediates;
  std::vector<int> Codes; ///< the SGR codes of the sequence at hand, kept to spare allocations
  /// The groups of the SGR at hand, as they came, for sub-parameters: views into Parameters,
  /// which stays as it is while ApplySgr runs.
  std::vector<std::string_view> Groups;
  TCellColors Saved[2];
  bool SavedSet[2] = {false, false};
  bool Alternate = false;
  std::uint64_t Fed = 0;
  std::uint64_t SequenceStart = 0;
  std::vector<std::string> Oddities_;
  std::size_t OddityCount_ = 0;
  std::vector<TSeenSequence> Sequences_;
  std::size_t SequenceCount_ = 0;
};

std::optional<std::size_t> FirstDifferentCell(const TTerminalModel& a, const TTerminalModel& b);

} // namespace Orx::Testing
