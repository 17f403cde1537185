/*
 * Builds the wording of read errors: describe turns the found token into a phrase, and the other
 * functions put that phrase, or a length, before what was expected, as in "invalid type: integer
 * `5`, expected a string". No position is added here.
 */
#include "config/json_source.hpp"

#include <string>

#include "config/config_json.hpp"

namespace mervane::config {

std::string describe(const JsonToken& token) {
  using Kind = JsonToken::Kind;
  switch (token.kind) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return token.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::unsigned_integer:
      return "integer `" + std::to_string(token.unsigned_integer) + "`";
    case Kind::signed_integer:
      return "integer `" + std::to_string(token.signed_integer) + "`";
    case Kind::floating:
      return "floating point `" + json_f64(token.floating) + "`";
    case Kind::string:
      return "string " + json_string(token.string);
    case Kind::sequence:
      return "sequence";
    case Kind::map:
      return "map";
  }
  // Reached only if kind holds none of the enumerators; the switch has no default, so a compiler
  // can warn when a new kind is left out.
  return "value";
}

std::string invalid_type(const JsonToken& found, std::string_view expected) {
  return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const JsonToken& found, std::string_view expected) {
  return "invalid value: " + describe(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

}  // namespace mervane::config
