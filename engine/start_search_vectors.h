#pragma once
// The vector tests of TStartSearch, one file per family of instruction sets:
// start_search_x86.cpp (SSSE3, AVX2), start_search_neon.cpp (arm64), start_search_scalar.cpp
// (builds for any other processor: no vectors).

#include "engine/start_search.h"

namespace Orx::Console::ColorParser {

/// The widest vector kind that this build offers on this processor, or None.
TStartSearchKind BestVectorKind();

/// The test of a vector kind, or nullptr when this build or this processor does not have it.
TStartSearch::TVectorNext VectorNextOf(TStartSearchKind kind);

/// The compares of a compare kind, or nullptr when this build or this processor lacks them.
TStartSearch::TCompareNext CompareNextOf(TStartSearchKind kind);

} // namespace Orx::Console::ColorParser
