/*
 * Reads the configuration and page sources from JSON and writes the configuration and OCR results
 * as JSON. Reading works on a JsonSource, so text and an already parsed value go through the same
 * functions. Each record has a form table of its fields; read_record takes the opening token and
 * hands over to the object or array reader, which calls read_into for each member. The first error
 * ends the read and travels up as text. Writing names its keys by hand, so a new configuration
 * field needs an entry in both kAppConfigForm and write_config.
 */
#include "config/config_json.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "config/json_source.hpp"
#include "config/json_text_source.hpp"
#include "config/json_value_source.hpp"
#include "config/json_writer.hpp"

namespace mervane::config {
namespace {

using Kind = JsonToken::Kind;

// ---- Values by type. Each reads the next value of the source into `out`.

Read<JsonToken> take(JsonSource& source) {
  return source.next_value();
}

Read<void> read_into(JsonSource& source, std::string& out) {
  auto token = take(source);
  if (!token) return std::unexpected(token.error());
  if (token->kind != Kind::string) return std::unexpected(invalid_type(*token, "a string"));
  out = std::move(token->string);
  return {};
}

Read<void> read_into(JsonSource& source, std::optional<std::string>& out) {
  auto token = take(source);
  if (!token) return std::unexpected(token.error());
  // Null clears the value, while an absent field never gets here and keeps its default.
  // json_optional writes an empty value as null, so it reads back as empty.
  if (token->kind == Kind::null) {
    out.reset();
  } else if (token->kind == Kind::string) {
    out = std::move(token->string);
  } else {
    return std::unexpected(invalid_type(*token, "a string"));
  }
  return {};
}

Read<void> read_into(JsonSource& source, bool& out) {
  auto token = take(source);
  if (!token) return std::unexpected(token.error());
  if (token->kind != Kind::boolean) return std::unexpected(invalid_type(*token, "a boolean"));
  out = token->boolean;
  return {};
}

// The range is checked before the cast, for both kinds of integer token: -1 or 4294967296 for a
// u32 is an invalid value. A floating token is an invalid type, even if its value is whole.
template <typename Int>
Read<void> read_integer(JsonSource& source, Int& out, std::string_view type_name) {
  auto token = take(source);
  if (!token) return std::unexpected(token.error());
  if (token->kind == Kind::unsigned_integer) {
    if (!std::in_range<Int>(token->unsigned_integer)) {
      return std::unexpected(invalid_value(*token, type_name));
    }
    out = static_cast<Int>(token->unsigned_integer);
    return {};
  }
  if (token->kind == Kind::signed_integer) {
    if (!std::in_range<Int>(token->signed_integer)) {
      return std::unexpected(invalid_value(*token, type_name));
    }
    out = static_cast<Int>(token->signed_integer);
    return {};
  }
  return std::unexpected(invalid_type(*token, type_name));
}

Read<void> read_into(JsonSource& source, std::uint32_t& out) {
  return read_integer(source, out, "u32");
}
Read<void> read_into(JsonSource& source, std::uint64_t& out) {
  return read_integer(source, out, "u64");
}
Read<void> read_into(JsonSource& source, std::int32_t& out) {
  return read_integer(source, out, "i32");
}

Read<void> read_into(JsonSource& source, double& out) {
  auto token = take(source);
  if (!token) return std::unexpected(token.error());
  switch (token->kind) {
    // Integer tokens are accepted too, so 2 serves as well as 2.0. Beyond 2^53 the cast may round.
    case Kind::unsigned_integer:
      out = static_cast<double>(token->unsigned_integer);
      return {};
    case Kind::signed_integer:
      out = static_cast<double>(token->signed_integer);
      return {};
    case Kind::floating:
      out = token->floating;
      return {};
    default:
      return std::unexpected(invalid_type(*token, "f64"));
  }
}

// ---- Records: the object form keyed by field names, or the array form in declared order.

template <typename Record>
struct Field {
  std::string_view key;
  // Looked at only by the object form; the array form goes by fewest_elements.
  bool required;
  // Takes the next value from the source and stores it in the one member this entry stands for.
  Read<void> (*read)(JsonSource&, Record&);
};

template <typename Record, std::size_t N>
struct RecordForm {
  std::string_view name;        // expectation for a value of the wrong kind
  std::string_view full_array;  // expectation for an array form that is too short
  std::size_t fewest_elements;  // array elements that may not be left off
  // This is also the order of the array form, so moving an entry changes which member an array
  // element fills. N must equal the number of entries listed: with fewer, the remaining ones would
  // hold a null reader.
  std::array<Field<Record>, N> fields;
};

// Matches keys to fields in whatever order they come. A member whose key is absent is left as the
// caller set it.
template <typename Record, std::size_t N>
Read<void> read_object_form(JsonSource& source, const RecordForm<Record, N>& form, Record& out) {
  std::array<bool, N> seen{};
  while (true) {
    auto key = source.next_key();
    if (!key) return std::unexpected(key.error());
    if (!*key) break;
    const auto field = std::find_if(form.fields.begin(), form.fields.end(),
                                    [&](const Field<Record>& f) { return f.key == **key; });
    if (field == form.fields.end()) {
      // An unknown key is accepted, but its value must be consumed, since the loop goes on to ask
      // for the next key.
      if (auto skipped = source.skip_value(); !skipped) return skipped;
      continue;
    }
    const auto index = static_cast<std::size_t>(field - form.fields.begin());
    // Checked before the read, so a second value never overwrites the first. Repeated unknown keys
    // are not tracked and pass.
    if (seen[index]) return std::unexpected("duplicate field `" + **key + "`");
    seen[index] = true;
    if (auto read = field->read(source, out); !read) return read;
  }
  // Has to wait for the end of the object, as keys may come in any order. When several are
  // missing, the first in form order is named.
  for (std::size_t i = 0; i < N; ++i) {
    if (form.fields[i].required && !seen[i]) {
      return std::unexpected("missing field `" + std::string(form.fields[i].key) + "`");
    }
  }
  return {};
}

template <typename Record, std::size_t N>
Read<void> read_array_form(JsonSource& source, const RecordForm<Record, N>& form, Record& out) {
  for (std::size_t i = 0; i < N; ++i) {
    auto more = source.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) {
      // With fewest_elements at 2, a one-element array fails here with i = 1, while a two-element
      // array returns with the later members at their defaults.
      if (i < form.fewest_elements) return std::unexpected(invalid_length(i, form.full_array));
      return {};
    }
    if (auto read = form.fields[i].read(source, out); !read) return read;
  }
  // Reached only when all N members are filled. The early return above does without it, because
  // next_element has already reported the end there.
  return source.end_sequence();
}

// Reads one record into `out`, which holds the defaults of the fields that may be absent.
template <typename Record, std::size_t N>
Read<void> read_record(JsonSource& source, const RecordForm<Record, N>& form, Record& out) {
  // For an object or array this token only opens the value; the contents are still in the source
  // for the reader chosen here.
  auto token = take(source);
  if (!token) return std::unexpected(token.error());
  if (token->kind == Kind::map) return read_object_form(source, form, out);
  if (token->kind == Kind::sequence) return read_array_form(source, form, out);
  return std::unexpected(invalid_type(*token, form.name));
}

// Captureless lambdas, so that each field's reader is a plain function pointer.
#define MERVANE_FIELD(Record, member, required)                                          \
  Field<Record> {                                                                        \
#member, required, [](JsonSource & s, Record & r) { return read_into(s, r.member); } \
  }

// The macro turns the member's name into the JSON key, so renaming a member changes the key that
// is read. An object may leave out `sub`, `suffix_filter` and `pattern`, yet the array form needs
// all five elements, with null for an empty one.
const RecordForm<SortRule, 5> kSortRuleForm{
    "struct SortRule",
    "struct SortRule with 5 elements",
    5,
    {MERVANE_FIELD(SortRule, prefix, true), MERVANE_FIELD(SortRule, sub, false),
     MERVANE_FIELD(SortRule, suffix_filter, false), MERVANE_FIELD(SortRule, label, true),
     MERVANE_FIELD(SortRule, pattern, false)}};

const RecordForm<OcrRegion, 4> kOcrRegionForm{
    "struct OcrRegion",
    "struct OcrRegion with 4 elements",
    4,
    {MERVANE_FIELD(OcrRegion, x, true), MERVANE_FIELD(OcrRegion, y, true),
     MERVANE_FIELD(OcrRegion, w, true), MERVANE_FIELD(OcrRegion, h, true)}};

// In the array form a path and an index are enough, as in ["a.pdf", 0]; rotation then keeps its
// default.
const RecordForm<PageSource, 3> kPageSourceForm{
    "struct PageSource",
    "struct PageSource with 3 elements",
    2,
    {MERVANE_FIELD(PageSource, file_path, true), MERVANE_FIELD(PageSource, page_index, true),
     MERVANE_FIELD(PageSource, rotation, false)}};

// This overload and the next must stand above kAppConfigForm: its lambdas are not templates, so
// they see only the overloads declared before them.
Read<void> read_into(JsonSource& source, OcrRegion& out) {
  return read_record(source, kOcrRegionForm, out);
}

Read<void> read_into(JsonSource& source, std::vector<SortRule>& out) {
  auto token = take(source);
  if (!token) return std::unexpected(token.error());
  if (token->kind != Kind::sequence) return std::unexpected(invalid_type(*token, "a sequence"));
  while (true) {
    auto more = source.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) return {};
    // Fresh for each element, so a field left out of one rule cannot take its value from the rule
    // before.
    SortRule rule;
    if (auto read = read_record(source, kSortRuleForm, rule); !read) return read;
    out.push_back(std::move(rule));
  }
}

