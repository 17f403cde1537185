// A strict reader of JSON text that hands out one value at a time. It keeps the position of the
// failure (line, column) so that every error of the text can say where reading stopped, limits
// nesting to 127 levels, and reports numbers beyond the 64-bit float range instead of rounding
// them to infinity.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "config/json_source.hpp"

namespace mervane::config {

// Opening a container at this depth is refused: the records nest three levels deep, and anything
// near this limit is hostile input whose recursive handling could exhaust the stack.
inline constexpr std::size_t kMaxJsonDepth = 128;

class JsonTextSource final : public JsonSource {
 public:
  explicit JsonTextSource(std::string_view text) : text_(text) {}

  Read<JsonToken> next_value() override;
  Read<std::optional<std::string>> next_key() override;
  Read<bool> next_element() override;
  Read<void> end_sequence() override;
  Read<void> skip_value() override;

  // After the top-level value: only white space may follow.
  Read<void> finish();

  // " at line L column C" for the place where reading stopped.
  std::string position_suffix() const;

 private:
  struct Container {
    bool empty_so_far = true;
  };

  void skip_white_space();
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  // An error about what has been consumed so far.
  std::string fail(std::string message);
  // An error about the character about to be read.
  std::string fail_at_next(std::string message);

  Read<JsonToken> open_container(JsonToken::Kind kind);
  void close_container();
  Read<JsonToken> read_literal(std::string_view word, JsonToken token);
  Read<JsonToken> read_number();
  Read<std::string> read_string();
  Read<unsigned> read_hex4();

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
  std::vector<Container> open_;
  // Set by syntax errors, which point at a character rather than after the consumed text.
  std::optional<std::size_t> error_column_;
};

}  // namespace mervane::config
