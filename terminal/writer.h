#pragma once
// The one place every byte passes on its way to a terminal, the text's and the program's own.
// It keeps the text's pen as the terminal has it (every SGR of the text, save and restore of
// the cursor, resets, the alternate screen), writes the program's colours over it lazily and
// takes the terminal back to the text's own pen where they give way, with the shortest
// sequence. It knows where each write to the terminal ends (never inside a sequence that began
// in it, unless the sequence outgrows the buffer or a flush comes in the middle of it) and what
// a signal handler must write at that point, and formats that ahead.
//
// It follows the cursor's column too, so that no row is wrapped or scrolled in while one of the
// program's backgrounds is in force: a terminal fills the row it scrolls in with the background
// in force, which the text alone would not have left there. And where the tty turns each LF
// into CR LF on its way, the program's CR LF goes out as LF, so that the terminal gets one CR.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "support/out_stream.h"
#include "terminal/cursor_column.h"
#include "terminal/device.h"
#include "terminal/colors.h"
#include "terminal/pen.h"
#include "terminal/short_text.h"
#include "terminal/state.h"

namespace Orx::Terminal {

class TTerminalWriter final : private TMendSource {
public:
  /// The output stream's size, for the same reason: small writes keep a terminal busy.
  static constexpr std::size_t DefaultBufferSize = TOutStream::DefaultBufferSize;

  explicit TTerminalWriter(TTerminalDevice& device, std::size_t bufferSize = DefaultBufferSize);
  TTerminalWriter(const TTerminalWriter&) = delete;
  TTerminalWriter& operator=(const TTerminalWriter&) = delete;

  /// Text, in the program's colours set last, or the text's own where they are the defaults.
  /// Its control sequences go through as they came. No text, no byte: the colours wait too.
  void Text(std::string_view bytes) {
    if (!WriteShort(bytes))
      WriteText(bytes);
  }
  /// The program's colours for the text that follows; nothing is written until text follows or
  /// the writer flushes.
  void SetColors(TTerminalColors wanted) {
    if (Interrupted && !(wanted == Wanted))
      Interrupted = false;
    Wanted = wanted;
  }
  /// Hands everything to the terminal, the colours set last included.
  void Flush();
  /// The text is over: a sequence it left open is closed, then a hyperlink, and when any
  /// colour is in force, the text's or the program's, the terminal is reset; then everything is
  /// handed over. Text that leaves nothing open and no colour in force gets no byte more.
  void EndText();

private:
  /// Room for the longest sequence of the program's own, which always goes out whole.
  static constexpr std::size_t MaxOwnSequence = MaxColorChange;
  /// What a kept change of the program's colours over the terminal's default pen takes, its
  /// length included: the longest, "ESC[97;107m", and more.
  static constexpr std::size_t MaxKeptSequence = 16;

  bool FormatMend(std::size_t delivered, TTerminalMend& mend) override;

  /// Up to this many bytes (two words) the way of most text takes few registers, so that it
  /// costs little where Text is inlined; longer texts take the general way (WriteText), where
  /// up to 64 bytes are looked at a word at a time too.
  static constexpr std::size_t InlineText = 16;

  /// The way of most text: a short piece of printable ASCII, at most InlineText bytes, that the
  /// buffer has room for, outside the text's sequences, where the column has been followed up
  /// to the end of the buffer and the row has room for it, in the terminal's defaults or in
  /// colours whose sequence is kept. The sequence and the text are copied in front of the
  /// check: where it fails, they are written over. False, with nothing written, where the text
  /// is not such a piece.
  bool WriteShort(std::string_view bytes) {
    const std::size_t size = bytes.size();
    if (size - 1 >= InlineText || Used >= ShortTextEnd ||
        Followed != Used || size > Column.Room() || Text_.Inside())
      return false;
    char* const out = Buffer.get() + Used;
    std::size_t sequence = 0;
    if (!(Wanted == InForce)) {
      if (!Text_.PenIsDefault())
        return false;
      WantedNumber = PairNumbers[PlaceOf(Wanted)];
      const TKeptSequence& kept = Kept[InForceNumber][WantedNumber];
      if (kept.Length == 0)
        return false;
      std::memcpy(out, &kept, MaxKeptSequence);
      sequence = kept.Length;
    }
    if (!ShortText::Printable<true>(out + sequence, bytes.data(), size))
      return false;
    if (sequence > 0) {
      EverColored = true;
      InForce = Wanted;
      InForceNumber = WantedNumber;
      Interrupted = false;
    }
    Used += sequence + size;
    Followed = Used;
    Column.AdvanceInRoom(size);
    return true;
  }
  /// Text, whatever it holds.
  void WriteText(std::string_view bytes);
  /// The characters at the start of bytes that join the one before, in the colours in force;
  /// returns their length.
  std::size_t WriteJoining(std::string_view bytes);
  /// Text without ESC, in the colours wanted.
  void WritePlain(std::string_view bytes);
  /// Text without ESC in one of the program's backgrounds: where a row ends in it, a line end
  /// or a wrap, the terminal gets it in the text's own colours.
  void WriteWithinRows(std::string_view bytes);
  /// The text's bytes up to and outside its sequences; with followed, the column has been
  /// moved over them already.
  void AppendPlain(std::string_view bytes, bool followed = false);
  /// Moves the column over the text in the buffer it has not been moved over yet: only where
  /// the column is needed, before a sequence and before the buffer goes out.
  void FollowColumn() {
    if (Followed != Used)
      FollowBuffered();
  }
  void FollowBuffered();
  /// count bytes of printable ASCII have gone into the buffer: where nothing before them waits
  /// to be followed, the column moves over them at once, as that costs an addition.
  void AppendedPrintable(std::size_t count) {
    if (Followed == Used) {
      Column.AdvancePrintable(count);
      Followed += count;
    }
    Used += count;
  }
  /// The bytes of one sequence of the text, read as they are taken in.
  void AppendSequence(std::string_view& bytes);
  /// A sequence of the program's own: in one write with what follows it, never cut.
  void AppendWhole(std::string_view bytes);
  void WritePendingColors();
  /// The sequence from the program's colours in force to those wanted, over the text's pen, at
  /// out, which has room for MaxOwnSequence bytes.
  [[gnu::always_inline]] inline std::size_t FormatColorSequence(char* out);
  /// Hands the buffer to the terminal; with holdBack, a sequence of the text that began in the
  /// buffer and is still open stays, to go out whole with the next write.
  void DeliverBuffer(bool holdBack);
  void Deliver(std::size_t count, bool endsInSequence);

