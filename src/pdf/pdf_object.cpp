/*
 * Looks up and changes dictionary entries by a linear search over a vector, which is what keeps
 * insertion order. The rest builds on `find`, whose null result means that the key is absent.
 */
#include "pdf/pdf_object.hpp"

#include <algorithm>

namespace mervane::pdf {

std::string to_string(ObjectId id) {
  return "(" + std::to_string(id.number) + ", " + std::to_string(id.generation) + ")";
}

const Object* Dictionary::find(std::string_view key) const {
  auto it = std::ranges::find(entries_, key, &Entry::first);
  return it == entries_.end() ? nullptr : &it->second;
}

Object* Dictionary::find(std::string_view key) {
  auto it = std::ranges::find(entries_, key, &Entry::first);
  return it == entries_.end() ? nullptr : &it->second;
}

void Dictionary::set(std::string key, Object value) {
  // Appending may move the entries, so pointers obtained from `find` must not be kept across a
  // call that adds a key.
  if (Object* present = find(key)) {
    *present = std::move(value);
    return;
  }
  entries_.emplace_back(std::move(key), std::move(value));
}

bool Dictionary::has_name(std::string_view key, std::string_view name) const {
  const Object* value = find(key);
  const Name* as_name = value ? value->get<Name>() : nullptr;
  return as_name != nullptr && as_name->bytes == name;
}

}  // namespace mervane::pdf
