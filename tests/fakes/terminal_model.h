#pragma once
// What a terminal makes of the bytes it receives, as far as text and colours go: every byte
// outside a control sequence becomes a cell with the colours in force when it arrived, SGR
// sequences change those colours, and whatever else a terminal would act on (an unknown SGR
// code, another control sequence, a sequence cut short) is noted as odd. Plain C++ without a
// test framework, so that benchmarks and fuzz targets can use it as well as tests.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orx::Testing {

/// The colour of one side of a cell: the terminal's default, or an entry of its palette (0-7
/// for SGR 30-37 and 40-47, 8-15 for the bright ones).
struct TTermColor {
  enum class TKind : std::uint8_t { Default, Palette };
  TKind Kind = TKind::Default;
  std::uint32_t Value = 0;

  static TTermColor Palette(std::uint32_t index) { return {TKind::Palette, index}; }
  friend bool operator==(TTermColor, TTermColor) = default;
};

struct TCellColors {
  TTermColor Fg;
  TTermColor Bg;
  friend bool operator==(TCellColors, TCellColors) = default;
};

struct TCell {
  char Byte = 0;
  TCellColors Colors;
};

/// "default", "palette 11".
std::string Describe(TTermColor color);
/// "fg palette 11, bg default".
std::string Describe(TCellColors colors);
/// The bytes with ESC and other control bytes spelled out, for messages.
std::string Printable(std::string_view bytes);

class TTerminalModel {
public:
  /// Only the first oddities are kept, so that a stream of garbage cannot fill the memory.
  static constexpr std::size_t MaxKeptOddities = 100;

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

  /// "byte 1234: ESC[2J is not SGR", the first MaxKeptOddities of them.
  const std::vector<std::string>& Oddities() const { return Oddities_; }
  std::size_t OddityCount() const { return OddityCount_; }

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
  /// A byte that every sequence state treats alike: ESC, CAN, SUB and the other C0 controls.
  /// Returns whether it was one of them.
  bool OnControlInSequence(unsigned char byte);
  void StartSequence();
  void EndSequence() { State = TState::Ground; }
  void DispatchCsi(unsigned char final);
  void ApplySgr();
  /// Applies the code at Codes[index]; returns how many codes it took.
  std::size_t ApplySgrCode(std::size_t index);
  void AppendText(std::string_view bytes);
  void NoteOddity(const std::string& what);

  std::string Text_;
  std::vector<TColorRun> Runs;
  TCellColors InForce;
  TState State = TState::Ground;
  std::string Sequence; ///< the bytes of the sequence in progress, from its ESC on
  std::string Parameters;
  std::string Intermediates;
  std::vector<int> Codes; ///< the SGR codes of the sequence at hand, kept to spare allocations
  std::uint64_t Fed = 0;
  std::uint64_t SequenceStart = 0;
  std::vector<std::string> Oddities_;
  std::size_t OddityCount_ = 0;
};

std::optional<std::size_t> FirstDifferentCell(const TTerminalModel& a, const TTerminalModel& b);

} // namespace Orx::Testing
