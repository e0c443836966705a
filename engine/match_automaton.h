#pragma once
// Finds every occurrence of every text of a set in one pass over the bytes, at a cost per byte
// that does not grow with the number of texts: an automaton whose state is the longest end of
// the bytes read so far that begins one of the texts (a trie of the texts with failure links,
// in the manner of Aho and Corasick).
//
// Bytes that no text holds share one class, so a row of transitions has one entry per byte
// value the texts use, not 256. The states nearest the start (the ones a scan visits most) have
// complete rows, one lookup per byte; when there are more states than a memory budget allows
// complete rows for, the deeper ones keep only their own edges, in a compact record, and fall
// back along their failure links.
//
// A state is named by where its row or record starts, so that a step is one addition and one
// load, and the rows of the states where texts end come first, so that one comparison of the
// name tells whether to look for texts ending here. What a report needs is kept in the row or
// record itself, which the step has just read or is about to.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/start_search.h"

namespace Orx::Console::ColorParser {

class TMatchAutomaton {
public:
  using TState = std::uint32_t;

  /// Adds a text (not empty) to find for item; a text may be added for several items.
  void Add(std::string_view text, std::uint32_t item);
  /// Builds the tables from the texts added; call once, after the last Add. With
  /// foldAsciiCase, a to z are read as A to Z: for texts that have no a to z of their own, the
  /// scan over a text then finds what a scan over the text with a to z upper-cased finds.
  /// startSearch: the most that the search for where texts begin does (TStartSearch::Build).
  void Build(bool foldAsciiCase = false, TStartSearchKind startSearch = TStartSearch::BestKind());

  bool Empty() const { return LongestText == 0; }
  /// How a scan passes over the bytes where no text begins (for tests).
  TStartSearchKind StartSearchKind() const { return Starts.Kind(); }
  std::size_t Longest() const { return LongestText; }
  /// Where a scan of a text begins.
  TState Start() const { return StartState; }
  /// How many of the last bytes read in state may still be the beginning of an occurrence: the
  /// length of the longest end of them that begins a text and is not all of it. No occurrence
  /// still to be found starts before them.
  std::size_t Depth(TState state) const {
    if (state < SparseBase)
      return RowDepths[state / RowSize];
    const std::uint32_t depth =
        (Sparse[state - SparseBase + CountField] >> DepthShift) & MaxRecordDepth;
    return depth == MaxRecordDepth ? LongestText : depth;
  }

  /// Reads count bytes, starting in state, and for every occurrence of a text that ends in them
  /// calls report(end, length, item) for each of its items, end being the index past its last
  /// byte: in order of their ends, and for one end the longer texts first. Returns the state
  /// after the last byte, to go on from there.
  template <typename TReport>
  TState Scan(TState state, const unsigned char* bytes, std::size_t count,
              TReport&& report) const {
    const TStepper stepper(*this);
    if (!Starts.Searches()) {
      for (std::size_t i = 0; i < count; ++i)
        stepper.StepAt(state, bytes, i, report);
      return state;
    }
    for (std::size_t i = 0; i < count;) {
      if (state == StartState) {
        i = Starts.Next(bytes, i, count);
        if (i == count)
          break;
      }
      i = stepper.ReadWhileBusy(state, bytes, i, count, report);
    }
    return state;
  }

