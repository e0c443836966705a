#include "engine/color_overlay.h"

#include <algorithm>

namespace Orx::Console::ColorParser {

void TColorOverlay::Cut(std::size_t end, TRunSink& sink) {
  const std::size_t painted = std::min(end - WindowStart, Top.size());
  for (std::size_t at = 0; at < painted;) {
    const std::uint32_t top = Top[at];
    const std::size_t runStart = at;
    while (++at < painted && Top[at] == top) {
    }
    SwitchTo(top == 0 ? DefaultCode : ItemCodes[top - 1], WindowStart + runStart, sink);
  }
  if (painted < end - WindowStart)
    SwitchTo(DefaultCode, WindowStart + painted, sink);
  // What is left reaches past end by less than the longest match; a zero tail says nothing.
  Top.erase(Top.begin(), Top.begin() + static_cast<std::ptrdiff_t>(painted));
  while (!Top.empty() && Top.back() == 0)
    Top.pop_back();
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