// Only the first two fields are needed in either form, so a configuration that lacks the later
// ones still loads with AppConfig's own defaults. A new field belongs at the end and not required;
// otherwise existing arrays would fill the wrong members and existing objects would be refused.
const RecordForm<AppConfig, 10> kAppConfigForm{
    "struct AppConfig",
    "struct AppConfig with 10 elements",
    2,
    {MERVANE_FIELD(AppConfig, sort_rules, true), MERVANE_FIELD(AppConfig, ocr_region, true),
     MERVANE_FIELD(AppConfig, export_template, false),
     MERVANE_FIELD(AppConfig, backup_on_overwrite, false),
     MERVANE_FIELD(AppConfig, side_panel_width, false),
     MERVANE_FIELD(AppConfig, auto_sort_after_ocr, false),
     MERVANE_FIELD(AppConfig, default_view_mode, false),
     MERVANE_FIELD(AppConfig, default_zoom_level, false),
     MERVANE_FIELD(AppConfig, check_updates, false),
     MERVANE_FIELD(AppConfig, password_on_save, false)}};

#undef MERVANE_FIELD

// ---- Writing.

std::string json_optional(const std::optional<std::string>& text) {
  return text ? json_string(*text) : "null";
}

std::string json_bool(bool flag) {
  return flag ? "true" : "false";
}

