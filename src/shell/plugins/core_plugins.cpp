/*
 * Builds the core plugins as tables from command name to body. Each body is wrapped by
 * main_command() to run in order, and answers with JSON text made by json_reply() or with an
 * error. Window commands that act on one window first pass through with_window(), which finds it,
 * and small adapters then turn a plain WindowControl call into a reply. The dialog, updater and
 * log plugins start without commands.
 */
#include <cmath>

#include "shell/plugins/plugins.hpp"

namespace mervane::shell {
namespace {

CommandResult json_reply(const nlohmann::json& value) {
  return value.dump();
}

// in_order matters for the window commands: AppHandle::window() belongs to the main thread, and
// that is where the channel handles plugin calls.
PluginCommand main_command(std::function<CommandResult(const nlohmann::json&, AppHandle&)> f) {
  return PluginCommand{Runs::in_order, std::move(f)};
}

// A missing key, a value of another type and arguments that are no object all give an empty
// string. contains() has to come first, because args[key] on a const json must not be used for an
// absent key.
std::string string_arg(const nlohmann::json& args, const char* key) {
  if (args.is_object() && args.contains(key) && args[key].is_string()) {
    return args[key].get<std::string>();
  }
  return {};
}

}  // namespace

Plugin app_plugin() {
  Plugin plugin{"app", {}, {}};
  auto& c = plugin.commands;
  c["version"] = main_command([](const nlohmann::json&, AppHandle& app) {
    return json_reply(app.context().package_info.version.text());
  });
  c["name"] = main_command([](const nlohmann::json&, AppHandle& app) {
    return json_reply(app.context().package_info.name);
  });
  c["identifier"] = main_command([](const nlohmann::json&, AppHandle& app) {
    return json_reply(app.context().config.identifier);
  });
  c["shell_version"] = main_command(
      [](const nlohmann::json&, AppHandle&) { return json_reply(MERVANE_SHELL_VERSION); });
  c["bundle_type"] =
      main_command([](const nlohmann::json&, AppHandle&) { return json_reply("deb"); });
  // Listeners live in the page's bridge; the native side has nothing to keep.
  c["register_listener"] =
      main_command([](const nlohmann::json&, AppHandle&) { return json_reply(nullptr); });
  c["remove_listener"] = c["register_listener"];
  return plugin;
}

Plugin event_plugin() {
  Plugin plugin{"event", {}, {}};
  auto& c = plugin.commands;
  // The 0 is a fixed answer, not a listener id; the page bridge numbers its listeners itself.
  c["listen"] = main_command([](const nlohmann::json&, AppHandle&) { return json_reply(0); });
  c["unlisten"] =
      main_command([](const nlohmann::json&, AppHandle&) { return json_reply(nullptr); });
  c["emit"] = main_command([](const nlohmann::json& args, AppHandle& app) -> CommandResult {
    const std::string event = string_arg(args, "event");
    if (event.empty()) return std::unexpected("emit needs an event name");
    // A name was found, so args is an object here, which value() requires; without a payload the
    // listeners get null.
    app.emit(event, args.value("payload", nlohmann::json()));
    return json_reply(nullptr);
  });
  // Runs the same body, so a target in the arguments is not looked at and the event goes to every
  // listener.
  c["emit_to"] = c["emit"];
  return plugin;
}

Plugin window_plugin() {
  Plugin plugin{"window", {}, {}};
  auto& c = plugin.commands;
  // Every window command names its window by "label"; absent means "main".
  auto with_window = [](auto action) {
    // The action is captured by value because the command outlives window_plugin(). A label that
    // is not a string also counts as absent: {"label": 5} reaches "main".
    return main_command([action](const nlohmann::json& args, AppHandle& app) -> CommandResult {
      std::string label = string_arg(args, "label");
      if (label.empty()) label = "main";
      WindowControl* window = app.window(label);
      if (window == nullptr) return std::unexpected("window not found: " + label);
      return action(*window);
    });
  };
  // Adapts an action that has no result, so the page gets null once it has run.
  auto done = [](auto f) {
    return [f](WindowControl& w) -> CommandResult {
      f(w);
      return json_reply(nullptr);
    };
  };
  auto size_json = [](Size s) { return nlohmann::json{{"width", s.width}, {"height", s.height}}; };
  auto position_json = [](Position p) { return nlohmann::json{{"x", p.x}, {"y", p.y}}; };

  c["minimize"] = with_window(done([](WindowControl& w) { w.minimize(); }));
  c["toggle_maximize"] = with_window(done([](WindowControl& w) { w.toggle_maximize(); }));
  c["internal_toggle_maximize"] = c["toggle_maximize"];
  c["close"] = with_window(done([](WindowControl& w) { w.request_close(); }));
  // The page bridge script calls this command by name when a close request finds no listener, so
  // the name must stay.
  c["destroy"] = with_window(done([](WindowControl& w) { w.destroy(); }));
  c["start_dragging"] = with_window(done([](WindowControl& w) { w.start_dragging(); }));
  c["set_focus"] = with_window(done([](WindowControl& w) { w.set_focus(); }));

  auto flag = [&](bool (WindowControl::*get)() const) {
    return with_window([get](WindowControl& w) { return json_reply((w.*get)()); });
  };
  c["is_maximized"] = flag(&WindowControl::is_maximized);
  c["is_minimized"] = flag(&WindowControl::is_minimized);
  c["is_visible"] = flag(&WindowControl::is_visible);
  c["is_focused"] = flag(&WindowControl::is_focused);
  c["is_decorated"] = flag(&WindowControl::is_decorated);
  c["is_fullscreen"] = flag(&WindowControl::is_fullscreen);
  c["is_resizable"] = flag(&WindowControl::is_resizable);
  // The answer is fixed, yet the window must exist: an unknown label still gives the not-found
  // error.
  auto always = [&](bool value) {
    return with_window([value](WindowControl&) { return json_reply(value); });
  };
  c["is_maximizable"] = always(true);
  c["is_minimizable"] = always(true);
  c["is_closable"] = always(true);
  c["is_enabled"] = always(true);
  c["is_always_on_top"] = always(false);

  c["title"] = with_window([](WindowControl& w) { return json_reply(w.title()); });
  c["scale_factor"] = with_window([](WindowControl& w) { return json_reply(w.scale_factor()); });
  c["inner_size"] =
      with_window([size_json](WindowControl& w) { return json_reply(size_json(w.inner_size())); });
  c["outer_size"] =
      with_window([size_json](WindowControl& w) { return json_reply(size_json(w.outer_size())); });
  c["inner_position"] = with_window(
      [position_json](WindowControl& w) { return json_reply(position_json(w.inner_position())); });
  c["outer_position"] = with_window(
      [position_json](WindowControl& w) { return json_reply(position_json(w.outer_position())); });
  // Takes no label; the answer is ["main"], or [] when that window is null.
  c["get_all_windows"] = main_command([](const nlohmann::json&, AppHandle& app) {
    nlohmann::json labels = nlohmann::json::array();
    if (app.window("main") != nullptr) labels.push_back("main");
    return json_reply(labels);
  });
  return plugin;
}

// With no commands in the table, a call that passes the grant check is answered as not available
// in this build.
Plugin dialog_plugin() {
  return Plugin{"dialog", {}, {}};
}

Plugin updater_plugin() {
  return Plugin{"updater", {}, {}};
}

Plugin log_plugin() {
  return Plugin{"log", {}, {}};
}

}  // namespace mervane::shell
