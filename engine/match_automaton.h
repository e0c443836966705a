#pragma once
// Finds every occurrence of every text of a set in one pass over the bytes, at a cost per byte
// that does not grow with the number of texts: an automaton whose state is the longest end of
// the bytes read so far that begins one of the texts (a trie of the texts with failure links,
// in the manner of Aho and Corasick).
//
// Bytes that no text holds share one class, so a row of transitions has one entry per byte
// value the texts use, not 256. The rows of the states nearest the start (the ones a scan
// visits most) are complete, one lookup per byte; when there are more states than a memory
// budget allows complete rows for, the deeper ones keep only their own edges and fall back along
// their failure links.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orx::Console::ColorParser {

class TMatchAutomaton {
public:
  using TState = std::uint32_t;
  static constexpr TState StartState = 0;

  /// Adds a text (not empty) to find for item; a text may be added for several items.
  void Add(std::string_view text, std::uint32_t item);
  /// Builds the tables from the texts added; call once, after the last Add.
  void Build();

  bool Empty() const { return LongestText == 0; }
  std::size_t Longest() const { return LongestText; }

  /// Reads count bytes, starting in state (StartState for the beginning of a text), and for
  /// every occurrence of a text that ends in them calls report(end, length, item) for each of
  /// its items, end being the index past its last byte: in order of their ends, and for one end
  /// the longer texts first. Returns the state after the last byte, to go on from there.
  template <typename TReport>
  TState Scan(TState state, const unsigned char* bytes, std::size_t count,
              TReport&& report) const {
    for (std::size_t i = 0; i < count; ++i) {
      state = Next(state, ByteClass[bytes[i]]);
      if ((state & ReportBit) != 0) {
        state &= ~ReportBit;
        ReportEndingIn(state, i + 1, report);
      }
    }
    return state;
  }

private:
  /// Set in a transition's target where texts end in that state, so that the scan needs no
  /// lookup of its own at the other bytes.
  static constexpr TState ReportBit = TState{1} << 31;
  static constexpr std::uint32_t None = ~std::uint32_t{0};
  /// Entries of complete rows at most: 4 MiB.
  static constexpr std::size_t CompleteRowBudget = std::size_t{1} << 20;

  struct TEdge {
    TState Target;
    std::uint8_t Class;
  };
  struct TStateInfo {
    std::uint32_t FirstEdge = 0; ///< own edges, for states without a complete row
    std::uint32_t EdgeCount = 0;
    TState Fail = StartState;    ///< the state of the longest proper end of this one
    std::uint32_t Pattern = None;  ///< the text that ends here, if any
    TState Suffix = None;          ///< the nearest state along Fail where a text ends
  };
  struct TPattern {
    std::uint32_t Length;
    std::uint32_t FirstItem; ///< into PatternItems
    std::uint32_t ItemCount;
  };
  struct TAdded {
    std::string Text;
    std::uint32_t Item;
  };

  TState Next(TState state, std::uint8_t byteClass) const {
    while (state >= CompleteRows) {
      const TStateInfo& info = States[state];
      const TEdge* edge = Edges.data() + info.FirstEdge;
      for (const TEdge* end = edge + info.EdgeCount; edge != end; ++edge)
        if (edge->Class == byteClass)
          return edge->Target;
      state = info.Fail;
    }
    return Rows[state * ClassCount + byteClass];
  }

  template <typename TReport>
  void ReportEndingIn(TState state, std::size_t end, TReport& report) const {
    if (States[state].Pattern == None)
      state = States[state].Suffix;
    for (; state != None; state = States[state].Suffix) {
      const TPattern& pattern = Patterns[States[state].Pattern];
      for (std::uint32_t i = 0; i < pattern.ItemCount; ++i)
        report(end, std::size_t{pattern.Length}, PatternItems[pattern.FirstItem + i]);
    }
  }

  void AssignByteClasses();
  void MarkReportingTargets();

  std::vector<TAdded> Added; ///< until Build
  std::size_t LongestText = 0;
  std::uint8_t ByteClass[256] = {};
  std::size_t ClassCount = 1;
  /// States are numbered breadth first, so the ones with complete rows are those nearest the
  /// start.
  TState CompleteRows = 0;
  std::vector<TState> Rows;
  std::vector<TStateInfo> States;
  std::vector<TEdge> Edges;
  std::vector<TPattern> Patterns;
  std::vector<std::uint32_t> PatternItems;
};

} // namespace Orx::Console::ColorParser
