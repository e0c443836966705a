// POSIX: upper-casing that does not depend on the user's locale or environment, the UTF-8
// mapping of upper_case_utf8.h, whose ASCII blocks take the widest vectors this processor has.

#include "support/upper_case.h"

#include "support/upper_case_utf8.h"

namespace Orx {

// UTF-8: an upper-cased character keeps its length, so a character of two bytes or more never
// becomes ASCII, and ASCII maps by itself.
bool UpperCaseFoldsAsciiAlone() {
  return true;
}

std::size_t UpperCaseSafeLength(const char* data, std::size_t size) {
  return Utf8UpperCase::SafeLength(data, size);
}

void UpperCaseInPlace(char* data, std::size_t size) {
  static const Utf8UpperCase::TInPlace inPlace =
      Utf8UpperCase::InPlaceIn(Utf8UpperCase::WidestSet());
  inPlace(data, size);
}

} // namespace Orx
