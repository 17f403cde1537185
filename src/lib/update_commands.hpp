// Command bodies of the update connectivity: the update proxy, its detection report and the
// connection diagnostic; and the updater plugin's commands (check, download-and-install) that the
// page's update banner uses. The update endpoint and key come from the application context.
#pragma once

#include <optional>

#include "lib/command_body.hpp"
#include "shell/plugin.hpp"
#include "updater/package_install.hpp"

namespace mervane::lib {

shell::CommandResult resolve_update_proxy_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult debug_proxy_detection_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult diagnose_update_connection_command(const CommandArgs& args,
                                                        shell::AppHandle& app);

// Adds to the registered "updater" plugin, both as tasks:
// "check" {timeout, headers, proxy} answers null or an update handle {rid, currentVersion,
// version, date, body}; "download_and_install" {rid, timeout, event} sends its progress to the
// page as the event named by `event` (default "updater://download-progress"):
// {"event":"Started","data":{"contentLength":n|null}},
// {"event":"Progress","data":{"chunkLength":n}},
// {"event":"Finished"}.
// Updates install into the running application's folder, or into `install_target` when given (a
// test host installs into a folder of the test, never over the build).
void add_updater_commands(shell::PluginRegistry& plugins,
                          std::optional<updater::InstallTarget> install_target = std::nullopt);

}  // namespace mervane::lib