// The values handed to member are finished JSON text, which is why strings go through json_string
// first. Every key is written, even for an empty optional, in the order of the form tables, and
// must be spelled like the member the macro names there.
void write_config(JsonWriter& out, const AppConfig& config) {
  out.begin_object();
  out.key("sort_rules");
  out.begin_array();
  for (const SortRule& rule : config.sort_rules) {
    out.begin_object();
    out.member("prefix", json_string(rule.prefix));
    out.member("sub", json_optional(rule.sub));
    out.member("suffix_filter", json_optional(rule.suffix_filter));
    out.member("label", json_string(rule.label));
    out.member("pattern", json_optional(rule.pattern));
    out.end_object();
  }
  out.end_array();
  out.key("ocr_region");
  out.begin_object();
  out.member("x", json_f64(config.ocr_region.x));
  out.member("y", json_f64(config.ocr_region.y));
  out.member("w", json_f64(config.ocr_region.w));
  out.member("h", json_f64(config.ocr_region.h));
  out.end_object();
  out.member("export_template", json_string(config.export_template));
  out.member("backup_on_overwrite", json_bool(config.backup_on_overwrite));
  out.member("side_panel_width", std::to_string(config.side_panel_width));
  out.member("auto_sort_after_ocr", json_bool(config.auto_sort_after_ocr));
  out.member("default_view_mode", json_string(config.default_view_mode));
  out.member("default_zoom_level", json_f64(config.default_zoom_level));
  out.member("check_updates", json_bool(config.check_updates));
  out.member("password_on_save", json_bool(config.password_on_save));
  out.end_object();
}

std::string write_config(const AppConfig& config, JsonWriter::Layout layout) {
  JsonWriter out(layout);
  write_config(out, config);
  return out.take();
}

}  // namespace

std::expected<AppConfig, std::string> parse_config_json(std::string_view text) {
  JsonTextSource source(text);
  AppConfig config;
  auto read = read_record(source, kAppConfigForm, config);
  // Asked only after a good record, so an error from the record itself is not replaced by a later
  // one.
  if (read) read = source.finish();
  // The source still stands where reading stopped, so its position fits an error from either step.
  if (!read) return std::unexpected(read.error() + source.position_suffix());
  return config;
}

std::expected<AppConfig, std::string> read_config_value(const nlohmann::json& value) {
  JsonValueSource source(value);
  AppConfig config;
  // Needs neither finish nor a position suffix: the value is already parsed, with no text after it
  // or to point into.
  if (auto read = read_record(source, kAppConfigForm, config); !read) {
    return std::unexpected(read.error());
  }
  return config;
}

// All or nothing: the first bad page ends the read with its error and the pages read so far are
// dropped. An empty array gives an empty list, not an error.
std::expected<std::vector<PageSource>, std::string> read_page_sources_value(
    const nlohmann::json& value) {
  JsonValueSource source(value);
  auto token = source.next_value();
  if (!token) return std::unexpected(token.error());
  if (token->kind != Kind::sequence) return std::unexpected(invalid_type(*token, "a sequence"));
  std::vector<PageSource> pages;
  while (true) {
    auto more = source.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) return pages;
    PageSource page;
    // Leaves rotation at PageSource's default when the element does not carry it.
    if (auto read = read_record(source, kPageSourceForm, page); !read) {
      return std::unexpected(read.error());
    }
    pages.push_back(std::move(page));
  }
}

std::string serialize_config_pretty(const AppConfig& config) {
  return write_config(config, JsonWriter::Layout::pretty);
}

std::string serialize_config_compact(const AppConfig& config) {
  return write_config(config, JsonWriter::Layout::compact);
}

std::string serialize_ocr_result(const OcrResult& result) {
  JsonWriter out(JsonWriter::Layout::compact);
  out.begin_object();
  out.member("text", json_string(result.text));
  out.member("raw", json_string(result.raw));
  out.member("confidence", json_f32(result.confidence));
  out.end_object();
  return out.take();
}

// Joins the compact objects by hand, with a comma before each but the first; no results give "[]".
std::string serialize_ocr_results(const std::vector<OcrResult>& results) {
  std::string out = "[";
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (i > 0) out += ',';
    out += serialize_ocr_result(results[i]);
  }
  out += ']';
  return out;
}

}  // namespace mervane::config
