#pragma once
// Where on its row a terminal's cursor stands, as far as the bytes written to it tell: the
// characters and the columns they take, carriage returns, line feeds, tabs and backspaces, the
// cursor's own moves and saves. A byte or sequence that leaves the column in doubt (a
// character whose width terminals disagree on, a move this model does not follow) makes it
// unknown until a carriage return or a move to a given column makes it certain again. The row
// is never known: any row may be the bottom one, where a wrap or a line feed scrolls.
//
// The column starts at 0, as a shell leaves it for a program it starts. Pure and bounded.

#include <cstddef>
#include <string_view>

#include "terminal/control_sequences.h"

namespace Orx::Terminal {

/// Where a walk over text stopped, short of the end of a row.
struct TRowStop {
  enum class TKind : unsigned char {
    None,    ///< the text went on to its end
    LineEnd, ///< at a CR, LF, VT or FF
    Wrap,    ///< at a character that does not fit on the row: the terminal will wrap first
  };
  TKind Kind = TKind::None;
  /// The bytes gone over before the stop.
  std::size_t Before = 0;
  /// At a wrap: the character's bytes and the columns it takes.
  std::size_t CharLength = 0;
  int CharWidth = 0;
};

class TCursorColumn {
public:
  /// The terminal's width in columns, 0 when it is not known. A change makes the column
  /// unknown: a terminal may lay its lines out anew when it is resized.
  void SetWidth(int columns);
  int Width() const { return Width_; }
  /// Whether a line feed also returns the carriage, as a tty's ONLCR makes it (not VT or FF).
  void SetLineFeedReturns(bool returns) { LineFeedReturns = returns; }

  bool Known() const { return Known_ && Width_ > 0; }
  /// From 0 to Width(): Width() once the last column is written, when the next character wraps.
  int Column() const { return Col; }

  /// Text: bytes without ESC.
  void Advance(std::string_view bytes);
  /// count bytes of printable ASCII (0x20 to 0x7E).
  void AdvancePrintable(std::size_t count) {
    if (count <= Room_) {
      AdvanceInRoom(count);
    } else {
      AdvancePrintableOverEdge(count);
    }
  }
  /// How many bytes of printable ASCII the row takes from the column on, as far as that is
  /// certain: 0 where the column is in doubt, a character is in progress or the terminal does
  /// not wrap. Kept as the column moves, so that asking costs a load.
  std::size_t Room() const { return Room_; }
  /// count bytes of printable ASCII, no more than Room().
  void AdvanceInRoom(std::size_t count) {
    Col += static_cast<int>(count);
    Room_ -= count;
  }
  /// Whether count bytes of printable ASCII can be written without a wrap, or a wrap cannot be
  /// foreseen.
  bool FitsOnRow(std::size_t count) const {
    return !Known() || !AutoWrap || static_cast<std::size_t>(Col) + count <= static_cast<std::size_t>(Width_);
  }
  /// Goes over the longest start of bytes (text without ESC) that neither ends a row nor, where
  /// the column is known, wraps, and tells where and why it stopped.
  TRowStop AdvanceWithinRow(std::string_view bytes);

  /// A sequence the terminal has acted on.
  void Act(const TSequence& sequence);
  /// Something moved the cursor that is not followed here.
  void Forget() {
    Known_ = false;
    Room_ = 0;
  }

private:
  struct TSaved {
    int Col = 0;
    bool Known = true;
  };

  /// Makes Room() hold again once the column has moved; a public call that moves it does so as
  /// it ends, through a keeper.
  void KeepRoom() {
    Room_ = Needed == 0 && Known_ && AutoWrap && Width_ > 0 ? static_cast<std::size_t>(Width_ - Col)
                                                            : 0;
  }
  struct TRoomKeeper {
    TCursorColumn& Column;
    ~TRoomKeeper() { Column.KeepRoom(); }
  };
  /// count bytes of printable ASCII, inside a call that keeps Room() as it ends.
  void AdvanceOverPrintable(std::size_t count) {
    if (Needed == 0 && Known_ && AutoWrap &&
        static_cast<std::size_t>(Col) + count <= static_cast<std::size_t>(Width_))
      Col += static_cast<int>(count);
    else
      AdvancePrintableOverEdge(count);
  }
  /// AdvancePrintable where the text reaches the end of the row, or the column is in doubt.
  void AdvancePrintableOverEdge(std::size_t count);
  /// Advance where something other than printable ASCII comes after the last return: from
  /// there on, one character or control at a time.
  void FollowFromLastReturn(std::string_view bytes);
  /// Moves over bytes one character or control at a time.
  void Follow(std::string_view bytes);
  /// A carriage return: the first column, certain where nothing else makes it doubtful.
  void StartRow();
  bool IsReturn(unsigned char byte) const;
  /// Whether bytes end in a return, and line feeds after it at most.
  bool EndsInReturn(std::string_view bytes) const;
  /// Where the text after the last byte that returns the carriage begins; 0 when none does.
  std::size_t AfterLastReturn(std::string_view bytes) const;
  /// Whether the column is still followed; without a width it no longer is.
  bool Tracking();
  void Step(unsigned char byte);
  void Control(unsigned char byte);
  void Print(int width);
  void StartChar(unsigned char lead);
  void ContinueChar(unsigned char byte);
  /// A character that was begun and not completed: the terminal shows something of its own.
  void AbandonChar();
  /// The width and length of the whole character at the start of bytes; false when bytes end
  /// inside it or it is not valid UTF-8.
  static bool WholeCharAt(std::string_view bytes, std::size_t& length, int& width);

  void ActOnEscape(const TSequence& sequence);
  void ActOnCsi(const TSequence& sequence);
  void ActOnPrivateCsi(const TSequence& sequence);
  void SetPrivateModes(std::string_view parameters, bool set);
  void MoveTo(int column);
  void MoveBy(int columns);
  void Tab(int count);
  /// A move of the cursor ends the wait for a wrap: it moves from the last column, where the
  /// cursor stands while it waits.
  void LeaveWrapPending() {
    if (Col >= Width_ && Width_ > 0)
      Col = Width_ - 1;
  }
  /// Anything that may end the wait for a wrap differently on different terminals: unknown there.
  void ForgetWhenWrapPending() {
    if (Col >= Width_)
      Known_ = false;
  }
  void Save();
  void Restore();
  void Reset();
  /// Whether a carriage return or an absolute move makes the column certain again.
  bool Certain() const { return AutoWrapCertain && MarginsOff; }

  int Width_ = 0;
  int Col = 0;
  std::size_t Room_ = 0;
  bool Known_ = true;
  bool LineFeedReturns = false;
  bool AutoWrap = true;
  bool AutoWrapCertain = true;
  bool TabsDefault = true;
  bool MarginsOff = true;
  bool Alternate = false;
  TSaved Saved[2];
  bool SavedSet[2] = {false, false};
  /// The character being read: its code so far and how many continuation bytes are to come.
  char32_t Code = 0;
  int Needed = 0;
  char32_t Smallest = 0; ///< the smallest code its length may encode
};

} // namespace Orx::Terminal
