// Hands out an already parsed JSON value (a command's argument) one piece at a time, so that it
// is read by the same record rules as JSON text. A parsed value holds no positions and no
// repeated keys, so its errors are the record rules' alone.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <vector>

#include "config/json_source.hpp"

namespace mervane::config {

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
