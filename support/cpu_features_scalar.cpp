// Processors whose vectors this build has no code for: plain code alone.

#include "support/cpu_features.h"

namespace Orx {

bool ProcessorHas(TInstructionSet set) {
  return set == TInstructionSet::Plain;
}

} // namespace Orx
