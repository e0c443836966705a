#include "engine/match_automaton.h"

#include <algorithm>
#include <stdexcept>

namespace Orx::Console::ColorParser {
namespace {

constexpr std::uint32_t NoNode = ~std::uint32_t{0};

/// The texts as a tree of their beginnings, only while the tables are built.
struct TTrieNode {
  std::uint32_t FirstChild = NoNode;
  std::uint32_t NextSibling = NoNode;
  std::uint32_t Pattern = NoNode;
  std::uint8_t Class = 0;
};

std::uint32_t ChildFor(std::vector<TTrieNode>& trie, std::uint32_t node, std::uint8_t byteClass) {
  for (std::uint32_t child = trie[node].FirstChild; child != NoNode;
       child = trie[child].NextSibling)
    if (trie[child].Class == byteClass)
      return child;
  const auto child = static_cast<std::uint32_t>(trie.size());
  TTrieNode added;
  added.NextSibling = trie[node].FirstChild;
  added.Class = byteClass;
  trie.push_back(added);
  trie[node].FirstChild = child;
  return child;
}

} // namespace

/// What the build works on: the trie, its nodes in breadth-first order, and the transitions and
/// failure links by index.
struct TMatchAutomaton::TTables {
  std::vector<TTrieNode> Trie;
  std::vector<std::uint32_t> NodeOf;
  std::vector<std::uint32_t> IndexOf; ///< by node
  std::size_t CompleteRows = 0;
  std::vector<std::uint32_t> RowsByIndex;
  std::vector<std::uint32_t> Fail;

  template <typename TVisit> void ForEachChild(std::uint32_t index, TVisit visit) const {
    for (std::uint32_t child = Trie[NodeOf[index]].FirstChild; child != NoNode;
         child = Trie[child].NextSibling)
      visit(IndexOf[child], Trie[child].Class);
  }

