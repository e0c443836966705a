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

  std::vector<TTrieNode> trie(1);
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
  if (trie.size() >= ReportBit)
    throw std::length_error("too many bytes in the search texts");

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

  // Breadth first: a state's failure state, shorter, comes before it.
  std::vector<std::uint32_t> nodeOf{0};
  nodeOf.reserve(trie.size());
  std::vector<TState> stateOf(trie.size());
  for (std::size_t state = 0; state < nodeOf.size(); ++state) {
    stateOf[nodeOf[state]] = static_cast<TState>(state);
    for (std::uint32_t child = trie[nodeOf[state]].FirstChild; child != NoNode;
         child = trie[child].NextSibling)
      nodeOf.push_back(child);
  }

  const std::size_t stateCount = trie.size();
  CompleteRows = static_cast<TState>(
      std::min(stateCount, std::max<std::size_t>(1, CompleteRowBudget / ClassCount)));
  Rows.assign(CompleteRows * ClassCount, StartState);
  States.assign(stateCount, {});
  for (TState state = 0; state < stateCount; ++state) {
    const TTrieNode& node = trie[nodeOf[state]];
    States[state].Pattern = node.Pattern;
    if (state < CompleteRows)
      continue;
    States[state].FirstEdge = static_cast<std::uint32_t>(Edges.size());
    for (std::uint32_t child = node.FirstChild; child != NoNode; child = trie[child].NextSibling)
      Edges.push_back({stateOf[child], trie[child].Class});
    States[state].EdgeCount = static_cast<std::uint32_t>(Edges.size()) - States[state].FirstEdge;
  }

  for (TState state = 0; state < stateCount; ++state) {
    const TTrieNode& node = trie[nodeOf[state]];
    if (state < CompleteRows) {
      // A byte without an edge of its own leads where it leads from the failure state.
      TState* row = Rows.data() + state * ClassCount;
      if (state != StartState)
        std::copy_n(Rows.data() + States[state].Fail * ClassCount, ClassCount, row);
      for (std::uint32_t child = node.FirstChild; child != NoNode;
           child = trie[child].NextSibling)
        row[trie[child].Class] = stateOf[child];
    }
    for (std::uint32_t child = node.FirstChild; child != NoNode; child = trie[child].NextSibling) {
      TStateInfo& info = States[stateOf[child]];
      info.Fail = state == StartState ? StartState : Next(States[state].Fail, trie[child].Class);
      const TStateInfo& fail = States[info.Fail];
      info.Suffix = fail.Pattern != None ? info.Fail : fail.Suffix;
    }
  }
  MarkReportingTargets();
}

void TMatchAutomaton::MarkReportingTargets() {
  const auto mark = [this](TState& target) {
    const TStateInfo& info = States[target];
    if (info.Pattern != None || info.Suffix != None)
      target |= ReportBit;
  };
  for (TState& target : Rows)
    mark(target);
  for (TEdge& edge : Edges)
    mark(edge.Target);
}

} // namespace Orx::Console::ColorParser
