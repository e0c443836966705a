#pragma once
// The overlay of the items' colours on a text: a byte takes the colours of the item added last
// among those with a match that covers it, or the default colours, and runs of bytes in equal
// colours are handed on as they are complete. The matches not cut yet are kept as they are, so
// that they may come in any order, and a cut mostly goes from one end of a match to the next: its
// cost follows the number of matches, not of bytes, and no byte of the text is looked at. Only
// where matches lie deep over one another does it mark the highest item over each byte instead,
// which then costs less.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/color_spec.h"

namespace Orx::Console::ColorParser {

/// The colours of a byte as one value, so that a change of colours is one comparison.
using TColorCode = std::uint16_t;

inline TColorCode CodeOf(TColor fgColor, TColor bgColor) {
  return static_cast<TColorCode>(fgColor | (bgColor << 8));
}
inline TColor FgOf(TColorCode code) { return static_cast<TColor>(code & 0xFF); }
inline TColor BgOf(TColorCode code) { return static_cast<TColor>(code >> 8); }

/// How a run reaches the sink: whole, or (for a sink that writes as it goes) its bytes so far
/// while it is still open, then the rest.
enum class TRunPart {
  Whole, ///< a complete run
  /// The first bytes of a run that goes on: at least three, so never a bare CR LF, unless the run
  /// has no colours at all, which a bare line end is written in anyway.
  First,
  More, ///< further bytes of the run begun with First, its last ones included
};

/// Where the runs go, in text order; offsets count from the start of the text.
class TRunSink {
public:
  virtual void Run(std::size_t offset, std::size_t length, TColor fgColor, TColor bgColor,
                   TRunPart part) = 0;

protected:
  ~TRunSink() = default;
};

/// How a cut finds the runs. Each walk gives the same runs; they differ in cost alone.
enum class TOverlayWalk {
  Chosen, ///< by the matches of each cut, the walk that costs least for them
  /// Match by match: only for matches that never overlap and are painted in order of their
  /// starts, which it takes on trust.
  Apart,
  Edges, ///< from edge to edge of the matches
  Marks, ///< the highest mark over each byte
};

class TColorOverlay {
public:
  /// itemCodes: the colours of each item, by index; it must outlive the overlay. A walk other
  /// than Chosen is for tests, which hold each walk against a plain model of the overlay.
  TColorOverlay(TColorCode defaultCode, const std::vector<TColorCode>& itemCodes,
                TOverlayWalk walk = TOverlayWalk::Chosen)
      : DefaultCode(defaultCode), ItemCodes(itemCodes), Walk(walk), RunCode(defaultCode) {}

  /// Lays a match of item over bytes [start, end); start is not before the end of the last Cut.
  void Paint(std::size_t start, std::size_t end, std::uint32_t item) {
    Paints.push_back({start, end, item + 1});
    PaintedLength += end - start;
  }
  /// Hands on every run that ends before end, once every match that starts before end is
  /// painted; the run still open at end goes on.
  void Cut(std::size_t end, TRunSink& sink);
  /// Hands on the bytes of the open run before end (the end of the last Cut) that are not
  /// handed on yet, once the run is long enough not to be a bare line end (which is written in
  /// the start-up colours), or at once when it has no colours.
  void SendOpenRun(std::size_t end, TRunSink& sink);
  /// Hands on the open run, which ends at end.
  void Finish(std::size_t end, TRunSink& sink);
  /// The first byte not handed on yet: everything before it has been.
  std::size_t Unsent() const { return RunSent; }

private:
  /// A match laid over bytes [Start, End): 1 + its item, the later item the higher.
  struct TPaint {
    std::size_t Start;
    std::size_t End;
    std::uint32_t Mark;
  };
  /// Where a match begins or ends before a cut.
  struct TEdge {
    std::size_t At;
    std::uint32_t Mark;
  };

  /// The walk for the cut at end: the one asked for, or the cheapest for its matches.
  TOverlayWalk WalkTo(std::size_t end) const;
  /// True when no two matches that start before end overlap and each starts after the one
  /// before it in Paints.
  bool ApartAndInOrder(std::size_t end) const;
  /// The runs up to end of matches that are apart and in order.
  void WalkApart(std::size_t end, TRunSink& sink);
  /// The runs up to end of matches in any order, from the highest mark over each byte: for
  /// matches that lie deep over the bytes, where the edges cost more than the bytes.
  void WalkMarks(std::size_t end, TRunSink& sink);
  /// The runs up to end of matches in any order, from edge to edge.
  void WalkOverlapping(std::size_t end, TRunSink& sink);
  /// Hands on the runs between the edges of the window, in order.
  void WalkEdges(TRunSink& sink);
  void SwitchTo(TColorCode code, std::size_t at, TRunSink& sink);
  void CloseRun(std::size_t end, TRunSink& sink);
  /// The colours of the highest mark over a byte, or the defaults without any.
  TColorCode CodeOfMark(std::uint32_t mark) const {
    return mark == 0 ? DefaultCode : ItemCodes[mark - 1];
  }

  TColorCode DefaultCode;
  const std::vector<TColorCode>& ItemCodes;
  TOverlayWalk Walk;
  /// The matches that reach past the last Cut, their starts moved up to it.
  std::vector<TPaint> Paints;
  /// Their lengths together: how deep they lie over the bytes, on the average.
  std::size_t PaintedLength = 0;
  // Scratch of a cut, kept to spare allocations: the starts and the ends of the matches in the
  // window, each in order, and the marks over a byte.
  std::vector<TEdge> Starts;
  std::vector<TEdge> Ends;
  std::vector<std::uint32_t> Over;
  /// The highest mark over each byte of the window, for WalkMarks.
  std::vector<std::uint32_t> Marks;
  /// Where matches lie over the window this many deep on the average, marking its bytes costs
  /// less than walking the edges, whose cost grows with the matches over each byte.
  static constexpr std::size_t MarksFromDepth = 2;
  std::size_t WindowStart = 0;
  std::size_t RunStart = 0;
  std::size_t RunSent = 0; ///< RunStart: nothing of the open run handed on yet
  TColorCode RunCode;
};

} // namespace Orx::Console::ColorParser
