#include "startup/run.hpp"

#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "appcontext/application_context.hpp"
#include "crash/panic.hpp"
#include "lib/invoke_handler.hpp"
#include "lib/update_commands.hpp"
#include "platform/file_error.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/webview_app.hpp"
#include "startup/crash_reporting.hpp"
#include "startup/process_args.hpp"
#include "startup/setup_app.hpp"
#include "updater/package_install.hpp"

namespace mervane::startup {
namespace {

constexpr std::size_t kContextThreadStack = 8388608;

struct ContextBuild {
  std::unique_ptr<appcontext::ApplicationContext> context;
};

void* context_thread_closure(void* data) {
  auto* build = static_cast<ContextBuild*>(data);
  try {
    build->context = std::make_unique<appcontext::ApplicationContext>(
        appcontext::generate_app_context(appcontext::AssetTable::embedded()));
  } catch (...) {
    std::fputs("creating the generated application context panicked\n", stderr);
    std::_Exit(crash::kExitFatal);
  }
  return nullptr;
}

// The context holds large literal tables; it is assembled on a thread with a generous stack.
std::unique_ptr<appcontext::ApplicationContext> build_context_on_thread() {
  ContextBuild build;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_t thread;
  if (pthread_attr_setstacksize(&attributes, kContextThreadStack) != 0 ||
      pthread_create(&thread, &attributes, context_thread_closure, &build) != 0) {
    pthread_attr_destroy(&attributes);
    crash::fatal_error("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
  return std::move(build.context);
}

// Starts this executable anew with the same arguments and ends the event loop.
void restart_process(shell::AppHandle& app) {
  auto args = collect_process_args();
  std::vector<char*> argv;
  // The path as it was at start-up: after an update the running file is no longer there.
  const auto& installed = updater::running_application();
  std::string self = (installed.app_dir / installed.executable_name).string();
  args[0] = self;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                     &error)) {
    g_clear_error(&error);
    return;
  }
  if (auto* window = app.window("main")) {
    window->destroy();
  } else {
    app.exit_loop();
  }
}

}  // namespace

void run() {
  // Remembered now: once an update replaced the application folder, this process's own file is
  // gone.
  updater::running_application();
  platform::fail_writes_past_the_file_size_limit();

  // Steps 1-4: crash reporting and the fatal-error hook (see crash_reporting.hpp).
  start_crash_reporting();

  // Step 5: the plugins, in this order.
  auto plugins = std::make_unique<shell::PluginRegistry>();
  shell::WebviewApp* app = nullptr;
  plugins->add(crash_report_bridge_plugin());
  plugins->add(shell::window_state_plugin(
      {[&app]() { app->save_window_state(); }, [&app]() { app->restore_window_state(); }}));
  plugins->add(shell::dialog_plugin());
  plugins->add(shell::updater_plugin());
  lib::add_updater_commands(*plugins);
  plugins->add(shell::process_plugin([&app]() { restart_process(*app); }));
  plugins->add(shell::shell_plugin(shell::open_with_default_handler));
  // The shell's core groups and the logging plugin (switched on by the set-up step).
  plugins->add(shell::app_plugin());
  plugins->add(shell::event_plugin());
  plugins->add(shell::window_plugin());
  plugins->add(shell::log_plugin());

  // Step 8: the application context.
  auto context = build_context_on_thread();

  // Steps 6, 7, 9: the application with its dispatcher.
  g_set_prgname("mervane");
  g_set_application_name(context->config.product_name.c_str());
  gtk_init(nullptr, nullptr);
  app = new shell::WebviewApp(*context.release(), *plugins.release(), lib::invoke_handler,
                              shell::WebviewOptions{automation_requested()});

  // Step 10: the event loop; the window's end is the process's end.
  auto result = app->run(setup_app);
  if (!result) crash::fatal_error("error while running application: " + result.error());
  std::fflush(stdout);
  std::exit(kExitOk);
}

void app_main() {
  run();
}

}  // namespace mervane::startup
