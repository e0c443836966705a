/*
 * Sweeps over the starts and ends of matches in text order and hands a run to the sink when the
 * colour code in force changes. Active and the open run's fields carry over from one Advance to
 * the next; SendOpenRun may send part of that run early, and Finish closes it, so it comes last.
 */
#include "engine/run_cutter.h"

#include <algorithm>

namespace Orx::Console::ColorParser {

void TRunCutter::Advance(const TMatch* matches, std::size_t count, std::size_t end,
                         TRunSink& sink) {
  std::size_t next = 0;
  for (;;) {
    std::size_t at = next < count ? matches[next].Start : end;
    for (const TMatch& active : Active)
      at = std::min(at, active.End);
    if (at >= end)
      return;
    // Ends are exclusive: a match [2, 5) no longer counts at 5. Dropping it also moves the next
    // boundary on, so the loop progresses.
    Active.erase(std::remove_if(Active.begin(), Active.end(),
                                [at](const TMatch& active) { return active.End <= at; }),
                 Active.end());
    for (; next < count && matches[next].Start == at; ++next)
      Active.push_back(matches[next]);
    const TColorCode code = CodeInForce();
    if (code != RunCode) {
      CloseRun(at, sink);
      RunStart = RunSent = at;
      RunCode = code;
    }
  }
}

void TRunCutter::SendOpenRun(std::size_t end, TRunSink& sink) {
  if (end - RunStart < 3 || end <= RunSent)
    return;
  sink.Run(RunSent, end - RunSent, FgOf(RunCode), BgOf(RunCode),
           RunSent == RunStart ? TRunPart::First : TRunPart::More);
  RunSent = end;
}

void TRunCutter::Finish(std::size_t end, TRunSink& sink) {
  Advance(nullptr, 0, end, sink);
  CloseRun(end, sink);
}

TColorCode TRunCutter::CodeInForce() const {
  const TMatch* top = nullptr;
  for (const TMatch& active : Active)
    if (top == nullptr || active.Item > top->Item)
      top = &active;
  return top == nullptr ? DefaultCode : ItemCodes[top->Item];
}

void TRunCutter::CloseRun(std::size_t end, TRunSink& sink) {
  // An empty run, as when a match starts at offset 0, sends nothing.
  if (RunSent == RunStart && end > RunStart)
    sink.Run(RunStart, end - RunStart, FgOf(RunCode), BgOf(RunCode), TRunPart::Whole);
  else if (RunSent != RunStart && end > RunSent)
    sink.Run(RunSent, end - RunSent, FgOf(RunCode), BgOf(RunCode), TRunPart::More);
}

} // namespace Orx::Console::ColorParser
