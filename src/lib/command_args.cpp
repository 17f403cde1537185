/*
 * Turns the arguments of a command call into typed values, guided by a table of keys and kinds.
 * read_command_args walks the table, read_value picks a reader by kind, and the reader returns a
 * value or a reason that is prefixed with the key and the command. The first bad argument ends the
 * reading, so a command gets a complete set or an error. CommandArgs::get later finds a value by
 * key and must be asked for the type its kind produced.
 */
#include "lib/command_args.hpp"

#include <stdexcept>

#include "config/config_json.hpp"
#include "config/json_source.hpp"
#include "config/json_value_source.hpp"

namespace mervane::lib {

// A path or password is stored as std::string and an optional path as an optional string; asking
// for another type makes std::get throw std::bad_variant_access. The reference points into this
// object and must not outlive it.
template <class T>
const T& CommandArgs::get(std::string_view key) const {
  for (const auto& [k, value] : values_) {
    if (k == key) return std::get<T>(value);
  }
  // Only reachable through a body asking for a key its table row does not list.
  throw std::logic_error("command argument not read: " + std::string(key));
}

// The template's body is visible only in this file, so callers elsewhere can use just the types
// instantiated here. A kind with a new value type needs its own line.
template const std::string& CommandArgs::get<std::string>(std::string_view) const;
template const std::optional<std::string>& CommandArgs::get<std::optional<std::string>>(
    std::string_view) const;
template const config::AppConfig& CommandArgs::get<config::AppConfig>(std::string_view) const;
template const std::vector<config::PageSource>& CommandArgs::get<std::vector<config::PageSource>>(
    std::string_view) const;
template const std::vector<std::string>& CommandArgs::get<std::vector<std::string>>(
    std::string_view) const;
template const IndexTextPairs& CommandArgs::get<IndexTextPairs>(std::string_view) const;
template const TextTextPairs& CommandArgs::get<TextTextPairs>(std::string_view) const;

namespace {

using Read = std::expected<ArgValue, std::string>;

// The reasons are the record readers' own texts (config/json_source), so that a value is described
// alike whether it is a command's argument or a field of a record.
std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return config::invalid_type(config::token_of(value), expected);
}

std::expected<std::string, std::string> read_text(const nlohmann::json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

using ReadText = std::expected<std::string, std::string> (*)(const nlohmann::json&);

// Only null becomes an empty optional. A value of the wrong type, such as 5, is still an error and
// not treated as absent.
template <ReadText read>
std::expected<std::optional<std::string>, std::string> read_optional(const nlohmann::json& value) {
  if (value.is_null()) return std::optional<std::string>();
  auto text = read(value);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

constexpr auto read_optional_text = read_optional<read_text>;

// The system takes a path up to its first NUL: "three.pdf\0.evil" would name three.pdf. qpdf does
// the same with a password: "x\0y" would protect a file with "x".
std::expected<void, std::string> check_no_nul(const std::string& text, std::string_view what) {
  // std::string carries its own length, so the search also sees what follows a NUL that arrived as
  // an escape in the JSON.
  if (text.find('\0') == std::string::npos) return {};
  return std::unexpected(config::invalid_value(config::JsonToken::of_string(text),
                                               std::string(what) + " without NUL characters"));
}

std::expected<void, std::string> check_path(const std::string& path) {
  return check_no_nul(path, "a path");
}

template <const char* what>
std::expected<std::string, std::string> read_without_nul(const nlohmann::json& value) {
  auto text = read_text(value);
  if (!text) return text;
  if (auto checked = check_no_nul(*text, what); !checked) return std::unexpected(checked.error());
  return text;
}

// Named arrays because a string literal cannot be a template argument.
constexpr char kPath[] = "a path";
constexpr char kPassword[] = "a password";
constexpr auto read_path = read_without_nul<kPath>;

// The record reader checks the shape first; this adds the NUL check for the file path of each
// source, and one bad path rejects the whole list.
std::expected<std::vector<config::PageSource>, std::string> read_page_sources(
    const nlohmann::json& value) {
  auto sources = config::read_page_sources_value(value);
  if (!sources) return sources;
  for (const auto& source : *sources) {
    if (auto checked = check_path(source.file_path); !checked) {
      return std::unexpected(checked.error());
    }
  }
  return sources;
}

// Parsed non-negative integers are unsigned. A negative one has the right type but a wrong value,
// so -1 is reported as an invalid value, while 1.5 or "1" is an invalid type.
std::expected<std::uint64_t, std::string> read_index(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    return std::unexpected(config::invalid_value(config::token_of(value), "usize"));
  }
  return std::unexpected(invalid_type(value, "usize"));
}

// With read_index, [[0,"a"],[1,null]] becomes (0, "a") and (1, none). An element [0] fails with
// "invalid length 1, expected a tuple of size 2", and the first bad element rejects the whole
// list.
template <class First, class ReadFirst>
std::expected<std::vector<std::pair<First, std::optional<std::string>>>, std::string> read_pairs(
    const nlohmann::json& value, ReadFirst read_first) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<std::pair<First, std::optional<std::string>>> out;
  out.reserve(value.size());
  for (const auto& element : value) {
    if (!element.is_array()) {
      return std::unexpected(invalid_type(element, "a tuple of size 2"));
    }
    if (element.size() != 2) {
      return std::unexpected("invalid length " + std::to_string(element.size()) +
                             ", expected a tuple of size 2");
    }
    auto first = read_first(element[0]);
    if (!first) return std::unexpected(first.error());
    auto second = read_optional_text(element[1]);
    if (!second) return std::unexpected(second.error());
    out.emplace_back(std::move(*first), std::move(*second));
  }
  return out;
}

Read read_value(ArgKind kind, const nlohmann::json& value) {
  // The readers return different types; this brings each result into the common ArgValue and
  // passes a reason on unchanged.
  auto wrap = [](auto result) -> Read {
    if (!result) return std::unexpected(result.error());
    return ArgValue(std::move(*result));
  };
  switch (kind) {
    case ArgKind::text:
      return wrap(read_text(value));
    case ArgKind::optional_text:
      return wrap(read_optional_text(value));
    case ArgKind::path:
      return wrap(read_path(value));
    case ArgKind::optional_path:
      return wrap(read_optional<read_path>(value));
    case ArgKind::password:
      return wrap(read_without_nul<kPassword>(value));
    case ArgKind::config:
      return wrap(config::read_config_value(value));
    case ArgKind::page_sources:
      return wrap(read_page_sources(value));
    case ArgKind::text_list: {
      if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
      std::vector<std::string> out;
      for (const auto& element : value) {
        // Null is not accepted as an element, and one that is not a string rejects the list.
        auto text = read_text(element);
        if (!text) return std::unexpected(text.error());
        out.push_back(std::move(*text));
      }
      return ArgValue(std::move(out));
    }
    case ArgKind::index_text_pairs:
      return wrap(read_pairs<std::uint64_t>(value, read_index));
    case ArgKind::text_text_pairs:
      return wrap(read_pairs<std::string>(value, read_text));
  }
  return std::unexpected("unknown argument kind");
}

}  // namespace

