// A JSON value read piece by piece, whether it comes from text or from an already parsed value.
// The record readers pull from this one interface so that both inputs follow the same field
// rules; the text form adds positions, duplicate keys and syntax errors on its own side.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace mervane::config {

template <typename T>
using Read = std::expected<T, std::string>;

// The start of the next value: a whole scalar, or the opening of a sequence or a map.
struct JsonToken {
  enum class Kind {
    null,
    boolean,
    unsigned_integer,
    signed_integer,
    floating,
    string,
    sequence,
    map
  };
  Kind kind = Kind::null;
  bool boolean = false;
  std::uint64_t unsigned_integer = 0;
  std::int64_t signed_integer = 0;
  double floating = 0.0;
  std::string string;

  static JsonToken of(Kind kind) {
    JsonToken token;
    token.kind = kind;
    return token;
  }
  static JsonToken of_bool(bool value) {
    JsonToken token = of(Kind::boolean);
    token.boolean = value;
    return token;
  }
  static JsonToken of_unsigned(std::uint64_t value) {
    JsonToken token = of(Kind::unsigned_integer);
    token.unsigned_integer = value;
    return token;
  }
  static JsonToken of_signed(std::int64_t value) {
    JsonToken token = of(Kind::signed_integer);
    token.signed_integer = value;
    return token;
  }
  static JsonToken of_float(double value) {
    JsonToken token = of(Kind::floating);
    token.floating = value;
    return token;
  }
  static JsonToken of_string(std::string value) {
    JsonToken token = of(Kind::string);
    token.string = std::move(value);
    return token;
  }
};

class JsonSource {
 public:
  virtual ~JsonSource() = default;

  // Takes the next value. A sequence or a map is entered: its content follows through
  // next_element or next_key.
  virtual Read<JsonToken> next_value() = 0;
  // In a map: the next key (its value comes next), or none once the map is closed.
  virtual Read<std::optional<std::string>> next_key() = 0;
  // In a sequence: whether an element follows; false once the sequence is closed.
  virtual Read<bool> next_element() = 0;
  // In a sequence whose reader takes no more elements: closes it, failing if any are left.
  virtual Read<void> end_sequence() = 0;
  // Passes over the next value, which must still be well-formed.
  virtual Read<void> skip_value() = 0;
};

// How a found value is named in errors: "null", "integer `5`", "string \"abc\"", "map", ...
std::string describe(const JsonToken& token);

std::string invalid_type(const JsonToken& found, std::string_view expected);
std::string invalid_value(const JsonToken& found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);

}  // namespace mervane::config
