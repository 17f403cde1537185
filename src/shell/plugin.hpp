// A plugin of the shell: a named group of commands the page calls as "plugin:<name>|<command>"
// (each checked against the grant table first) and, optionally, a script that runs in the page
// before its own scripts.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app_handle.hpp"
#include "shell/ui_call.hpp"

namespace mervane::shell {

// Where a command's body runs: in order, where the channel delivers the call, one call at a time
// (the main thread for plugin commands, the command thread for the program's own), or as a task
// on a worker.
enum class Runs { in_order, task };

struct PluginCommand {
  Runs runs = Runs::in_order;
  std::function<CommandResult(const nlohmann::json& args, AppHandle& app)> body;
};

struct Plugin {
  std::string name;
  std::map<std::string, PluginCommand, std::less<>> commands;
  std::string ui_script;  // empty: none
};

class PluginRegistry {
 public:
  // Plugins are kept in the order they are added; their page scripts run in that order.
  void add(Plugin plugin);
  const PluginCommand* find(std::string_view plugin, std::string_view command) const;
  bool has(std::string_view plugin) const;
  std::vector<std::string> names() const;
  std::string ui_scripts() const;
  // Adds commands to a plugin that is already registered (for bodies that land separately).
  void add_command(std::string_view plugin, std::string command, PluginCommand body);

 private:
  std::vector<Plugin> plugins_;
};

}  // namespace mervane::shell