// Rows are read in table order, which decides the error reported when several arguments are bad.
// Keys the table does not list are ignored.
std::expected<CommandArgs, std::string> read_command_args(std::string_view command,
                                                          const shell::CallArguments& arguments,
                                                          std::span<const ArgSpec> specs) {
  CommandArgs args;
  for (const auto& spec : specs) {
    const std::string head =
        "invalid args `" + std::string(spec.key) + "` for command `" + std::string(command) + "`: ";
    // Checked for each row, so a command without arguments accepts a raw body.
    if (std::holds_alternative<shell::RawBody>(arguments)) {
      return std::unexpected(head + "command " + std::string(command) +
                             " expected a value for key " + std::string(spec.key) +
                             " but the IPC call used a bytes payload");
    }
    const auto& json = std::get<nlohmann::json>(arguments);
    // JSON that is not an object counts as having no keys: optional arguments become empty and
    // required ones are reported missing.
    const bool present = json.is_object() && json.contains(spec.key);
    if (!present) {
      if (spec.kind == ArgKind::optional_text || spec.kind == ArgKind::optional_path) {
        // An absent key gives the same empty optional as an explicit null. It is still added,
        // because get throws for a key it cannot find.
        args.add(spec.key, std::optional<std::string>());
        continue;
      }
      return std::unexpected(head + "command " + std::string(command) + " missing required key " +
                             std::string(spec.key));
    }
    auto value = read_value(spec.kind, json.at(spec.key));
    if (!value) return std::unexpected(head + value.error());
    args.add(spec.key, std::move(*value));
  }
  return args;
}

}  // namespace mervane::lib
