// Processors whose vectors the upper-casing has no blocks for (arm64 among them): the plain
// words of upper_case_utf8.cpp serve.

#include "support/upper_case_vectors.h"

namespace Orx::Utf8UpperCase {

TInPlace VectorInPlaceOf(TInstructionSet) {
  return nullptr;
}

} // namespace Orx::Utf8UpperCase
