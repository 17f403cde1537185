// The one road of every page call: plugin commands ("plugin:<name>|<command>") are checked
// against the grant table and run by their plugin; every other name goes to the program's own
// dispatcher, and a name nobody knows is answered "Command <name> not found".
#pragma once

#include <functional>

#include "shell/app_handle.hpp"
#include "shell/page_call.hpp"
#include "shell/plugin.hpp"

namespace mervane::shell {

// The program's dispatcher: answers false for a name it does not know (the call is untouched),
// true when it has answered the call or handed the reply to a task that will.
using InvokeHandler = std::function<bool(PageCall& call, Reply& reply, AppHandle& app)>;

class CommandChannel {
 public:
  CommandChannel(AppHandle& app, const PluginRegistry& plugins, InvokeHandler handler);

  // Main thread; calls are handled one at a time in arrival order.
  void handle(PageCall call, Reply reply);

 private:
  void handle_plugin_command(PageCall& call, Reply& reply);

  AppHandle& app_;
  const PluginRegistry& plugins_;
  InvokeHandler handler_;
};

}  // namespace mervane::shell
