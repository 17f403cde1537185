// Rewriting the references inside an object when objects move from their source document into a
// new one under new ids.
#pragma once

#include <map>

#include "pdf/pdf_object.hpp"

namespace mervane::pdf {

// Source object id to new object id, for one source document.
using IdMap = std::map<ObjectId, ObjectId>;

// Replaces, in place, every reference inside `object` (through arrays, dictionary values and
// stream dictionaries; stream bytes are not looked at) whose id is in `ids` by the mapped id.
// Other references keep their id.
void remap_references(Object& object, const IdMap& ids);

}  // namespace mervane::pdf
