#pragma once
// The overlay of the items' colours on a text: from the matches of every item, the runs of
// bytes of equal colours, where a byte takes the colours of the covering match of the item added
// last, or the default colours. Only the starts and ends of matches can change the colours, so
// no byte of the text is looked at.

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

/// One match: bytes [Start, End) of the text, found for the item with index Item.
struct TMatch {
  std::size_t Start;
  std::size_t End;
  std::uint32_t Item;
};

/// How a run reaches the sink: whole, or (for a sink that writes as it goes) its bytes so far
/// while it is still open, then the rest.
enum class TRunPart {
  Whole, ///< a complete run
  First, ///< the first bytes of a run that goes on; at least three, so never a bare CR LF
  More,  ///< further bytes of the run begun with First, its last ones included
};

/// Where the runs go, in text order.
class TRunSink {
public:
  virtual void Run(std::size_t offset, std::size_t length, TColor fgColor, TColor bgColor,
                   TRunPart part) = 0;

protected:
  ~TRunSink() = default;
};

class TRunCutter {
public:
  /// itemCodes: the colours of each item, by index; it must outlive the cutter.
  TRunCutter(TColorCode defaultCode, const std::vector<TColorCode>& itemCodes)
      : DefaultCode(defaultCode), ItemCodes(itemCodes), RunCode(defaultCode) {}

  /// Takes count matches that start before end, in order of their starts and after those of
  /// earlier calls, and hands on every run that ends before end; the open run goes on.
  void Advance(const TMatch* matches, std::size_t count, std::size_t end, TRunSink& sink);
  /// Hands on the bytes of the open run before end that are not handed on yet, once the run is
  /// long enough not to be a bare line end (which is written in the start-up colours).
  void SendOpenRun(std::size_t end, TRunSink& sink);
  /// Hands on the open run, which ends at end.
  void Finish(std::size_t end, TRunSink& sink);

private:
  TColorCode CodeInForce() const;
  void CloseRun(std::size_t end, TRunSink& sink);

  TColorCode DefaultCode;
  const std::vector<TColorCode>& ItemCodes;
  std::vector<TMatch> Active; ///< the matches covering the current position; one per item at most
  std::size_t RunStart = 0;
  std::size_t RunSent = 0; ///< RunStart: nothing of the open run handed on yet
  TColorCode RunCode;
};

} // namespace Orx::Console::ColorParser
