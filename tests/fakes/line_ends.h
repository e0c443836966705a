#pragma once
// The text the program makes of piped input, as the tests, fuzz targets and benchmarks hold its
// output against the input: every line end (CR, LF or CR LF) as CR LF, a last line without one
// given one, nothing from a byte 26 on. The one model of it, plain C++ without a test framework.

#include <cstddef>
#include <string>
#include <string_view>

namespace Orx::Testing {

namespace Detail {
/// The text made of input; a last line whose end is not in input gets one only when closeLast.
inline std::string LineEndsOf(std::string_view input, bool closeLast) {
  std::string text;
  bool open = false;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char ch = input[i];
    if (ch == '\x1a') {
      closeLast = true; // the input ends here, whatever follows
      break;
    }
    if (ch != '\r' && ch != '\n') {
      text += ch;
      open = true;
      continue;
    }
    if (ch == '\r' && i + 1 < input.size() && input[i + 1] == '\n')
      ++i;
    text += "\r\n";
    open = false;
  }
  if (open && closeLast)
    text += "\r\n";
  return text;
}
} // namespace Detail

/// The text the program makes of the whole input.
inline std::string WithCrLfLineEnds(std::string_view input) {
  return Detail::LineEndsOf(input, true);
}

/// What of that text the first `arrived` bytes of the input make, as the program hands it on
/// while it reads: the same, but a last line whose end has not come yet gets none (a CR gets
/// its CR LF at once, and an LF right after it then adds nothing).
inline std::string ArrivedWithCrLfLineEnds(std::string_view input, std::size_t arrived) {
  return Detail::LineEndsOf(input.substr(0, arrived), false);
}

} // namespace Orx::Testing
