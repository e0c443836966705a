#pragma once
// Upper-casing that does not depend on the user's locale or environment, the one the POSIX
// build uses (upper_case_posix.cpp): ASCII a-z, plus the Unicode simple upper-case mapping of
// well-formed UTF-8 characters whose upper-case form has the same UTF-8 length ("ü" becomes
// "Ü", "ß" stays). Every other byte, invalid UTF-8 included, stays as it is, so the byte length
// never changes.
//
// ASCII bytes map by themselves wherever they stand, so they are upper-cased a block at a time:
// eight bytes in a word in plain code, more in the vectors of an instruction set
// (upper_case_vectors.h); only the characters from 0x80 up go one by one.

#include <cstddef>

#include "support/cpu_features.h"

namespace Orx::Utf8UpperCase {

/// True when this build has blocks in the vectors of set and this processor runs them; Plain
/// (words) always.
bool Offers(TInstructionSet set);

/// The widest set offered here.
TInstructionSet WidestSet();

/// Upper-cases size bytes at data in place.
using TInPlace = void (*)(char* data, std::size_t size);

/// The upper-casing whose ASCII blocks are those of set, which must be offered. Every set gives
/// the same bytes.
TInPlace InPlaceIn(TInstructionSet set);

/// As UpperCaseSafeLength for this mapping.
std::size_t SafeLength(const char* data, std::size_t size);

} // namespace Orx::Utf8UpperCase
