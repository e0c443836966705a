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
  std::uint32_t Text = NoNode; ///< the text that ends here, into ItemsOfText
  std::uint32_t Depth = 0;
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
  added.Depth = trie[node].Depth + 1;
  added.Class = byteClass;
  trie.push_back(added);
  trie[node].FirstChild = child;
  return child;
}

} // namespace

/// What the build works on: the trie, its nodes in breadth-first order (a state's index), and
/// the transitions and failure links by index.
struct TMatchAutomaton::TTables {
  std::vector<TTrieNode> Trie;
  std::vector<std::vector<std::uint32_t>> ItemsOfText;
  std::vector<std::uint32_t> NodeOf;
  std::vector<std::uint32_t> IndexOf; ///< by node
  std::size_t CompleteRows = 0;
  std::size_t ClassCount = 0;
  std::vector<std::uint32_t> RowsByIndex;
  std::vector<std::uint32_t> Fail;
  /// The nearest state along the failure links where a text ends, or None.
  std::vector<std::uint32_t> Suffix;
  /// How many of the last bytes read in a state may still begin an occurrence: its depth when
  /// some text goes on from it, else that of its failure state.
  std::vector<std::uint32_t> OpenDepth;

  const TTrieNode& Node(std::uint32_t index) const { return Trie[NodeOf[index]]; }
  bool EndsHere(std::uint32_t index) const {
    return Node(index).Text != NoNode || Suffix[index] != None;
  }

  template <typename TVisit> void ForEachChild(std::uint32_t index, TVisit visit) const {
    for (std::uint32_t child = Node(index).FirstChild; child != NoNode;
         child = Trie[child].NextSibling)
      visit(IndexOf[child], Trie[child].Class);
  }

  std::uint32_t EdgeCount(std::uint32_t index) const {
    std::uint32_t count = 0;
    ForEachChild(index, [&count](std::uint32_t, std::uint8_t) { ++count; });
    return count;
  }

  std::uint32_t Next(std::uint32_t index, std::uint8_t byteClass) const {
    for (; index >= CompleteRows; index = Fail[index]) {
      std::uint32_t next = NoNode;
      ForEachChild(index, [&next, byteClass](std::uint32_t child, std::uint8_t childClass) {
        if (childClass == byteClass)
          next = child;
      });
      if (next != NoNode)
        return next;
    }
    return RowsByIndex[index * ClassCount + byteClass];
  }
};

void TMatchAutomaton::Add(std::string_view text, std::uint32_t item) {
  LongestText = std::max(LongestText, text.size());
  Added.push_back({std::string(text), item});
}

void TMatchAutomaton::AssignByteClasses(bool foldAsciiCase) {
  bool used[256] = {};
  for (const TAdded& added : Added)
    for (const char ch : added.Text)
      used[static_cast<unsigned char>(ch)] = true;
  ClassCount = 1; // class 0: the bytes no text holds
  for (int byte = 0; byte < 256; ++byte)
    ByteClass[byte] = used[byte] ? static_cast<std::uint8_t>(ClassCount++) : 0;
  if (foldAsciiCase)
    for (int letter = 'a'; letter <= 'z'; ++letter)
      ByteClass[letter] = ByteClass[letter - 'a' + 'A'];
}

void TMatchAutomaton::Build(bool foldAsciiCase, TStartSearchKind startSearch) {
  AssignByteClasses(foldAsciiCase);
  std::vector<std::string_view> texts;
  for (const TAdded& added : Added)
    texts.push_back(added.Text);
  Starts.Build(texts, foldAsciiCase, startSearch);
  RowSize = ClassCount + EndingFields;

  TTables tables;
  tables.ClassCount = ClassCount;
  AddToTrie(tables);
  const std::vector<TTrieNode>& trie = tables.Trie;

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
  FindOpenDepths(tables);
  NameStates(tables);
}

void TMatchAutomaton::FindOpenDepths(TTables& tables) const {
  // Breadth first, so that a failure state, shorter, has its own already.
  tables.OpenDepth.assign(tables.NodeOf.size(), 0);
  for (std::uint32_t index = 1; index < tables.NodeOf.size(); ++index)
    tables.OpenDepth[index] = tables.EdgeCount(index) > 0
                                  ? tables.Node(index).Depth
                                  : tables.OpenDepth[tables.Fail[index]];
}

void TMatchAutomaton::AddToTrie(TTables& tables) {
  std::vector<TTrieNode>& trie = tables.Trie;
  trie.resize(1);
  // A text added again ends in the same node: its items go together, in the order added.
  std::vector<std::vector<std::uint32_t>>& itemsOf = tables.ItemsOfText;
  for (const TAdded& added : Added) {
    std::uint32_t node = 0;
    for (const char ch : added.Text)
      node = ChildFor(trie, node, ByteClass[static_cast<unsigned char>(ch)]);
    if (trie[node].Text == NoNode) {
      trie[node].Text = static_cast<std::uint32_t>(itemsOf.size());
      itemsOf.emplace_back();
    }
    itemsOf[trie[node].Text].push_back(added.Item);
  }
  Added = {};
}

