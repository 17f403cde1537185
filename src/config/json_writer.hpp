// Lays out JSON text in the two forms the system writes: pretty (two-space indentation, LF, no
// final line break) for files, compact (no white space) for command replies. Values are passed
// as finished JSON text, e.g. from json_string or json_f64.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mervane::config {

class JsonWriter {
 public:
  enum class Layout { pretty, compact };

  explicit JsonWriter(Layout layout) : layout_(layout) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  // The key of the next member of the open object.
  void key(std::string_view name);
  // A finished scalar: a member's value after key(), or an element of the open array.
  void value(std::string_view json);
  // A member with a finished scalar value.
  void member(std::string_view name, std::string_view json) {
    key(name);
    value(json);
  }

  std::string take() { return std::move(out_); }

 private:
  void before_item();
  void open(char bracket);
  void close(char bracket);
  void new_line();

  Layout layout_;
  std::string out_;
  // For each open container: whether it has an item yet.
  std::vector<bool> has_items_;
  bool after_key_ = false;
};

}  // namespace mervane::config
