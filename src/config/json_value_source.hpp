// Hands out an already parsed JSON value (a command's argument) one piece at a time, so that it
// is read by the same record rules as JSON text. A parsed value holds no positions and no
// repeated keys, so its errors are the record rules' alone.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <vector>

#include "config/json_source.hpp"

namespace mervane::config {

// The start of `value` as a reader meets it: a scalar whole, the mere opening of an array or an
// object. Errors about a parsed value name it through describe() of this token, so that every
// reader of parsed values words it the same way.
JsonToken token_of(const nlohmann::json& value);

class JsonValueSource final : public JsonSource {
 public:
  explicit JsonValueSource(const nlohmann::json& value) : pending_(&value) {}

  Read<JsonToken> next_value() override;
  Read<std::optional<std::string>> next_key() override;
  Read<bool> next_element() override;
  Read<void> end_sequence() override;
  Read<void> skip_value() override;

 private:
  struct Container {
    const nlohmann::json* node;
    std::size_t index = 0;
    nlohmann::json::const_iterator key;
  };

  const nlohmann::json* pending_;
  std::vector<Container> open_;
};

}  // namespace mervane::config
