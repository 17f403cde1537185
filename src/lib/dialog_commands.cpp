/*
 * Turns each dialog command into one request to the application's file dialogs and encodes the
 * answer as JSON text. The four commands differ only in dialog kind, filter and suggested name or
 * folder, and all of them go through one helper. A chosen item may arrive as a path or as a URL,
 * and both are reduced to plain path text before encoding.
 */
#include "lib/dialog_commands.hpp"

#include <nlohmann/json.hpp>

#include "appcontext/serve_asset.hpp"
#include "common/utf8.hpp"

namespace mervane::lib {
namespace {

std::string local_path_of_url(std::string_view url) {
  constexpr std::string_view kScheme = "file:";
  if (url.size() < kScheme.size()) return {};
  std::string scheme(url.substr(0, kScheme.size()));
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != kScheme) return {};
  std::string_view rest = url.substr(kScheme.size());
  // Cut before decoding, so that an escaped "%23" in a file name is not taken for the start of a
  // fragment.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return {};
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  // Refuses relative forms such as "file:a.pdf".
  if (!rest.starts_with("/")) return {};
  return appcontext::percent_decode(rest);
}

shell::CommandResult show_dialog(shell::AppHandle& app, shell::FileDialogKind kind,
                                 shell::FileFilter filter, std::optional<std::string> file_name,
                                 std::optional<std::string> folder = std::nullopt) {
  shell::FileDialogRequest request;
  request.kind = kind;
  request.filters.push_back(std::move(filter));
  request.file_name = std::move(file_name);
  request.folder = std::move(folder);
  auto chosen = app.file_dialogs().show(request);
  // Cancelling is a successful reply, the JSON null, not an error.
  if (!chosen) return std::string("null");
  return nlohmann::json(dialog_item_path_text(*chosen)).dump();
}

}  // namespace

std::string dialog_item_path_text(const shell::FileDialogItem& item) {
  // The path wins when both are set. The JSON encoder throws on invalid UTF-8, hence the
  // conversion.
  if (item.path) return common::to_valid_utf8(*item.path);
  if (item.url) return local_path_of_url(*item.url);
  return {};
}

shell::CommandResult open_file_dialog_command(const CommandArgs&, shell::AppHandle& app) {
  return show_dialog(app, shell::FileDialogKind::pick_file, {"PDF", {"pdf"}}, std::nullopt);
}

shell::CommandResult save_file_dialog_command(const CommandArgs& args, shell::AppHandle& app) {
  return show_dialog(app, shell::FileDialogKind::save_file, {"PDF", {"pdf"}},
                     args.text("defaultName"), args.optional_text("defaultFolder"));
}

shell::CommandResult open_json_dialog_command(const CommandArgs&, shell::AppHandle& app) {
  return show_dialog(app, shell::FileDialogKind::pick_file, {"JSON", {"json"}}, std::nullopt);
}

shell::CommandResult save_json_dialog_command(const CommandArgs& args, shell::AppHandle& app) {
  return show_dialog(app, shell::FileDialogKind::save_file, {"JSON", {"json"}},
                     args.text("defaultName"));
}

}  // namespace mervane::lib
