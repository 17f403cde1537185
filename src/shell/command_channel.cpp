#include "shell/command_channel.hpp"

#include <utility>

namespace mervane::shell {

CommandChannel::CommandChannel(AppHandle& app, const PluginRegistry& plugins, InvokeHandler handler)
    : app_(app), plugins_(plugins), handler_(std::move(handler)) {}

void CommandChannel::handle(PageCall call, Reply reply) {
  if (call.name.starts_with("plugin:")) {
    handle_plugin_command(call, reply);
    return;
  }
  if (handler_ && handler_(call, reply, app_)) return;
  reply(std::unexpected("Command " + call.name + " not found"));
}

void CommandChannel::handle_plugin_command(PageCall& call, Reply& reply) {
  // "plugin:<plugin>|<command>"
  const std::string_view key = call.name;
  const auto bar = key.find('|');
  if (bar == std::string_view::npos) {
    reply(std::unexpected("Command " + call.name + " not found"));
    return;
  }
  if (!app_.context().command_grant.allows(key, call.caller)) {
    reply(std::unexpected(call.name + " not allowed: the command is not granted to window `" +
                          call.caller.window_label + "`"));
    return;
  }
  const std::string_view plugin = key.substr(7, bar - 7);
  const std::string_view command = key.substr(bar + 1);
  const PluginCommand* entry = plugins_.find(plugin, command);
  if (entry == nullptr || !entry->body) {
    reply(std::unexpected(call.name + " is not available in this build"));
    return;
  }
  nlohmann::json args = nlohmann::json::object();
  if (const auto* json = std::get_if<nlohmann::json>(&call.arguments)) {
    args = *json;
  } else {
    reply(std::unexpected(call.name + " expects JSON arguments, not a bytes payload"));
    return;
  }
  if (entry->runs == Runs::main) {
    reply(entry->body(args, app_));
    return;
  }
  app_.spawn_task([body = entry->body, args = std::move(args), reply = std::move(reply),
                   &app = app_]() { reply(body(args, app)); });
}

}  // namespace mervane::shell