  /// Scan of two automata over two forms of the same bytes in one pass, each reporting to its
  /// own report as Scan would.
  template <typename TReportA, typename TReportB>
  static void ScanTogether(const TMatchAutomaton& a, TState& stateA, const unsigned char* bytesA,
                           TReportA&& reportA, const TMatchAutomaton& b, TState& stateB,
                           const unsigned char* bytesB, TReportB&& reportB, std::size_t count) {
    TState inA = stateA, inB = stateB;
    const TStepper stepA(a), stepB(b);
    if (!a.Starts.Searches() || !b.Starts.Searches()) {
      for (std::size_t i = 0; i < count; ++i) {
        stepA.StepAt(inA, bytesA, i, reportA);
        stepB.StepAt(inB, bytesB, i, reportB);
      }
      stateA = inA;
      stateB = inB;
      return;
    }
    // Where each may begin a text next, as far as searched. One in its start state stays there
    // up to that place, which it need not read; it searches again only once it has passed it.
    // Mostly one of them reads alone, up to where the other may begin.
    std::size_t nextA = 0, nextB = 0;
    for (std::size_t i = 0; i < count;) {
      const bool idleA = inA == a.StartState, idleB = inB == b.StartState;
      if (idleA && i > nextA)
        nextA = a.Starts.Next(bytesA, i, count);
      if (idleB && i > nextB)
        nextB = b.Starts.Next(bytesB, i, count);
      if (idleA && idleB) {
        i = std::min(nextA, nextB);
        if (i == count)
          break;
      }
      const bool readsA = !idleA || i == nextA, readsB = !idleB || i == nextB;
      if (readsA && readsB) {
        stepA.StepAt(inA, bytesA, i, reportA);
        stepB.StepAt(inB, bytesB, i, reportB);
        ++i;
      } else if (readsA) {
        i = stepA.ReadWhileBusy(inA, bytesA, i, nextB, reportA);
      } else {
        i = stepB.ReadWhileBusy(inB, bytesB, i, nextA, reportB);
      }
    }
    stateA = inA;
    stateB = inB;
  }

private:
  static constexpr std::uint32_t None = ~std::uint32_t{0};
  /// Entries of complete rows at most: 1 MiB. More rows, for deeper states, cost about as much
  /// in cache misses as their lookups save.
  static constexpr std::size_t CompleteRowBudget = std::size_t{1} << 18;

  // What a report reads of a state: the length of the text that ends there (0: none does),
  // its item (or with several, the first of them in SharedItems), the number of its items, and
  // the nearest state along the failure links where a text ends, or None. In a row, after the
  // transitions; in a record, after the edges.
  static constexpr std::size_t LengthField = 0, ItemField = 1, ItemCountField = 2,
                               SuffixField = 3, EndingFields = 4;
  // A record: the failure state, the number of edges (with the state's depth above it and
  // EndsHereBit), the classes of the edges (four to an entry), their targets, then the ending
  // fields where EndsHereBit is set.
  static constexpr std::size_t FailField = 0, CountField = 1, ClassesField = 2;
  static constexpr std::uint32_t EndsHereBit = std::uint32_t{1} << 31;
  /// The edge count takes the low bits (at most 256 classes), the depth the bits above them
  /// up to EndsHereBit; a deeper state says MaxRecordDepth, and stands for the longest text.
  static constexpr std::uint32_t CountMask = 0x1FF;
  static constexpr int DepthShift = 9;
  static constexpr std::uint32_t MaxRecordDepth = (EndsHereBit >> DepthShift) - 1;

  struct TAdded {
    std::string Text;
    std::uint32_t Item;
  };
  struct TTables;

  /// What a step reads, copied out of the automaton for one scan: in locals the loop keeps them
  /// in registers, where it would load them again after every store of a report, which for all
  /// the compiler knows may be to the automaton.
  class TStepper {
  public:
    explicit TStepper(const TMatchAutomaton& automaton)
        : Of(automaton), ByteClass(automaton.ByteClass), Rows(automaton.Rows.data()),
          QuietRows(automaton.QuietRows), SparseBase(automaton.SparseBase),
          StartState(automaton.StartState) {}

    TState Step(TState state, unsigned char byte) const {
      const std::uint8_t byteClass = ByteClass[byte];
      return state < SparseBase ? Rows[state + byteClass] : Of.SparseNext(state, byteClass);
    }

    /// Below QuietRows: a row where texts end; at SparseBase and above: a record, which says
    /// itself whether they do.
    bool MayEndHere(TState state) const {
      return state - QuietRows >= SparseBase - QuietRows &&
             (state < QuietRows || Of.RecordEndsHere(state));
    }

    template <typename TReport>
    void StepAt(TState& state, const unsigned char* bytes, std::size_t i, TReport& report) const {
      state = Step(state, bytes[i]);
      if (MayEndHere(state))
        Of.ReportEndingIn(state, i + 1, report);
    }

