// The start search on processors without a vector test in this build: the table of pairs
// serves every set of texts it takes.

#include "engine/start_search_vectors.h"

namespace Orx::Console::ColorParser {

TStartSearchKind BestVectorKind() {
  return TStartSearchKind::None;
}

TStartSearch::TVectorNext VectorNextOf(TStartSearchKind) {
  return nullptr;
}

TStartSearch::TCompareNext CompareNextOf(TStartSearchKind) {
  return nullptr;
}

} // namespace Orx::Console::ColorParser
