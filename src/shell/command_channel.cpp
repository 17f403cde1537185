/*
 * Routes each page call by its name. handle() sends a "plugin:" call through the grant check to
 * its plugin's body, run at once or as a runtime task; the other calls are normally boxed and
 * queued to a one-thread GLib pool, which hands them to the program's handler through dispatch().
 * The Reply travels with its call, so whichever thread finishes the work answers the page.
 */
#include "shell/command_channel.hpp"

#include <memory>
#include <utility>

#include "log/log.hpp"

namespace mervane::shell {

struct CommandChannel::QueuedCall {
  UiCall call;
  Reply reply;
};

CommandChannel::CommandChannel(AppHandle& app, const PluginRegistry& plugins, InvokeHandler handler)
    : app_(app), plugins_(plugins), handler_(std::move(handler)) {
  GError* error = nullptr;
  command_thread_ = g_thread_pool_new(on_queued_call, this, 1, TRUE, &error);
  if (command_thread_ == nullptr) {
    // Without the thread the calls are handled on the main thread, as they were before it.
    log::error("app_lib", std::string("cannot start the command thread: ") +
                              (error != nullptr ? error->message : "unknown error"));
    g_clear_error(&error);
  }
}

CommandChannel::~CommandChannel() {
  // The wait also covers handler_: members are destroyed after this body, and a running dispatch()
  // still uses them.
  if (command_thread_ != nullptr) {
    // Waits for the running call (a file being written ends whole); drops those not started.
    g_thread_pool_free(command_thread_, TRUE, TRUE);
  }
}

void CommandChannel::handle(UiCall call, Reply reply) {
  if (call.name.starts_with("plugin:")) {
    handle_plugin_command(call, reply);
    return;
  }
  if (command_thread_ == nullptr) {
    dispatch(call, reply);
    return;
  }
  auto queued = std::make_unique<QueuedCall>(QueuedCall{std::move(call), std::move(reply)});
  GError* error = nullptr;
  if (!g_thread_pool_push(command_thread_, queued.get(), &error)) {
    queued->reply(std::unexpected(std::string("cannot run the command: ") +
                                  (error != nullptr ? error->message : "unknown error")));
    g_clear_error(&error);
    return;
  }
  // release() gives up the pointer without reading the object, which the command thread may
  // already have freed.
  queued.release();  // on_queued_call owns it now
}

void CommandChannel::on_queued_call(gpointer data, gpointer self) {
  std::unique_ptr<QueuedCall> queued(static_cast<QueuedCall*>(data));
  static_cast<CommandChannel*>(self)->dispatch(queued->call, queued->reply);
}

// The handler must leave the reply unused when it returns false, or the call is answered twice.
void CommandChannel::dispatch(UiCall& call, Reply& reply) {
  if (handler_ && handler_(call, reply, app_)) return;
  reply(std::unexpected("Command " + call.name + " not found"));
}

void CommandChannel::handle_plugin_command(UiCall& call, Reply& reply) {
  // "plugin:<plugin>|<command>"
  const std::string_view key = call.name;
  const auto bar = key.find('|');
  if (bar == std::string_view::npos) {
    reply(std::unexpected("Command " + call.name + " not found"));
    return;
  }
  // The grant check comes before the lookup, so an ungranted call gets the same answer whether or
  // not the command exists.
  if (!app_.context().command_grant.allows(key, call.caller)) {
    reply(std::unexpected(call.name + " not allowed: the command is not granted to window `" +
                          call.caller.window_label + "`"));
    return;
  }
  // For "plugin:window|close" the bar is at 13: substr(7, 6) gives "window" and the rest from 14
  // gives "close".
  const std::string_view plugin = key.substr(7, bar - 7);
  const std::string_view command = key.substr(bar + 1);
  const PluginCommand* entry = plugins_.find(plugin, command);
  if (entry == nullptr || !entry->body) {
    reply(std::unexpected(call.name + " is not available in this build"));
    return;
  }
  auto* json = std::get_if<nlohmann::json>(&call.arguments);
  if (json == nullptr) {
    reply(std::unexpected(call.name + " expects JSON arguments, not a bytes payload"));
    return;
  }
  nlohmann::json args = std::move(*json);
  if (entry->runs == Runs::in_order) {
    reply(entry->body(args, app_));
    return;
  }
  // The body is copied and the arguments and reply are moved in, because the call may be gone when
  // the task runs; app is held by reference and must outlive the task.
  app_.spawn_task([body = entry->body, args = std::move(args), reply = std::move(reply),
                   &app = app_]() { reply(body(args, app)); });
}

}  // namespace mervane::shell
