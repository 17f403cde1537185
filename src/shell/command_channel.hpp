// The one road of every page call: plugin commands ("plugin:<name>|<command>") are checked
// against the grant table and run by their plugin; every other name goes to the program's own
// dispatcher, and a name nobody knows is answered "Command <name> not found".
#pragma once

#include <glib.h>

#include <functional>

#include "shell/app_handle.hpp"
#include "shell/plugin.hpp"
#include "shell/ui_call.hpp"

namespace mervane::shell {

// The program's dispatcher: answers false for a name it does not know (the call is untouched),
// true when it has answered the call or handed the reply to a task that will.
using InvokeHandler = std::function<bool(UiCall& call, Reply& reply, AppHandle& app)>;

class CommandChannel {
 public:
  CommandChannel(AppHandle& app, const PluginRegistry& plugins, InvokeHandler handler);
  // Calls still queued are dropped unanswered; the one running is waited for.
  ~CommandChannel();
  CommandChannel(const CommandChannel&) = delete;
  CommandChannel& operator=(const CommandChannel&) = delete;

  // Main thread. Plugin commands are handled there (the window's own commands must answer while
  // a long command runs); the program's commands go to the command thread, which handles them
  // one at a time in arrival order, so exporting, reading files or recognising a batch never
  // stops the window from drawing and handling its events.
  void handle(UiCall call, Reply reply);

 private:
  struct QueuedCall;
  static void on_queued_call(gpointer data, gpointer self);
  void dispatch(UiCall& call, Reply& reply);
  void handle_plugin_command(UiCall& call, Reply& reply);

  AppHandle& app_;
  const PluginRegistry& plugins_;
  InvokeHandler handler_;
  // One exclusive thread: the program's commands keep the order and the one-at-a-time running
  // they had on the main thread (a save never overlaps a read of the same cache, settings saved
  // before a batch are the ones it reads).
  GThreadPool* command_thread_ = nullptr;
};

}  // namespace mervane::shell
