#include "engine/color_overlay.h"

#include <algorithm>

namespace Orx::Console::ColorParser {

namespace {

constexpr std::size_t NoPosition = ~std::size_t{0};

/// Sorts edges by position: nothing to do when they are in order, by insertion while few are
/// out of it, as the edges of matches that come in order of their ends mostly are, and by
/// std::sort once insertion has moved more edges than there are.
template <typename TEdges>
void SortByPosition(TEdges& edges) {
  std::size_t moved = 0;
  for (std::size_t i = 1; i < edges.size(); ++i) {
    if (edges[i - 1].At <= edges[i].At)
      continue;
    const auto edge = edges[i];
    std::size_t to = i;
    for (; to > 0 && edges[to - 1].At > edge.At; --to)
      edges[to] = edges[to - 1];
    edges[to] = edge;
    moved += i - to;
    if (moved > edges.size()) {
      std::sort(edges.begin(), edges.end(),
                [](const auto& a, const auto& b) { return a.At < b.At; });
      return;
    }
  }
}

} // namespace

void TColorOverlay::Cut(std::size_t end, TRunSink& sink) {
  if (end <= WindowStart)
    return; // no byte settled: not even the colours at the window's start are known
  switch (WalkTo(end)) {
  case TOverlayWalk::Apart:
    WalkApart(end, sink);
    break;
  case TOverlayWalk::Marks:
    WalkMarks(end, sink);
    break;
  default: // Edges
    WalkOverlapping(end, sink);
    break;
  }
  // What is cut goes; what goes on past end starts at end now.
  std::erase_if(Paints, [end](const TPaint& paint) { return paint.End <= end; });
  PaintedLength = 0;
  for (TPaint& paint : Paints) {
    paint.Start = std::max(paint.Start, end);
    PaintedLength += paint.End - paint.Start;
  }
  WindowStart = end;
}

TOverlayWalk TColorOverlay::WalkTo(std::size_t end) const {
  if (Walk != TOverlayWalk::Chosen)
    return Walk;
  if (ApartAndInOrder(end))
    return TOverlayWalk::Apart;
  if (PaintedLength > MarksFromDepth * (end - WindowStart))
    return TOverlayWalk::Marks;
  return TOverlayWalk::Edges;
}

bool TColorOverlay::ApartAndInOrder(std::size_t end) const {
  std::size_t free = WindowStart;
  for (const TPaint& paint : Paints) {
    if (paint.Start >= end)
      continue;
    if (paint.Start < free)
      return false;
    free = paint.End;
  }
  return true;
}

void TColorOverlay::WalkApart(std::size_t end, TRunSink& sink) {
  // Each match in its colours, the defaults between them; a match that starts where the one
  // before it ends goes on from it, as in WalkEdges.
  std::size_t gapAt = WindowStart;
  for (const TPaint& paint : Paints) {
    if (paint.Start >= end)
      continue;
    if (paint.Start > gapAt)
      SwitchTo(DefaultCode, gapAt, sink);
    SwitchTo(CodeOfMark(paint.Mark), paint.Start, sink);
    gapAt = paint.End;
  }
  // At end itself the colours are not known yet: the next cut tells them.
  if (gapAt < end)
    SwitchTo(DefaultCode, gapAt, sink);
}

void TColorOverlay::WalkMarks(std::size_t end, TRunSink& sink) {
  // Each byte's highest mark, then the runs of equal marks.
  const std::size_t window = end - WindowStart;
  Marks.assign(window, 0);
  for (const TPaint& paint : Paints) {
    if (paint.Start >= end)
      continue;
    std::uint32_t* mark = Marks.data() + (paint.Start - WindowStart);
    std::uint32_t* const stop = Marks.data() + (std::min(paint.End, end) - WindowStart);
    for (; mark != stop; ++mark)
      *mark = std::max(*mark, paint.Mark);
  }
  for (std::size_t at = 0; at < window;) {
    const std::uint32_t top = Marks[at];
    const std::size_t runStart = at;
    while (++at < window && Marks[at] == top) {
    }
    SwitchTo(CodeOfMark(top), WindowStart + runStart, sink);
  }
}

void TColorOverlay::WalkOverlapping(std::size_t end, TRunSink& sink) {
  // The starts and the ends apart, each in order, and an edge past all others at the end of
  // each. At end itself the colours are not known yet: the next cut tells them.
  Starts.clear();
  Ends.clear();
  for (const TPaint& paint : Paints) {
    if (paint.Start >= end)
      continue;
    Starts.push_back({paint.Start, paint.Mark});
    if (paint.End < end)
      Ends.push_back({paint.End, paint.Mark});
  }
  SortByPosition(Starts);
  SortByPosition(Ends);
  Starts.push_back({NoPosition, 0});
  Ends.push_back({NoPosition, 0});
  WalkEdges(sink);
}

void TColorOverlay::WalkEdges(TRunSink& sink) {
  // From edge to edge: a byte takes the highest mark over it, and where that changes, so do the
  // colours. The colours at the window's start are those of the matches that go on over it: a
  // match that ended at the last cut left the run open, as one more match may have gone on.
  Over.clear();
  const TEdge* start = Starts.data();
  const TEdge* finish = Ends.data();
  for (std::size_t position = WindowStart; position != NoPosition;) {
    for (; start->At == position; ++start)
      Over.push_back(start->Mark);
    for (; finish->At == position; ++finish) {
      const auto found = std::find(Over.begin(), Over.end(), finish->Mark);
      *found = Over.back();
      Over.pop_back();
    }
    const std::uint32_t top = Over.empty() ? 0 : *std::max_element(Over.begin(), Over.end());
    SwitchTo(CodeOfMark(top), position, sink);
    position = std::min(start->At, finish->At);
  }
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