  TTerminalDevice& Device;
  const std::size_t Capacity;
  /// Up to where a short text and the longest sequence of the program's own still fit after
  /// what the buffer holds: Used below it. 0 where they never do.
  const std::size_t ShortTextEnd;
  std::unique_ptr<char[]> Buffer;
  std::size_t Used = 0;
  /// Where the text in the buffer that the column has not been moved over begins.
  std::size_t Followed = 0;
  /// Where in the buffer the text's open sequence began; NoSequence when none did.
  static constexpr std::size_t NoSequence = ~std::size_t{0};
  std::size_t SequenceStart = NoSequence;

  TTerminalState Text_;
  TCursorColumn Column;
  /// A control byte that moves the cursor came inside the text's open sequence.
  bool ControlInSequence = false;
  const bool LineFeedReturns;
  TTerminalColors InForce;
  TTerminalColors Wanted;
  /// A row's end has taken the terminal out of the colours wanted, which come back with the
  /// next text.
  bool Interrupted = false;
  /// Whether a colour other than the defaults has gone into the buffer so far.
  bool EverColored = false;
  // The sequences between pairs of colours over the terminal's default pen, kept: the pairs met
  // are numbered in the order they come, so that every two pairs have a place of their own and
  // none drives another out, as a few pairs come again and again.
  /// Sixteen bytes, which the writer copies whole: the sequence, then its length.
  struct TKeptSequence {
    char Bytes[MaxKeptSequence - 1] = {};
    std::uint8_t Length = 0; ///< 0: not formatted yet, as two pairs always differ
  };
  static_assert(sizeof(TKeptSequence) == MaxKeptSequence);
  /// Pairs beyond this many are not numbered: their changes are formatted each time.
  static constexpr int MaxNumberedPairs = 15;
  /// The place of a pair among the numbers: each side's entry, or TerminalDefault, plus one, in
  /// a byte of its own.
  static std::size_t PlaceOf(TTerminalColors colors) {
    return (std::bit_cast<std::uint16_t>(colors) + 0x0101u) & 0x1F1Fu;
  }
  /// The number of each pair, 1 to MaxNumberedPairs; 0 where it has none.
  std::uint8_t PairNumbers[0x1F20] = {};
  int PairsNumbered = 0;
  /// By the numbers of the pair in force and the one wanted; a number 0 has no sequence kept.
  TKeptSequence Kept[MaxNumberedPairs + 1][MaxNumberedPairs + 1];
  /// The number of a pair, given it where it has none and numbers are left.
  std::uint8_t NumberOf(TTerminalColors colors);
  /// Formats the change from the colours in force to those wanted over the default pen into kept.
  [[gnu::noinline]] void FormatKept(TKeptSequence& kept) const;
  /// The number of the colours in force, as it was when they came in force: a 0 makes the way
  /// of most text miss the kept sequence, and the formatting that follows numbers them.
  std::uint8_t InForceNumber = 0;
  /// The number of the colours wanted, as the way of most text looked it up last.
  std::uint8_t WantedNumber = 0;
  /// The colours in force from now on.
  void TakeInForce(TTerminalColors colors) {
    InForce = colors;
    InForceNumber = PairNumbers[PlaceOf(colors)];
  }

  // The write in progress: its bytes, the terminal's state before and after them.
  std::string_view Chunk;
  TTerminalState Delivered;
  TTerminalState Upcoming;
  TTerminalState Scratch;
  /// The state the mend was formatted for last: how far the terminal got.
  const TTerminalState* Reached = &Delivered;
  // What the mend formatted last was made of, so that an unchanged one is not formatted again.
  TPen MendPen;
  TSequenceClose MendClose = TSequenceClose::None;
  bool MendLink = false; ///< a hyperlink played a part: its bytes are not compared
  bool MendColored = false;
  bool MendFormatted = false;
};

} // namespace Orx::Terminal
