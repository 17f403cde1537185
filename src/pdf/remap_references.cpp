/*
 * Walks one object's nested values and swaps mapped ids, without following a reference to the
 * object it names.
 */
#include "pdf/remap_references.hpp"

namespace mervane::pdf {
namespace {

void remap_dictionary(Dictionary& dict, const IdMap& ids) {
  for (auto& [key, value] : dict.entries()) remap_references(value, ids);
}

}  // namespace

void remap_references(Object& object, const IdMap& ids) {
  if (auto* id = object.get<ObjectId>()) {
    // Looked up once, not chained: with 3 to 5 and 5 to 7, a 3 becomes 5. A second pass would make
    // it 7.
    if (auto it = ids.find(*id); it != ids.end()) *id = it->second;
  } else if (auto* array = object.get<Array>()) {
    for (auto& element : *array) remap_references(element, ids);
  } else if (auto* dict = object.get<Dictionary>()) {
    remap_dictionary(*dict, ids);
  } else if (auto* stream = object.get<Stream>()) {
    remap_dictionary(stream->dict, ids);
  }
}

}  // namespace mervane::pdf
