#pragma once
// The vector instruction sets that code chooses among at run time, and which of them this
// processor has. Code for a set beyond the build's baseline is compiled for that set alone (the
// target attribute) and called only where this says the processor runs it. One file per family
// of processors answers: cpu_features_x86.cpp, cpu_features_neon.cpp (arm64),
// cpu_features_scalar.cpp (any other: no vectors).

#include <cstdint>

namespace Orx {

enum class TInstructionSet : std::uint8_t {
  Plain, ///< no vectors: what every processor runs
  Sse2,  ///< part of every x86-64 processor
  Ssse3,
  Avx2,
  Neon, ///< part of every arm64 processor
};

/// The vector sets, the widest first: where code has several, the first that the processor has
/// is the one to use.
inline constexpr TInstructionSet VectorSetsWidestFirst[] = {
    TInstructionSet::Avx2, TInstructionSet::Ssse3, TInstructionSet::Sse2, TInstructionSet::Neon};

/// True when this processor runs code of the set (Plain everywhere). Asks the processor once
/// per process.
bool ProcessorHas(TInstructionSet set);

} // namespace Orx
