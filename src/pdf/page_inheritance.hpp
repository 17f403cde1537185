// The page attributes that a page takes from the nodes above it in its page tree.
#pragma once

#include <array>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mervane::pdf {

inline constexpr std::array<std::string_view, 4> inheritable_page_keys = {"Resources", "MediaBox",
                                                                          "CropBox", "Rotate"};

// (key without slash, the ancestor's value) for every inheritable key the page lacks, taken from
// the nearest ancestor that has it, in the order of `inheritable_page_keys` per ancestor. A
// "Parent" chain that comes back to a node already seen is logged and ends the walk.
std::vector<std::pair<std::string, QPDFObjectHandle>> inherited_attributes(QPDFObjectHandle page);

}  // namespace mervane::pdf
