/*
 * Copies a qpdf object into the assembly's model, recursing through direct values. The two entry
 * points differ only in `nested`: to_object opens even an indirect handle, to_value turns it into
 * a reference. References are not followed, so cycles between objects cannot loop here.
 */
#include "pdf/object_conversion.hpp"

#include <qpdf/Constants.h>

namespace mervane::pdf {
namespace {

// Names come from the reader with their leading slash.
std::string name_bytes(std::string name) {
  if (!name.empty() && name.front() == '/') name.erase(0, 1);
  return name;
}

Object convert(QPDFObjectHandle& handle, const std::function<bool(QPDFObjGen)>& keep, bool nested);

Dictionary convert_dictionary(QPDFObjectHandle dict, const std::function<bool(QPDFObjGen)>& keep) {
  Dictionary out;
  for (auto [key, value] : dict.ditems()) {
    out.entries().emplace_back(name_bytes(key), convert(value, keep, true));
  }
  return out;
}

Object convert(QPDFObjectHandle& handle, const std::function<bool(QPDFObjGen)>& keep, bool nested) {
  if (nested && handle.isIndirect()) {
    const QPDFObjGen og = handle.getObjGen();
    if (!keep(og)) return Null{};
    return source_id(og);
  }
  switch (handle.getTypeCode()) {
    case ::ot_boolean:
      return handle.getBoolValue();
    case ::ot_integer:
      return static_cast<std::int64_t>(handle.getIntValue());
    case ::ot_real:
      // Kept as the source's text, so the number is not rounded through a double.
      return Real{handle.getRealValue()};
    case ::ot_string:
      return String{handle.getStringValue()};
    case ::ot_name:
      return Name{name_bytes(handle.getName())};
    case ::ot_array: {
      Array out;
      for (auto element : handle.getArrayAsVector()) out.push_back(convert(element, keep, true));
      return out;
    }
    case ::ot_dictionary:
      return convert_dictionary(handle, keep);
    case ::ot_stream:
      // An indirect /Length becomes null here unless its object is written for another reason.
      return Stream{convert_dictionary(handle.getDict(), keep), handle};
    // Null itself and kinds without a counterpart in the model end here.
    default:
      return Null{};
  }
}

}  // namespace

Object to_object(QPDFObjectHandle handle, const std::function<bool(QPDFObjGen)>& keep) {
  return convert(handle, keep, false);
}

Object to_value(QPDFObjectHandle handle, const std::function<bool(QPDFObjGen)>& keep) {
  return convert(handle, keep, true);
}

}  // namespace mervane::pdf
