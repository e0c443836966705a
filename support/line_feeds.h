#pragma once
// The copy of text whose lines end in LF alone into text whose lines end in a line end of the
// program's choosing, the way most piped input goes: one file per family of processors,
// line_feeds_x86.cpp (SSE2, AVX2) and line_feeds_scalar.cpp (any other: a search for each LF).
// Copying a block whole and writing the line end over it where an LF is costs less per line
// than searching for each LF and appending its line in two calls.

#include "support/cpu_features.h"

#include <cstddef>
#include <string_view>

namespace Orx {

/// The longest line end CopyLineFeedsAs takes.
inline constexpr std::size_t MaxLineEndSize = 8;
/// The room that CopyLineFeedsAs needs to go on.
inline constexpr std::size_t LineFeedsRoomNeeded = 128;

/// Copies the start of bytes into out, which has room bytes, each LF as lineEnd (at most
/// MaxLineEndSize bytes), and takes what it copied off bytes; returns the bytes written. Stops
/// short of the end only where out has no room left: with room of at least LineFeedsRoomNeeded,
/// at least one byte is copied.
std::size_t CopyLineFeedsAs(std::string_view& bytes, char* out, std::size_t room,
                            std::string_view lineEnd);

/// CopyLineFeedsAs in the blocks of set where this build has them and the processor runs them,
/// in the build's plainest otherwise: so that tests take every road the processor offers.
std::size_t CopyLineFeedsAs(std::string_view& bytes, char* out, std::size_t room,
                            std::string_view lineEnd, TInstructionSet set);

} // namespace Orx