  std::uint32_t Next(std::uint32_t index, std::uint8_t byteClass) const {
    while (index >= CompleteRows) {
      for (std::uint32_t child = Trie[NodeOf[index]].FirstChild; child != NoNode;
           child = Trie[child].NextSibling)
        if (Trie[child].Class == byteClass)
          return IndexOf[child];
      index = Fail[index];
    }
    return RowsByIndex[index * (RowsByIndex.size() / CompleteRows) + byteClass];
  }
};

void TMatchAutomaton::Add(std::string_view text, std::uint32_t item) {
  LongestText = std::max(LongestText, text.size());
  Added.push_back({std::string(text), item});
}

void TMatchAutomaton::AssignByteClasses() {
  bool used[256] = {};
  for (const TAdded& added : Added)
    for (const char ch : added.Text)
      used[static_cast<unsigned char>(ch)] = true;
  ClassCount = 1; // class 0: the bytes no text holds
  for (int byte = 0; byte < 256; ++byte)
    ByteClass[byte] = used[byte] ? static_cast<std::uint8_t>(ClassCount++) : 0;
}

void TMatchAutomaton::Build() {
  AssignByteClasses();
  RowSize = ClassCount + 1;

  TTables tables;
  std::vector<TTrieNode>& trie = tables.Trie;
  trie.resize(1);
  std::vector<std::uint32_t> patternOfAdded;
  patternOfAdded.reserve(Added.size());
  for (const TAdded& added : Added) {
    std::uint32_t node = 0;
    for (const char ch : added.Text)
      node = ChildFor(trie, node, ByteClass[static_cast<unsigned char>(ch)]);
    if (trie[node].Pattern == NoNode) {
      trie[node].Pattern = static_cast<std::uint32_t>(Patterns.size());
      Patterns.push_back({static_cast<std::uint32_t>(added.Text.size()), 0, 0});
    }
    patternOfAdded.push_back(trie[node].Pattern);
    ++Patterns[trie[node].Pattern].ItemCount;
  }
  GroupItemsByPattern(patternOfAdded);

  // Breadth first: a state's failure state, shorter, comes before it.
  tables.NodeOf.reserve(trie.size());
  tables.NodeOf.push_back(0);
  tables.IndexOf.resize(trie.size());
  for (std::size_t index = 0; index < tables.NodeOf.size(); ++index) {
    tables.IndexOf[tables.NodeOf[index]] = static_cast<std::uint32_t>(index);
    for (std::uint32_t child = trie[tables.NodeOf[index]].FirstChild; child != NoNode;
         child = trie[child].NextSibling)
      tables.NodeOf.push_back(child);
  }
  tables.CompleteRows =
      std::min(trie.size(), std::max<std::size_t>(1, CompleteRowBudget / RowSize));
  LinkFailures(tables);
  NameStates(tables);
}

void TMatchAutomaton::GroupItemsByPattern(const std::vector<std::uint32_t>& patternOfAdded) {
  // The items of each text, in the order they were added.
  std::uint32_t firstItem = 0;
  for (TPattern& pattern : Patterns) {
    pattern.FirstItem = firstItem;
    firstItem += pattern.ItemCount;
    pattern.ItemCount = 0;
  }
  PatternItems.resize(Added.size());
  for (std::size_t i = 0; i < Added.size(); ++i) {
    TPattern& pattern = Patterns[patternOfAdded[i]];
    PatternItems[pattern.FirstItem + pattern.ItemCount++] = Added[i].Item;
  }
  Added = {};
}

void TMatchAutomaton::LinkFailures(TTables& tables) {
  const std::size_t stateCount = tables.NodeOf.size();
  tables.RowsByIndex.assign(tables.CompleteRows * ClassCount, 0);
  tables.Fail.assign(stateCount, 0);
  Ends.assign(stateCount, {});
  for (std::uint32_t index = 0; index < stateCount; ++index) {
    Ends[index].Pattern = tables.Trie[tables.NodeOf[index]].Pattern;
    if (index < tables.CompleteRows) {
      // A byte without an edge of its own leads where it leads from the failure state.
      std::uint32_t* row = tables.RowsByIndex.data() + index * ClassCount;
      if (index != 0)
        std::copy_n(tables.RowsByIndex.data() + tables.Fail[index] * ClassCount, ClassCount,
                    row);
      tables.ForEachChild(index, [row](std::uint32_t child, std::uint8_t byteClass) {
        row[byteClass] = child;
      });
    }
    tables.ForEachChild(index, [&](std::uint32_t child, std::uint8_t byteClass) {
      const std::uint32_t fail = index == 0 ? 0 : tables.Next(tables.Fail[index], byteClass);
      tables.Fail[child] = fail;
      // The failure state comes first, so its own Pattern is known already.
      Ends[child].Suffix = tables.Trie[tables.NodeOf[fail]].Pattern != NoNode ? fail
                                                                              : Ends[fail].Suffix;
    });
  }
}

void TMatchAutomaton::NameStates(const TTables& tables) {
  const std::size_t stateCount = tables.NodeOf.size();
  const auto endsHere = [this](std::size_t index) {
    return Ends[index].Pattern != None || Ends[index].Suffix != None;
  };
  const auto edgeCount = [&tables](std::uint32_t index) {
    std::uint32_t count = 0;
    tables.ForEachChild(index, [&count](std::uint32_t, std::uint8_t) { ++count; });
    return count;
  };
  std::vector<TState> nameOf(stateCount);
  std::size_t row = 0;
  for (const bool ending : {true, false}) {
    if (!ending)
      QuietRows = static_cast<TState>(row * RowSize);
    for (std::size_t index = 0; index < tables.CompleteRows; ++index)
      if (endsHere(index) == ending)
        nameOf[index] = static_cast<TState>(row++ * RowSize);
  }
  SparseBase = static_cast<TState>(tables.CompleteRows * RowSize);
  std::size_t offset = 0;
  for (std::uint32_t index = static_cast<std::uint32_t>(tables.CompleteRows); index < stateCount;
       ++index) {
    if (SparseBase + offset >= None)
      throw std::length_error("too many bytes in the search texts");
    nameOf[index] = SparseBase + static_cast<TState>(offset);
    const std::uint32_t count = edgeCount(index);
    offset += ClassesField + (count + 3) / 4 + count;
  }

  Rows.assign(SparseBase, 0);
  for (std::uint32_t index = 0; index < tables.CompleteRows; ++index) {
    TState* named = Rows.data() + nameOf[index];
    const std::uint32_t* byIndex = tables.RowsByIndex.data() + index * ClassCount;
    for (std::size_t byteClass = 0; byteClass < ClassCount; ++byteClass)
      named[byteClass] = nameOf[byIndex[byteClass]];
    named[ClassCount] = index;
  }
  Sparse.assign(offset, 0);
  for (std::uint32_t index = static_cast<std::uint32_t>(tables.CompleteRows); index < stateCount;
       ++index) {
    std::uint32_t* record = Sparse.data() + (nameOf[index] - SparseBase);
    const std::uint32_t count = edgeCount(index);
    record[FailField] = nameOf[tables.Fail[index]];
    record[CountField] = count | (endsHere(index) ? EndsHereBit : 0);
    record[IndexField] = index;
    auto* classes = reinterpret_cast<std::uint8_t*>(record + ClassesField);
    std::uint32_t* targets = record + ClassesField + (count + 3) / 4;
    std::uint32_t edge = 0;
    tables.ForEachChild(index, [&](std::uint32_t child, std::uint8_t byteClass) {
      classes[edge] = byteClass;
      targets[edge++] = nameOf[child];
    });
  }
  StartState = nameOf[0];
}

} // namespace Orx::Console::ColorParser
