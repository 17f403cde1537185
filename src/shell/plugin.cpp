/*
 * Keeps the plugins in a vector searched by name; add() refuses duplicates, so at most one entry
 * matches. A plugin has to be registered before add_command() names it, and nothing here locks, so
 * changes must not overlap lookups from another thread.
 */
#include "shell/plugin.hpp"

#include <stdexcept>

namespace mervane::shell {

void PluginRegistry::add(Plugin plugin) {
  if (has(plugin.name)) throw std::logic_error("plugin registered twice: " + plugin.name);
  plugins_.push_back(std::move(plugin));
}

// Null stands for an unknown plugin and an unknown command alike; otherwise the pointer leads into
// the registry's own map.
const PluginCommand* PluginRegistry::find(std::string_view plugin, std::string_view command) const {
  for (const auto& p : plugins_) {
    if (p.name != plugin) continue;
    auto it = p.commands.find(command);
    return it == p.commands.end() ? nullptr : &it->second;
  }
  return nullptr;
}

bool PluginRegistry::has(std::string_view plugin) const {
  for (const auto& p : plugins_) {
    if (p.name == plugin) return true;
  }
  return false;
}

std::vector<std::string> PluginRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& p : plugins_) out.push_back(p.name);
  return out;
}

std::string PluginRegistry::ui_scripts() const {
  std::string out;
  for (const auto& p : plugins_) {
    if (p.ui_script.empty()) continue;
    out += p.ui_script;
    // The line break keeps a script that ends in a line comment from swallowing the next one.
    out += "\n";
  }
  return out;
}

void PluginRegistry::add_command(std::string_view plugin, std::string command, PluginCommand body) {
  for (auto& p : plugins_) {
    if (p.name == plugin) {
      // A second body under the same name replaces the first.
      p.commands.insert_or_assign(std::move(command), std::move(body));
      return;
    }
  }
  throw std::logic_error("no plugin named " + std::string(plugin));
}

}  // namespace mervane::shell
