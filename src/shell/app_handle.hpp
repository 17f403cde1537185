// The application as command bodies and plugins reach it: its context, events to the page, the
// file dialogs, the window, and the two places code runs (the main thread and the
// asynchronous runtime's worker threads). The window and the test host each provide one.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "appcontext/application_context.hpp"
#include "shell/file_dialogs.hpp"
#include "shell/window_control.hpp"

namespace mervane::shell {

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  virtual const appcontext::ApplicationContext& context() const = 0;

  // Told whether a listener of the page took an event.
  using EventTaken = std::function<void(bool taken)>;

  // Sends `event` with `payload` to every listener of the page. Any thread. `taken`, when given,
  // is told once, on the main thread, whether the page had a listener for the event: false also
  // when there is no page, or when the page could not run its listeners. The test host's page
  // answers nothing back, so there it is never told.
  void emit(std::string_view event, const nlohmann::json& payload, EventTaken taken = nullptr) {
    send_event(event, payload, std::move(taken));
  }

  virtual FileDialogs& file_dialogs() = 0;

  // The window with this label, or null. Main thread only.
  virtual WindowControl* window(std::string_view label) = 0;

  // Runs `task` on a worker thread of the asynchronous runtime.
  virtual void spawn_task(std::function<void()> task) = 0;

  // Runs `work` on the main thread, after what is running there now. Any thread.
  virtual void run_on_main(std::function<void()> work) = 0;

  // Ends the event loop (the window is gone); the process then exits with code 0.
  virtual void exit_loop() = 0;

 private:
  // What emit() does.
  virtual void send_event(std::string_view event, const nlohmann::json& payload,
                          EventTaken taken) = 0;
};

}  // namespace mervane::shell
