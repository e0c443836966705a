#pragma once
// One match as the automaton reports it, for the tests that hold a search against another.

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace Orx::Testing {

struct TMatchReport {
  std::size_t End;
  std::size_t Length;
  std::uint32_t Item;
  friend bool operator==(const TMatchReport&, const TMatchReport&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const TMatchReport& report) {
  return os << "{end " << report.End << ", length " << report.Length << ", item " << report.Item
            << "}";
}

} // namespace Orx::Testing
