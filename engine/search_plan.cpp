#include "engine/search_plan.h"

#include <algorithm>

#include "support/upper_case.h"

namespace Orx::Console::ColorParser {
namespace {

bool IsCaseSensitive(std::uint32_t caseMode, bool defaultRule) {
  if (caseMode == CaseModeSensitive)
    return true;
  if (caseMode == CaseModeInsensitive)
    return false;
  return defaultRule;
}

} // namespace

TSearchPlan::TSearchPlan(const TConParTextArray& items, bool caseSensitive)
    : CaseSensitive(caseSensitive) {
  ItemCodes_.reserve(items.size());
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    const TConParTextRec& item = items[i];
    ItemCodes_.push_back(CodeOf(item.FgColor, item.BgColor));
    if (IsCaseSensitive(item.CaseMode, caseSensitive))
      Exact_.Add(item.Text, i);
    else
      Folded_.Add(UpperCase(item.Text), i); // upper-cased once, as it is searched in upper case
  }
  Exact_.Build();
  Folded_.Build();
  Longest_ = std::max(Exact_.Longest(), Folded_.Longest());
}

} // namespace Orx::Console::ColorParser
