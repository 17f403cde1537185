// Reading a command's arguments from a page call, with the shell's exact error texts:
//   invalid args `<key>` for command `<name>`: <reason>
// Each argument has a kind; reading converts the JSON value to that kind's C++ type.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "config/records.hpp"
#include "shell/ui_call.hpp"

namespace mervane::lib {

enum class ArgKind {
  text,              // std::string
  optional_text,     // std::optional<std::string>: absent or null reads as none
  path,              // std::string without NUL, which would cut the path short in every system call
  optional_path,     // std::optional<std::string>, the same as a path when given
  password,          // std::string without NUL, which qpdf would take as the password's end
  config,            // config::AppConfig, object or array form
  page_sources,      // std::vector<config::PageSource>, each file_path read as a path
  text_list,         // std::vector<std::string>
  index_text_pairs,  // std::vector<std::pair<std::uint64_t, std::optional<std::string>>>
  text_text_pairs,   // std::vector<std::pair<std::string, std::optional<std::string>>>
};

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
};

using IndexTextPairs = std::vector<std::pair<std::uint64_t, std::optional<std::string>>>;
using TextTextPairs = std::vector<std::pair<std::string, std::optional<std::string>>>;

using ArgValue = std::variant<std::string, std::optional<std::string>, config::AppConfig,
                              std::vector<config::PageSource>, std::vector<std::string>,
                              IndexTextPairs, TextTextPairs>;

// The arguments of one call, read and converted; a body takes them by key.
class CommandArgs {
 public:
  void add(std::string_view key, ArgValue value) { values_.emplace_back(key, std::move(value)); }

  const std::string& text(std::string_view key) const { return get<std::string>(key); }
  const std::optional<std::string>& optional_text(std::string_view key) const {
    return get<std::optional<std::string>>(key);
  }
  const config::AppConfig& config(std::string_view key) const {
    return get<config::AppConfig>(key);
  }
  const std::vector<config::PageSource>& page_sources(std::string_view key) const {
    return get<std::vector<config::PageSource>>(key);
  }
  const std::vector<std::string>& text_list(std::string_view key) const {
    return get<std::vector<std::string>>(key);
  }
  const IndexTextPairs& index_text_pairs(std::string_view key) const {
    return get<IndexTextPairs>(key);
  }
  const TextTextPairs& text_text_pairs(std::string_view key) const {
    return get<TextTextPairs>(key);
  }

 private:
  template <class T>
  const T& get(std::string_view key) const;

  std::vector<std::pair<std::string_view, ArgValue>> values_;
};

// Reads `specs` in order from the call; the first argument that fails ends the reading with its
// error text.
std::expected<CommandArgs, std::string> read_command_args(std::string_view command,
                                                          const shell::CallArguments& arguments,
                                                          std::span<const ArgSpec> specs);

}  // namespace mervane::lib