void TMatchAutomaton::LinkFailures(TTables& tables) const {
  const std::size_t stateCount = tables.NodeOf.size();
  tables.RowsByIndex.assign(tables.CompleteRows * ClassCount, 0);
  tables.Fail.assign(stateCount, 0);
  tables.Suffix.assign(stateCount, None);
  for (std::uint32_t index = 0; index < stateCount; ++index) {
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
      // The failure state is no deeper than index, so its own Suffix is known already.
      tables.Suffix[child] = tables.Node(fail).Text != NoNode ? fail : tables.Suffix[fail];
    });
  }
}

void TMatchAutomaton::NameStates(const TTables& tables) {
  const std::size_t stateCount = tables.NodeOf.size();
  std::vector<TState> nameOf(stateCount);
  std::size_t row = 0;
  RowDepths.assign(tables.CompleteRows, 0);
  for (const bool ending : {true, false}) {
    if (!ending)
      QuietRows = static_cast<TState>(row * RowSize);
    for (std::uint32_t index = 0; index < tables.CompleteRows; ++index)
      if (tables.EndsHere(index) == ending) {
        RowDepths[row] = tables.OpenDepth[index];
        nameOf[index] = static_cast<TState>(row++ * RowSize);
      }
  }
  SparseBase = static_cast<TState>(tables.CompleteRows * RowSize);
  // Records in depth-first order, so that the states along a text lie one after the other,
  // often in one cache line.
  std::size_t offset = 0;
  std::vector<std::uint32_t> pending{0};
  while (!pending.empty()) {
    const std::uint32_t index = pending.back();
    pending.pop_back();
    tables.ForEachChild(index, [&pending](std::uint32_t child, std::uint8_t) {
      pending.push_back(child);
    });
    if (index < tables.CompleteRows)
      continue;
    if (SparseBase + offset >= None)
      throw std::length_error("too many bytes in the search texts");
    nameOf[index] = SparseBase + static_cast<TState>(offset);
    offset += ClassesField + EdgesSize(tables.EdgeCount(index)) +
              (tables.EndsHere(index) ? EndingFields : 0);
  }
  Sparse.assign(offset, 0);
  FillRows(tables, nameOf);
  FillRecords(tables, nameOf);
  StartState = nameOf[0];
}

void TMatchAutomaton::FillRows(const TTables& tables, const std::vector<TState>& nameOf) {
  Rows.assign(SparseBase, 0);
  for (std::uint32_t index = 0; index < tables.CompleteRows; ++index) {
    TState* row = Rows.data() + nameOf[index];
    const std::uint32_t* byIndex = tables.RowsByIndex.data() + index * ClassCount;
    for (std::size_t byteClass = 0; byteClass < ClassCount; ++byteClass)
      row[byteClass] = nameOf[byIndex[byteClass]];
    if (tables.EndsHere(index))
      WriteEnding(tables, index, nameOf, row + ClassCount);
  }
}

void TMatchAutomaton::FillRecords(const TTables& tables, const std::vector<TState>& nameOf) {
  for (auto index = static_cast<std::uint32_t>(tables.CompleteRows); index < nameOf.size();
       ++index) {
    std::uint32_t* record = Sparse.data() + (nameOf[index] - SparseBase);
    const std::uint32_t count = tables.EdgeCount(index);
    const bool endsHere = tables.EndsHere(index);
    record[FailField] = nameOf[tables.Fail[index]];
    const std::uint32_t depth = std::min(tables.OpenDepth[index], MaxRecordDepth);
    record[CountField] = count | (depth << DepthShift) | (endsHere ? EndsHereBit : 0);
    auto* classes = reinterpret_cast<std::uint8_t*>(record + ClassesField);
    std::uint32_t* targets = record + ClassesField + (count + 3) / 4;
    std::uint32_t edge = 0;
    tables.ForEachChild(index, [&](std::uint32_t child, std::uint8_t byteClass) {
      classes[edge] = byteClass;
      targets[edge++] = nameOf[child];
    });
    if (endsHere)
      WriteEnding(tables, index, nameOf, record + ClassesField + EdgesSize(count));
  }
}

void TMatchAutomaton::WriteEnding(const TTables& tables, std::uint32_t index,
                                  const std::vector<TState>& nameOf, std::uint32_t* ending) {
  const TTrieNode& node = tables.Node(index);
  const std::uint32_t suffix = tables.Suffix[index];
  ending[SuffixField] = suffix == None ? None : nameOf[suffix];
  if (node.Text == NoNode)
    return; // Length 0: only texts that end in the suffix do
  const std::vector<std::uint32_t>& items = tables.ItemsOfText[node.Text];
  ending[LengthField] = node.Depth;
  ending[ItemCountField] = static_cast<std::uint32_t>(items.size());
  ending[ItemField] = items.front();
  if (items.size() > 1) {
    ending[ItemField] = static_cast<std::uint32_t>(SharedItems.size());
    SharedItems.insert(SharedItems.end(), items.begin(), items.end());
  }
}

} // namespace Orx::Console::ColorParser
