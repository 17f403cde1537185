// Whether a loaded document's page tree can be walked safely. The reader walks the tree by
// recursion, one call per level, and the assembly follows every page's /Parent chain: a tree
// nested a hundred thousand levels deep would end the process on the stack, and long or looping
// chains cost time and memory without limit. The tree is measured here, without recursion, before
// anyone else walks it.
#pragma once

#include <cstddef>
#include <expected>
#include <qpdf/QPDF.hh>
#include <string>

namespace mervane::pdf {

// Real page trees are balanced, a few levels deep even for thousands of pages; other PDF readers
// stop at this depth too.
inline constexpr std::size_t kMaxPageTreeDepth = 1024;

// Refuses a page tree (from the catalog's /Pages, through /Kids) that nests deeper than
// kMaxPageTreeDepth or reaches one of its nodes twice, and a /Parent chain (from the root or from
// a page) longer than that. The error says what was found; callers put their loading error in
// front of it. Each node is visited once, so even a refused file costs no more than reading it.
std::expected<void, std::string> check_page_tree(QPDF& pdf);

}  // namespace mervane::pdf
