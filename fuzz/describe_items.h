#pragma once
// The text and the search items of an engine target's run, for the reason of a failed check.

#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tests/fakes/engine_model.h"

namespace Orx::Fuzz {

inline std::string Describe(const std::string& text,
                            const std::vector<Testing::TModelItem>& items) {
  std::string result = "text \"" + Escaped(text) + "\"";
  for (const Testing::TModelItem& item : items)
    result += "\n  item \"" + Escaped(item.Text) + "\" " + std::to_string(item.Fg) + "," +
              std::to_string(item.Bg) + " case " + std::to_string(item.CaseMode);
  return result;
}

} // namespace Orx::Fuzz
