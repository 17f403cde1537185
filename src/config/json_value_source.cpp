/*
 * Serves an already parsed JSON tree through the same pull interface as the text reader. next_key
 * and next_element point pending_ at a child node, and next_value turns that node into a token,
 * pushing a cursor onto open_ if it is a container. The cursors hold pointers into the tree, so it
 * must outlive the source and stay unchanged during the read.
 */
#include "config/json_value_source.hpp"

namespace mervane::config {

JsonToken token_of(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  using Kind = JsonToken::Kind;
  switch (value.type()) {
    case Type::boolean:
      return JsonToken::of_bool(value.get<bool>());
    case Type::number_unsigned:
      return JsonToken::of_unsigned(value.get<std::uint64_t>());
    case Type::number_integer: {
      const auto number = value.get<std::int64_t>();
      // The parser marks only negative integers as signed; keep that distinction either way.
      if (number >= 0) {
        return JsonToken::of_unsigned(static_cast<std::uint64_t>(number));
      }
      return JsonToken::of_signed(number);
    }
    case Type::number_float:
      return JsonToken::of_float(value.get<double>());
    case Type::string:
      return JsonToken::of_string(value.get<std::string>());
    case Type::array:
      return JsonToken::of(Kind::sequence);
    case Type::object:
      return JsonToken::of(Kind::map);
    case Type::binary:  // never produced by parsing text
    case Type::null:
    case Type::discarded:
      // These kinds leave the switch and read as null.
      break;
  }
  return JsonToken{};
}

Read<JsonToken> JsonValueSource::next_value() {
  const nlohmann::json& value = *pending_;
  JsonToken token = token_of(value);
  if (token.kind == JsonToken::Kind::sequence) {
    // Sequences advance by index and maps by iterator, so the iterator given here is only a
    // filler.
    open_.push_back(Container{&value, 0, value.cend()});
  } else if (token.kind == JsonToken::Kind::map) {
    open_.push_back(Container{&value, 0, value.cbegin()});
  }
  return token;
}

Read<std::optional<std::string>> JsonValueSource::next_key() {
  Container& map = open_.back();
  if (map.key == map.node->cend()) {
    open_.pop_back();
    return std::nullopt;
  }
  // Key and value are both taken before the iterator moves on to the next entry.
  std::string key = map.key.key();
  pending_ = &map.key.value();
  ++map.key;
  return std::optional<std::string>(std::move(key));
}

Read<bool> JsonValueSource::next_element() {
  Container& sequence = open_.back();
  if (sequence.index >= sequence.node->size()) {
    open_.pop_back();
    return false;
  }
  pending_ = &(*sequence.node)[sequence.index++];
  return true;
}

Read<void> JsonValueSource::end_sequence() {
  const Container& sequence = open_.back();
  if (sequence.index < sequence.node->size()) {
    // A three-element array whose reader stops after two fails with length 3, the full size rather
    // than the number left over.
    return std::unexpected(invalid_length(sequence.node->size(), "fewer elements in array"));
  }
  open_.pop_back();
  return {};
}

Read<void> JsonValueSource::skip_value() {
  // Nothing to do: the node was never entered, so open_ is unchanged, and the next key or element
  // replaces pending_.
  return {};
}

}  // namespace mervane::config
