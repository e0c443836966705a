// x86-64: SSE2 always, the rest as the processor's cpuid tells.

#include "support/cpu_features.h"

namespace Orx {
namespace {

struct TFeatures {
  bool Ssse3 = false;
  bool Avx2 = false;
};

TFeatures AskProcessor() {
  __builtin_cpu_init();
  TFeatures features;
  features.Ssse3 = __builtin_cpu_supports("ssse3");
  features.Avx2 = __builtin_cpu_supports("avx2");
  return features;
}

} // namespace

bool ProcessorHas(TInstructionSet set) {
  static const TFeatures features = AskProcessor();
  switch (set) {
  case TInstructionSet::Plain:
  case TInstructionSet::Sse2:
    return true;
  case TInstructionSet::Ssse3:
    return features.Ssse3;
  case TInstructionSet::Avx2:
    return features.Avx2;
  case TInstructionSet::Neon:
    return false;
  }
  return false;
}

} // namespace Orx
