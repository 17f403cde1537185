// The application's window: one undecorated GtkWindow holding one WebKitWebView that shows the
// embedded page from app://localhost/, answers the page's calls at app://localhost/ipc/<name>
// through the command channel, and delivers events by running the ui bridge's dispatch.
// Everything here runs on the main thread except the file dialogs' waiting and emit(). A close
// request (the window manager's close button, or the page's own) goes to the page's listener,
// which decides; with no listener, or no page able to answer, the window closes at once.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "shell/command_channel.hpp"
#include "shell/main_loop_app.hpp"
#include "shell/plugin.hpp"

namespace mervane::shell {

// Events the window sends to the page.
inline constexpr std::string_view kCloseRequestedEvent = "close-requested";
inline constexpr std::string_view kFileDropEvent = "file-drop";

struct WebviewOptions {
  // Lets WebKitWebDriver drive the window (the command-line flag --automation).
  bool automation = false;
};

class WebviewApp final : public MainLoopApp {
 public:
  using SetupHook = std::function<std::expected<void, std::string>(WebviewApp& app)>;

  // GTK must be initialised. The plugins are registered already; the window is made by run().
  WebviewApp(const appcontext::ApplicationContext& context, PluginRegistry& plugins,
             InvokeHandler handler, WebviewOptions options);
  ~WebviewApp() override;

  // Creates the window "main" (hidden, with its stored state), calls `setup` once the loop runs
  // and serves the window until it is destroyed. Answers the set-up's error, if any.
  std::expected<void, std::string> run(SetupHook setup);

  // Shows the window "main"; false when there is none.
  bool show_window();

  // Plugin hooks: saving and restoring the window's size, place and state.
  void save_window_state();
  void restore_window_state();

  FileDialogs& file_dialogs() override;
  WindowControl* window(std::string_view label) override;
  void exit_loop() override;

  struct Impl;

 private:
  void send_event(std::string_view event, const nlohmann::json& payload, EventTaken taken) override;

  std::unique_ptr<Impl> impl_;
};

// Opens a URL with the desktop's default handler.
std::expected<void, std::string> open_with_default_handler(const std::string& uri);

}  // namespace mervane::shell
