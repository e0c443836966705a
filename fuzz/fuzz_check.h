#pragma once
// What every fuzz target shares: a check that stops the run with a readable reason, so that
// libFuzzer keeps the input as a crash, and printable forms of byte strings for that reason.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace Orx::Fuzz {

/// The bytes of text with everything outside printable ASCII as \xNN.
inline std::string Escaped(std::string_view text) {
  std::string result;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      result += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      result += hex;
    }
  }
  return result;
}

[[noreturn]] inline void Fail(const char* file, int line, const char* condition,
                              const std::string& detail) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n%s\n", file, line, condition, detail.c_str());
  std::abort();
}

} // namespace Orx::Fuzz

/// Aborts with the condition and detail (a std::string expression) when cond is false.
#define FUZZ_CHECK(cond, detail)                                                                   \
  do {                                                                                             \
    if (!(cond))                                                                                   \
      ::Orx::Fuzz::Fail(__FILE__, __LINE__, #cond, (detail));                                      \
  } while (false)
