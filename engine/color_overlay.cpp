#include "engine/color_overlay.h"

#include <algorithm>

namespace Orx::Console::ColorParser {

void TColorOverlay::Cut(std::size_t end, TRunSink& sink) {
  if (end <= WindowStart)
    return; // no byte settled: not even the colours at the window's start are known
  // The colours at the window's start are those of the matches that go on over it: a match that
  // ended at the last cut left the run open, as one more match may have gone on from there.
  Edges.assign(1, {WindowStart, 0});
  for (const TPaint& paint : Paints) {
    if (paint.Start >= end)
      continue;
    Edges.push_back({paint.Start, paint.Mark});
    // At end itself the colours are not known yet: the next cut tells them.
    if (paint.End < end)
      Edges.push_back({paint.End, paint.Mark | EndBit});
  }
  std::sort(Edges.begin(), Edges.end(),
            [](const TEdge& a, const TEdge& b) { return a.At < b.At; });
  // From edge to edge: a byte takes the highest mark over it, and where that changes, so do the
  // colours.
  Over.clear();
  for (std::size_t at = 0; at < Edges.size();) {
    const std::size_t position = Edges[at].At;
    for (; at < Edges.size() && Edges[at].At == position; ++at) {
      const std::uint32_t mark = Edges[at].Mark;
      if (mark == 0)
        continue; // where the colours are looked at whatever begins or ends there
      if ((mark & EndBit) == 0) {
        Over.push_back(mark);
      } else {
        const auto found = std::find(Over.begin(), Over.end(), mark & ~EndBit);
        *found = Over.back();
        Over.pop_back();
      }
    }
    const std::uint32_t top = Over.empty() ? 0 : *std::max_element(Over.begin(), Over.end());
    SwitchTo(CodeOfMark(top), position, sink);
  }
  // What is cut goes; what goes on past end starts at end now.
  std::erase_if(Paints, [end](const TPaint& paint) { return paint.End <= end; });
  for (TPaint& paint : Paints)
    paint.Start = std::max(paint.Start, end);
  WindowStart = end;
}

void TColorOverlay::SendOpenRun(std::size_t end, TRunSink& sink) {
  if (end <= RunSent || (end - RunStart < 3 && RunCode != CodeOf(NoColor, NoColor)))
    return;
  sink.Run(RunSent, end - RunSent, FgOf(RunCode), BgOf(RunCode),
           RunSent == RunStart ? TRunPart::First : TRunPart::More);
  RunSent = end;
}

void TColorOverlay::Finish(std::size_t end, TRunSink& sink) {
  Cut(end, sink);
  CloseRun(end, sink);
  RunStart = RunSent = end;
}

void TColorOverlay::SwitchTo(TColorCode code, std::size_t at, TRunSink& sink) {
  if (code == RunCode)
    return;
  CloseRun(at, sink);
  RunStart = RunSent = at;
  RunCode = code;
}

void TColorOverlay::CloseRun(std::size_t end, TRunSink& sink) {
  if (RunSent == RunStart && end > RunStart)
    sink.Run(RunStart, end - RunStart, FgOf(RunCode), BgOf(RunCode), TRunPart::Whole);
  else if (RunSent != RunStart && end > RunSent)
    sink.Run(RunSent, end - RunSent, FgOf(RunCode), BgOf(RunCode), TRunPart::More);
}

} // namespace Orx::Console::ColorParser
