#pragma once
// What gmk wrote on a terminal, held against its input as the terminal shows it: the same cells,
// every sequence of the input unchanged and in order, only SGR sequences added, nothing odd
// added. Each check returns what is wrong, empty when all is well, so that a test can say it
// with its own context.

#include "tests/fakes/terminal_model.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Orx::Testing {

inline TTerminalModel ScreenOf(std::string_view bytes) {
  TTerminalModel screen;
  screen.Feed(bytes);
  return screen;
}

/// Whether the terminal is left in a hyperlink: the last OSC 8 ended by BEL or ST since the
/// last RIS (ESC c) has an address, OSC 8 ; parameters ; address. Terminals leave the control
/// bytes in a string out of it: they make no address. As far as the model keeps a sequence's
/// bytes: a longer OSC 8 plays no part.
inline bool HyperlinkLeftOpen(const TTerminalModel& screen) {
  bool open = false;
  for (const TSeenSequence& seen : screen.Sequences()) {
    const std::string_view bytes = seen.Bytes;
    if (bytes == "\x1b" "c") {
      open = false;
      continue;
    }
    const std::size_t terminator = bytes.ends_with("\x07") ? 1 : bytes.ends_with("\x1b\\") ? 2 : 0;
    if (!bytes.starts_with("\x1b]8;") || terminator == 0)
      continue;
    const std::string_view link = bytes.substr(4, bytes.size() - 4 - terminator);
    const std::size_t semicolon = link.find(';');
    const auto isAddressByte = [](char ch) {
      return static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f;
    };
    if (semicolon != std::string_view::npos)
      open = std::any_of(link.begin() + static_cast<std::ptrdiff_t>(semicolon) + 1, link.end(),
                         isAddressByte);
  }
  return open;
}

/// The text as gmk ends it on a terminal: a sequence the text leaves open is closed, by ST for
/// a string and by CAN for the others, then a hyperlink left open.
inline std::string ClosedAtTheEnd(std::string text) {
  const TTerminalModel screen = ScreenOf(text);
  if (screen.InsideString())
    text += "\x1b\\";
  else if (screen.InsideSequence())
    text += "\x18";
  if (HyperlinkLeftOpen(ScreenOf(text)))
    text += "\x1b]8;;\x1b\\";
  return text;
}

/// What the terminal is left in at the end: outside any sequence and in its defaults.
inline std::string LeftOtherwiseThanFound(const TTerminalModel& output) {
  if (output.InsideSequence())
    return "the terminal is left inside a sequence";
  if (output.ColorsInForce() != TCellColors{})
    return "the terminal is left in " + Describe(output.ColorsInForce());
  return {};
}

/// "x" in fg ..., or the cell count when index lies beyond the cells.
inline std::string DescribeCellOf(const TTerminalModel& screen, std::size_t index) {
  if (index >= screen.CellCount())
    return "nothing (" + std::to_string(screen.CellCount()) + " cells)";
  const TCell cell = screen.Cell(index);
  return "\"" + Printable(std::string_view(&cell.Byte, 1)) + "\" in " + Describe(cell.Colors);
}

/// The oddities without their "byte 123: " positions, which gmk's own sequences shift.
inline std::vector<std::string> OdditiesWithoutPositions(const TTerminalModel& screen) {
  std::vector<std::string> oddities;
  for (const std::string& oddity : screen.Oddities()) {
    const std::size_t colon = oddity.find(": ");
    oddities.push_back(colon == std::string::npos ? oddity : oddity.substr(colon + 2));
  }
  return oddities;
}

inline std::string OdditiesAdded(const TTerminalModel& input, const TTerminalModel& output) {
  const std::vector<std::string> before = OdditiesWithoutPositions(input);
  const std::vector<std::string> after = OdditiesWithoutPositions(output);
  if (before == after && input.OddityCount() == output.OddityCount())
    return {};
  std::size_t at = 0;
  while (at < before.size() && at < after.size() && before[at] == after[at])
    ++at;
  return std::to_string(output.OddityCount()) + " odd things in the output, " +
         std::to_string(input.OddityCount()) +
         " in the input; the first that differs: " + (at < after.size() ? after[at] : "(none)") +
         ", in the input " + (at < before.size() ? before[at] : "(none)");
}

/// The input's sequences must come out unchanged and in order, and whatever the output has
/// beyond them must be SGR; the terminal must stand inside a sequence after both or neither.
inline std::string SequencesAltered(const TTerminalModel& input, const TTerminalModel& output) {
  if (input.SequenceCount() > input.Sequences().size() ||
      output.SequenceCount() > output.Sequences().size())
    return "more sequences than the model keeps";
  const std::vector<TSeenSequence>& wanted = input.Sequences();
  std::size_t next = 0;
  for (const TSeenSequence& seen : output.Sequences()) {
    if (next < wanted.size() && seen == wanted[next])
      ++next;
    else if (!seen.Sgr)
      return "the output has " + Printable(seen.Bytes) + ", which is no SGR and not the input's " +
             (next < wanted.size() ? Printable(wanted[next].Bytes) : "end");
  }
  if (next < wanted.size())
    return "the input's sequence " + std::to_string(next) + ", " + Printable(wanted[next].Bytes) +
           ", is not in the output in its place";
  if (input.InsideSequence() != output.InsideSequence())
    return std::string("at the end the terminal stands ") +
           (output.InsideSequence() ? "inside" : "outside") + " a sequence, after the input " +
           (input.InsideSequence() ? "inside" : "outside");
  return {};
}

inline std::string TextAltered(const TTerminalModel& input, const TTerminalModel& output) {
  if (input.Text() == output.Text())
    return {};
  std::size_t at = 0;
  while (at < input.CellCount() && at < output.CellCount() && input.Text()[at] == output.Text()[at])
    ++at;
  return "the visible text differs at cell " + std::to_string(at) + ": " +
         DescribeCellOf(output, at) + ", in the input " + DescribeCellOf(input, at);
}

} // namespace Orx::Testing
