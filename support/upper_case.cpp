/*
 * Copies the text, then has the platform's mapping change that copy.
 */
#include "support/upper_case.h"

namespace Orx {

std::string UpperCase(std::string_view text) {
  std::string result(text);
  UpperCaseInPlace(result.data(), result.size());
  return result;
}

} // namespace Orx
