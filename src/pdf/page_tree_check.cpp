#include "pdf/page_tree_check.hpp"

#include <map>
#include <set>
#include <vector>

#include "pdf/object_conversion.hpp"

namespace mervane::pdf {
namespace {

// A page and its ancestors, or the root and the nodes above it.
constexpr std::size_t kMaxChainNodes = kMaxPageTreeDepth + 1;

std::string too_deep() {
  return "the page tree is nested deeper than " + std::to_string(kMaxPageTreeDepth) + " levels";
}

// The reader's test of a node (pages have no /Kids).
bool is_tree_node(QPDFObjectHandle object) {
  return object.isDictionary() && object.hasKey("/Kids");
}

// Lengths of /Parent chains, remembered per node so that pages sharing ancestors (every page of
// a sound file) climb each chain once.
class ParentChains {
 public:
  // Whether the chain above `start` ends, or comes back to a node of its own, within
  // kMaxChainNodes nodes. A loop is not refused: the assembly reports it when it meets it.
  bool bounded(QPDFObjectHandle start) {
    std::vector<QPDFObjGen> climbed;
    std::set<QPDFObjGen> on_chain;
    std::size_t above = 0;  // the known length above the last node climbed
    QPDFObjectHandle node = start;
    while (node.isDictionary() && node.isIndirect()) {
      const QPDFObjGen og = node.getObjGen();
      if (auto known = length_.find(og); known != length_.end()) {
        above = known->second;
        break;
      }
      if (!on_chain.insert(og).second) break;
      climbed.push_back(og);
      if (climbed.size() > kMaxChainNodes) return false;
      if (!node.hasKey("/Parent")) break;
      node = node.getKey("/Parent");
    }
    for (auto og = climbed.rbegin(); og != climbed.rend(); ++og) {
      length_[*og] = ++above;
      if (above > kMaxChainNodes) return false;
    }
    return true;
  }

 private:
  std::map<QPDFObjGen, std::size_t> length_;
};

}  // namespace

std::expected<void, std::string> check_page_tree(QPDF& pdf) {
  ParentChains chains;
  QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
  // The reader climbs /Parent from the root first (some files name their first page as the root).
  if (!chains.bounded(root)) return std::unexpected(too_deep());

  struct Level {
    QPDFObjectHandle kids;
    int next = 0;
  };
  std::vector<Level> path;
  std::set<QPDFObjGen> nodes;
  auto enter = [&](QPDFObjectHandle node) -> std::expected<void, std::string> {
    if (!is_tree_node(node)) {
      if (!chains.bounded(node)) return std::unexpected(too_deep());
      return {};
    }
    if (node.isIndirect() && !nodes.insert(node.getObjGen()).second) {
      return std::unexpected("the page tree reaches its node " +
                             to_string(source_id(node.getObjGen())) + " twice");
    }
    if (path.size() >= kMaxPageTreeDepth) return std::unexpected(too_deep());
    path.push_back(Level{node.getKey("/Kids")});
    return {};
  };

  // The reader starts where its climb ended.
  QPDFObjectHandle start = root;
  for (std::set<QPDFObjGen> seen; start.isDictionary() && start.hasKey("/Parent");) {
    if (!seen.insert(start.getObjGen()).second) break;
    start = start.getKey("/Parent");
  }
  if (auto entered = enter(start); !entered) return entered;
  while (!path.empty()) {
    Level& level = path.back();
    if (!level.kids.isArray() || level.next >= level.kids.getArrayNItems()) {
      path.pop_back();
      continue;
    }
    QPDFObjectHandle kid = level.kids.getArrayItem(level.next++);
    if (auto entered = enter(kid); !entered) return entered;
  }
  return {};
}

}  // namespace mervane::pdf
