/*
 * Climbs from a page through its ancestors and gathers the inheritable attributes that the page
 * lacks. The walk goes upwards and a key already collected is not taken again, so the nearest
 * ancestor's value wins.
 */
#include "pdf/page_inheritance.hpp"

#include <set>

#include "log/log.hpp"
#include "pdf/object_conversion.hpp"

namespace mervane::pdf {

std::vector<std::pair<std::string, QPDFObjectHandle>> inherited_attributes(QPDFObjectHandle page) {
  std::vector<std::pair<std::string, QPDFObjectHandle>> collected;
  if (!page.isDictionary()) return collected;
  auto wanted = [&](std::string_view key) {
    const std::string slashed = "/" + std::string(key);
    if (page.hasKey(slashed)) return false;
    for (const auto& [have, value] : collected) {
      if (have == key) return false;
    }
    return true;
  };

  std::set<QPDFObjGen> visited;
  QPDFObjectHandle current = page;
  for (;;) {
    const QPDFObjGen og = current.getObjGen();
    // The page itself is entered too, so a chain that leads back to it stops here. What was
    // collected so far is still returned.
    if (!visited.insert(og).second) {
      log::warn("app_lib::pdf",
                "PDFページツリーに循環参照を検出しました: " + to_string(source_id(og)));
      break;
    }
    if (!current.isDictionary() || !current.hasKey("/Parent")) break;
    QPDFObjectHandle parent = current.getKey("/Parent");
    // A direct parent has no object number by which a loop could be recognised, so the climb ends.
    if (!parent.isIndirect()) break;
    if (parent.isDictionary()) {
      for (std::string_view key : inheritable_page_keys) {
        const std::string slashed = "/" + std::string(key);
        if (wanted(key) && parent.hasKey(slashed)) {
          collected.emplace_back(std::string(key), parent.getKey(slashed));
        }
      }
    }
    current = parent;
  }
  return collected;
}

}  // namespace mervane::pdf