    /// Reads from bytes[i] on, up to limit, until it is back in its start state; returns where
    /// it stopped.
    template <typename TReport>
    std::size_t ReadWhileBusy(TState& state, const unsigned char* bytes, std::size_t i,
                              std::size_t limit, TReport& report) const {
      TState in = state;
      do {
        in = Step(in, bytes[i++]);
        if (MayEndHere(in))
          Of.ReportEndingIn(in, i, report);
      } while (i < limit && in != StartState);
      state = in;
      return i;
    }

  private:
    const TMatchAutomaton& Of;
    const std::uint8_t* ByteClass;
    const TState* Rows;
    TState QuietRows;
    TState SparseBase;
    TState StartState;
  };

  bool RecordEndsHere(TState state) const {
    return (Sparse[state - SparseBase + CountField] & EndsHereBit) != 0;
  }

  static std::size_t EdgesSize(std::uint32_t count) { return (count + 3) / 4 + count; }

  TState SparseNext(TState state, std::uint8_t byteClass) const {
    while (state >= SparseBase) {
      const std::uint32_t* record = Sparse.data() + (state - SparseBase);
      const std::uint32_t count = record[CountField] & CountMask;
      const auto* classes = reinterpret_cast<const std::uint8_t*>(record + ClassesField);
      for (std::uint32_t edge = 0; edge < count; ++edge)
        if (classes[edge] == byteClass)
          return record[ClassesField + (count + 3) / 4 + edge];
      state = record[FailField];
    }
    return Rows[state + byteClass];
  }

  const std::uint32_t* EndingOf(TState state) const {
    if (state < SparseBase)
      return Rows.data() + state + ClassCount;
    const std::uint32_t* record = Sparse.data() + (state - SparseBase);
    return record + ClassesField + EdgesSize(record[CountField] & CountMask);
  }

  template <typename TReport>
  void ReportEndingIn(TState state, std::size_t end, TReport& report) const {
    const std::uint32_t* ending = EndingOf(state);
    if (ending[LengthField] == 0)
      ending = EndingOf(ending[SuffixField]);
    for (;;) {
      const std::size_t length = ending[LengthField];
      if (ending[ItemCountField] == 1)
        report(end, length, ending[ItemField]);
      else
        for (std::uint32_t i = 0; i < ending[ItemCountField]; ++i)
          report(end, length, SharedItems[ending[ItemField] + i]);
      if (ending[SuffixField] == None)
        return;
      ending = EndingOf(ending[SuffixField]);
    }
  }

  void AssignByteClasses(bool foldAsciiCase);
  void AddToTrie(TTables& tables);
  void LinkFailures(TTables& tables) const;
  void FindOpenDepths(TTables& tables) const;
  /// Lays out the rows (those where texts end first) and the records, and names every state.
  void NameStates(const TTables& tables);
  void FillRows(const TTables& tables, const std::vector<TState>& nameOf);
  void FillRecords(const TTables& tables, const std::vector<TState>& nameOf);
  void WriteEnding(const TTables& tables, std::uint32_t index, const std::vector<TState>& nameOf,
                   std::uint32_t* ending);

  std::vector<TAdded> Added; ///< until Build
  std::size_t LongestText = 0;
  std::uint8_t ByteClass[256] = {};
  /// Where a scan from the start goes on: the next position where a text may begin.
  TStartSearch Starts;
  std::size_t ClassCount = 1;
  /// Entries of a row: one per class, then the ending fields.
  std::size_t RowSize = 1 + EndingFields;
  TState StartState = 0;
  /// Names below this are rows of states where texts end.
  TState QuietRows = 0;
  /// The end of the rows; a name from here on is SparseBase + the offset of a record.
  TState SparseBase = 0;
  std::vector<TState> Rows;
  /// The depth of the state of each row, by row (its name divided by RowSize).
  std::vector<std::uint32_t> RowDepths;
  std::vector<std::uint32_t> Sparse;
  /// The items of texts added for several items, each text's together.
  std::vector<std::uint32_t> SharedItems;
};

} // namespace Orx::Console::ColorParser
