// The start search on processors without a vector test in this build: the table of pairs
// serves every set of texts it takes.

#include "engine/start_search_vectors.h"

namespace Orx::Console::ColorParser {

TVectorTests VectorTestsIn(TInstructionSet) {
  return {};
}

} // namespace Orx::Console::ColorParser
