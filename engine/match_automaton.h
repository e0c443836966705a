#pragma once
// Finds every occurrence of every text of a set in one pass over the bytes, at a cost per byte
// that does not grow with the number of texts: an automaton whose state is the longest end of
// the bytes read so far that begins one of the texts (a trie of the texts with failure links,
// in the manner of Aho and Corasick).
//
// Bytes that no text holds share one class, so a row of transitions has one entry per byte
// value the texts use, not 256. The states nearest the start (the ones a scan visits most) have
// complete rows, one lookup per byte; when there are more states than a memory budget allows
// complete rows for, the deeper ones keep only their own edges and fall back along their
// failure links.
//
// A state is named by where its row starts, so that a step is one addition and one load, and
// the rows of the states where texts end come first, so that one comparison of the name tells
// whether anything ends here. The names of states without a complete row lie above all rows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orx::Console::ColorParser {

class TMatchAutomaton {
public:
  using TState = std::uint32_t;

  /// Adds a text (not empty) to find for item; a text may be added for several items.
  void Add(std::string_view text, std::uint32_t item);
  /// Builds the tables from the texts added; call once, after the last Add.
  void Build();

  bool Empty() const { return LongestText == 0; }
  std::size_t Longest() const { return LongestText; }
  /// Where a scan of a text begins.
  TState Start() const { return StartState; }

  /// Reads count bytes, starting in state, and for every occurrence of a text that ends in them
  /// calls report(end, length, item) for each of its items, end being the index past its last
  /// byte: in order of their ends, and for one end the longer texts first. Returns the state
  /// after the last byte, to go on from there.
  template <typename TReport>
  TState Scan(TState state, const unsigned char* bytes, std::size_t count,
              TReport&& report) const {
    for (std::size_t i = 0; i < count; ++i) {
      state = Step(state, bytes[i]);
      if (MayEndHere(state))
        ReportEndingIn(state, i + 1, report);
    }
    return state;
  }

  /// Scan of two automata over two forms of the same bytes at once: each step waits for the
  /// step before it, the two automata's steps do not wait for each other.
  template <typename TReportA, typename TReportB>
  static void ScanTogether(const TMatchAutomaton& a, TState& stateA, const unsigned char* bytesA,
                           TReportA&& reportA, const TMatchAutomaton& b, TState& stateB,
                           const unsigned char* bytesB, TReportB&& reportB, std::size_t count) {
    TState inA = stateA, inB = stateB;
    for (std::size_t i = 0; i < count; ++i) {
      inA = a.Step(inA, bytesA[i]);
      inB = b.Step(inB, bytesB[i]);
      if (a.MayEndHere(inA))
        a.ReportEndingIn(inA, i + 1, reportA);
      if (b.MayEndHere(inB))
        b.ReportEndingIn(inB, i + 1, reportB);
    }
    stateA = inA;
    stateB = inB;
  }

private:
  static constexpr std::uint32_t None = ~std::uint32_t{0};
  /// Entries of complete rows at most: 1 MiB, so that the rows stay in a core's cache. Beyond
  /// that, deeper states with complete rows cost more in cache misses than their lookups save.
  static constexpr std::size_t CompleteRowBudget = std::size_t{1} << 18;

  // A state without a complete row is a record in Sparse, all it needs for a step in one place:
  // its failure state, its edge count (with EndsHereBit), its index, the classes of its edges
  // (four to an entry), then their targets.
  static constexpr std::size_t FailField = 0, CountField = 1, IndexField = 2, ClassesField = 3;
  static constexpr std::uint32_t EndsHereBit = std::uint32_t{1} << 31;

  struct TEnd {
    std::uint32_t Pattern = None; ///< the text that ends in the state, if any
    std::uint32_t Suffix = None;  ///< the nearest state along the failure links where one ends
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
  struct TTables;

  TState Step(TState state, unsigned char byte) const {
    const std::uint8_t byteClass = ByteClass[byte];
    return state < SparseBase ? Rows[state + byteClass] : SparseNext(state, byteClass);
  }

  /// Below QuietRows: a row where texts end; at SparseBase and above: a state without a row,
  /// which says itself whether texts end in it.
  bool MayEndHere(TState state) const {
    return state - QuietRows >= SparseBase - QuietRows && EndsHere(state);
  }

  /// The state's index into Ends: a row keeps it in its last entry.
  std::uint32_t IndexOf(TState state) const {
    return state >= SparseBase ? Sparse[state - SparseBase + IndexField]
                               : Rows[state + ClassCount];
  }

  bool EndsHere(TState state) const {
    return state < QuietRows || (Sparse[state - SparseBase + CountField] & EndsHereBit) != 0;
  }

  TState SparseNext(TState state, std::uint8_t byteClass) const {
    while (state >= SparseBase) {
      const std::uint32_t* record = Sparse.data() + (state - SparseBase);
      const std::uint32_t count = record[CountField] & ~EndsHereBit;
      const auto* classes = reinterpret_cast<const std::uint8_t*>(record + ClassesField);
      for (std::uint32_t edge = 0; edge < count; ++edge)
        if (classes[edge] == byteClass)
          return record[ClassesField + (count + 3) / 4 + edge];
      state = record[FailField];
    }
    return Rows[state + byteClass];
  }

  template <typename TReport>
  void ReportEndingIn(TState state, std::size_t end, TReport& report) const {
    std::uint32_t index = IndexOf(state);
    if (Ends[index].Pattern == None)
      index = Ends[index].Suffix;
    for (; index != None; index = Ends[index].Suffix) {
      const TPattern& pattern = Patterns[Ends[index].Pattern];
      for (std::uint32_t i = 0; i < pattern.ItemCount; ++i)
        report(end, std::size_t{pattern.Length}, PatternItems[pattern.FirstItem + i]);
    }
  }

  void AssignByteClasses();
  void GroupItemsByPattern(const std::vector<std::uint32_t>& patternOfAdded);
  void LinkFailures(TTables& tables);
  /// Lays out the rows (those where texts end first) and the records, and names every state.
  void NameStates(const TTables& tables);

  std::vector<TAdded> Added; ///< until Build
  std::size_t LongestText = 0;
  std::uint8_t ByteClass[256] = {};
  /// Entries of a row: one per class, then the state's index.
  std::size_t ClassCount = 1;
  std::size_t RowSize = 2;
  TState StartState = 0;
  /// Names below this are rows of states where texts end.
  TState QuietRows = 0;
  /// The end of the rows; a name from here on is SparseBase + the offset of a record.
  TState SparseBase = 0;
  std::vector<TState> Rows;
  std::vector<std::uint32_t> Sparse;
  /// By index: breadth first from the start, so that a state's failure state comes before it.
  std::vector<TEnd> Ends;
  std::vector<TPattern> Patterns;
  std::vector<std::uint32_t> PatternItems;
};

} // namespace Orx::Console::ColorParser
