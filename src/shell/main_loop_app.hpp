// The part of an application handle that both hosts share: a GLib main loop on the main thread,
// work posted to it from any thread, and tasks on threads of their own (a dialog may hold its
// task for minutes, so tasks never wait for a free worker).
#pragma once

#include "shell/app_handle.hpp"

namespace mervane::shell {

class MainLoopApp : public AppHandle {
 public:
  explicit MainLoopApp(const appcontext::ApplicationContext& context) : context_(context) {}

  const appcontext::ApplicationContext& context() const override { return context_; }
  void spawn_task(std::function<void()> task) override;
  void run_on_main(std::function<void()> work) override;

 private:
  const appcontext::ApplicationContext& context_;
};

}  // namespace mervane::shell
