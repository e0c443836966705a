#pragma once
// Module Orx.Strings: small text operations shared by several modules. Byte strings; positions
// and lengths count bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orx::Strings {

using TStringArray = std::vector<std::string>;

/// CR LF: the line end of every text this program builds and writes.
inline constexpr std::string_view LineBreak = "\r\n";

/// Cuts text at every separator. Empty pieces between separators count; a separator at the very
/// end gives no empty last piece; an empty text gives no pieces. Replaces the content of pieces.
void SplitStr(std::string_view text, std::string_view separator, TStringArray& pieces);

/// Upper-cases ASCII a-z only, then trims bytes up to 32 from both ends.
std::string UpperCaseTrim(std::string_view text);

/// Removes every occurrence of each character of chars, in list order.
std::string RemoveChars(std::string_view text, std::string_view chars, bool ignoreCase);

/// ReplaceAll with an empty replacement.
std::string RemoveAll(std::string_view text, std::string_view sub, bool ignoreCase);

/// Replaces every occurrence of oldSub by newSub, left to right, never overlapping and never
/// searching inserted text again. With ignoreCase, occurrences are found by comparing upper-cased
/// copies (Orx::UpperCase); the bytes copied come from text as it was. An empty oldSub changes
/// nothing.
std::string ReplaceAll(std::string_view text, std::string_view oldSub, std::string_view newSub,
                       bool ignoreCase);

/// Puts (width - length) copies of padChar in front of text when it is shorter than width.
std::string PadLeft(std::string_view text, std::int32_t width, char padChar);

/// Drops bytes with values up to 32 (blanks and control characters) from both ends.
std::string_view TrimBlanks(std::string_view text);
/// Drops bytes with values up to 32 from the start.
std::string_view TrimBlanksLeft(std::string_view text);
/// Drops bytes with values up to 32 from the end.
std::string_view TrimBlanksRight(std::string_view text);

/// ASCII-only upper case: a-z become A-Z, every other byte stays.
std::string AsciiUpperCase(std::string_view text);

} // namespace Orx::Strings
