// The shell's plugins. The start-up registers them in a fixed order (see src/startup);
// each is built here from what it needs of its host, so the window and the test host share them.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "shell/plugin.hpp"

namespace mervane::shell {

// Core groups the page always has: app (names, version), event (emit, listen), window (the
// title bar's buttons and drag region) and the groups whose commands nothing here implements
// (image, menu, path, resources, tray, webview).
Plugin app_plugin();
Plugin event_plugin();
Plugin window_plugin();

// Opens a URL with the system's default handler (browser, mail program).
using UriOpener = std::function<std::expected<void, std::string>(const std::string& uri)>;
// The shell plugin: "open" for http(s), mailto and tel addresses, and the page script that sends
// such links with target "_blank" there instead of the webview.
Plugin shell_plugin(UriOpener opener);

// The shell plugin's page script (open_links_outside.js): links of the page that would open a
// new window go to plugin:shell|open instead.
std::string_view open_links_outside_script();

// Starts the application anew and ends this process.
using Restarter = std::function<void()>;
Plugin process_plugin(Restarter restart);

// Saves and restores the window's size, place and state (see window_state.hpp).
struct WindowStateHooks {
  std::function<void()> save;
  std::function<void()> restore;
};
Plugin window_state_plugin(WindowStateHooks hooks);

// The file dialogs: the page uses the program's own dialog commands; the plugin's commands are
// granted but not offered.
Plugin dialog_plugin();

// The updater's slot; its commands are added by the program (lib::add_updater_commands).
Plugin updater_plugin();

// The logging plugin's page interface. None of its commands is granted to the page.
Plugin log_plugin();

}  // namespace mervane::shell
