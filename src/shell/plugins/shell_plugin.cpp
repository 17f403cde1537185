/*
 * Builds the plugins that reach beyond the page: opening addresses, restarting, and saving or
 * restoring the window's state. The outside work comes in as callables, each copied into its
 * command so that it lives as long as the command does. The bodies run in order and answer with
 * JSON text written out by hand.
 */
#include "shell/plugins/plugins.hpp"

namespace mervane::shell {
namespace {

bool opens_outside(std::string_view uri) {
  return uri.starts_with("http://") || uri.starts_with("https://") || uri.starts_with("mailto:") ||
         uri.starts_with("tel:");
}

}  // namespace

Plugin shell_plugin(UriOpener opener) {
  Plugin plugin{"shell", {}, std::string(open_links_outside_script())};
  plugin.commands["open"] = PluginCommand{
      Runs::in_order, [opener](const nlohmann::json& args, AppHandle&) -> CommandResult {
        if (!args.is_object() || !args.contains("path") || !args["path"].is_string()) {
          return std::unexpected("open needs a `path` text");
        }
        const std::string uri = args["path"].get<std::string>();
        // Only addresses a browser or mail program handles; never files or programs.
        if (!opens_outside(uri)) return std::unexpected("refused to open " + uri);
        // The opener's own error text becomes the call's error. opener must hold a function, since
        // it is called without a test.
        if (auto opened = opener(uri); !opened) return std::unexpected(opened.error());
        return std::string("null");
      }};
  return plugin;
}

Plugin process_plugin(Restarter restart) {
  Plugin plugin{"process", {}, {}};
  plugin.commands["restart"] =
      PluginCommand{Runs::in_order, [restart](const nlohmann::json&, AppHandle&) -> CommandResult {
                      // The answer below goes out only if restart() returns.
                      restart();
                      return std::string("null");
                    }};
  return plugin;
}

Plugin window_state_plugin(WindowStateHooks hooks) {
  Plugin plugin{"window-state", {}, {}};
  plugin.commands["filename"] =
      PluginCommand{Runs::in_order, [](const nlohmann::json&, AppHandle&) -> CommandResult {
                      // The inner quotes make this a JSON string, which the page parses to
                      // .window-state.json.
                      return std::string("\".window-state.json\"");
                    }};
  plugin.commands["save_window_state"] =
      PluginCommand{Runs::in_order, [hooks](const nlohmann::json&, AppHandle&) -> CommandResult {
                      // An empty hook is skipped and the call still answers null.
                      if (hooks.save) hooks.save();
                      return std::string("null");
                    }};
  plugin.commands["restore_state"] =
      PluginCommand{Runs::in_order, [hooks](const nlohmann::json&, AppHandle&) -> CommandResult {
                      if (hooks.restore) hooks.restore();
                      return std::string("null");
                    }};
  return plugin;
}

}  // namespace mervane::shell
