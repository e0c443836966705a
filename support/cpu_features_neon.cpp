// arm64: NEON is part of every processor, and there is nothing to ask.

#include "support/cpu_features.h"

namespace Orx {

bool ProcessorHas(TInstructionSet set) {
  return set == TInstructionSet::Plain || set == TInstructionSet::Neon;
}

} // namespace Orx
