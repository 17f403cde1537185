/*
 * Reads, saves, exports and imports the sort configuration, with the settings file as the only
 * state. Export and import pass the whole configuration through a file whose path the page
 * supplies. Failures travel back as error text.
 */
#include "lib/settings_commands.hpp"

#include <string>

#include "config/config_json.hpp"
#include "config/settings_file.hpp"
#include "platform/file_replacement.hpp"
#include "platform/whole_file.hpp"

namespace mervane::lib {

shell::CommandResult get_sort_config_command(const CommandArgs&, shell::AppHandle&) {
  return config::serialize_config_compact(config::load_config());
}

shell::CommandResult save_sort_config_command(const CommandArgs& args, shell::AppHandle&) {
  if (auto saved = config::save_config(args.config("config")); !saved) {
    return std::unexpected(saved.error());
  }
  // The reply is JSON text, so success without a value is spelled as the JSON null.
  return std::string("null");
}

shell::CommandResult export_config_command(const CommandArgs& args, shell::AppHandle&) {
  const std::string text = config::serialize_config_pretty(config::load_config());
  // Through a temporary file: a failed export must not leave an earlier export cut off.
  if (auto written = platform::replace_file(args.text("path"), text); !written) {
    return std::unexpected("ファイルの書き込みに失敗: " + written.error().text());
  }
  return std::string("null");
}

shell::CommandResult import_config_command(const CommandArgs& args, shell::AppHandle&) {
  auto text = platform::read_text_file(args.text("path"));
  if (!text) return std::unexpected("ファイルの読み込みに失敗: " + text.error());
  // Parsing finishes before anything is saved, so an unreadable or malformed file leaves the
  // stored settings as they were.
  auto parsed = config::parse_config_json(*text);
  if (!parsed) return std::unexpected("JSONのパースに失敗: " + parsed.error());
  if (auto saved = config::save_config(*parsed); !saved) return std::unexpected(saved.error());
  // Answers with the imported configuration, so the page needs no second call to show it.
  return config::serialize_config_compact(*parsed);
}

}  // namespace mervane::lib
