#pragma once
// Upper-casing for case-insensitive search and replacement. The mapping never changes the byte
// length, so a position found in the upper-cased text is the same position in the original.

#include <cstddef>
#include <string>
#include <string_view>

namespace Orx {

/// Upper-cases size bytes at data in place with the platform's mapping (see upper_case_*.cpp).
void UpperCaseInPlace(char* data, std::size_t size);

/// A copy of text upper-cased with UpperCaseInPlace.
std::string UpperCase(std::string_view text);

/// True when upper-casing turns a to z into A to Z and leaves every other byte below 0x80 as it
/// is, and takes no byte from 0x80 up into that range: then a search for texts of such bytes
/// alone in upper-cased text finds what a search that takes a to z for A to Z finds in the text
/// as it stands.
bool UpperCaseFoldsAsciiAlone();

/// How much of size bytes at data, which begin at a character, ends at a character too: the
/// whole, but for a character the end cuts off, which the bytes after it may complete. Upper-
/// casing that much alone gives the bytes that upper-casing it with what follows would give.
std::size_t UpperCaseSafeLength(const char* data, std::size_t size);

} // namespace Orx
