/*
 * Runs tasks on detached threads and hands work to GLib's default main context; nothing here joins
 * or cancels a task.
 */
#include "shell/main_loop_app.hpp"

#include <glib.h>

#include <memory>
#include <thread>

namespace mervane::shell {

void MainLoopApp::spawn_task(std::function<void()> task) {
  std::thread(std::move(task)).detach();
}

void MainLoopApp::run_on_main(std::function<void()> work) {
  // GLib carries one pointer, so the function is boxed; the destroy callback frees it after its
  // single run.
  auto* boxed = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace mervane::shell
