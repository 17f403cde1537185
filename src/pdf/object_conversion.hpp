// Taking an object of a loaded source document into the assembly's own object model.
#pragma once

#include <functional>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/pdf_object.hpp"

namespace mervane::pdf {

inline ObjectId source_id(QPDFObjGen og) {
  return ObjectId{static_cast<std::uint32_t>(og.getObj()), static_cast<std::uint16_t>(og.getGen())};
}

// The value of `handle` (also when `handle` itself is indirect). References inside it keep their
// source ids when `keep` accepts the id and become null otherwise, so that nothing points at an
// object that will not be written. Stream bytes are not read here; the stream refers back to its
// source for them.
Object to_object(QPDFObjectHandle handle, const std::function<bool(QPDFObjGen)>& keep);

// The same for a value as a container holds it: an indirect `handle` becomes a reference.
Object to_value(QPDFObjectHandle handle, const std::function<bool(QPDFObjGen)>& keep);

}  // namespace mervane::pdf
