#include "engine/search_plan.h"

#include <algorithm>

#include "support/upper_case.h"

namespace Orx::Console::ColorParser {
namespace {

bool IsAscii(std::string_view text) {
  for (const char ch : text)
    if (static_cast<unsigned char>(ch) >= 0x80)
      return false;
  return true;
}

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
  bool foldedAscii = UpperCaseFoldsAsciiAlone();
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    const TConParTextRec& item = items[i];
    ItemCodes_.push_back(CodeOf(item.FgColor, item.BgColor));
    if (IsCaseSensitive(item.CaseMode, caseSensitive)) {
      Exact_.Add(item.Text, i);
    } else {
      Folded_.Add(UpperCase(item.Text), i); // upper-cased once, as it is searched in upper case
      foldedAscii = foldedAscii && IsAscii(item.Text);
    }
  }
  Exact_.Build();
  // ASCII texts find in the text as it stands what they find in its upper-cased copy: no bytes
  // at or above 0x80 are among theirs, and no others become theirs by upper-casing.
  Folded_.Build(foldedAscii);
  NeedsUpperCase_ = !Folded_.Empty() && !foldedAscii;
  Longest_ = std::max(Exact_.Longest(), Folded_.Longest());
}

} // namespace Orx::Console::ColorParser
