/*
 * Runs the set-up once the event loop is going: log outputs first, then the window, then the file
 * named on the command line. A failure before the window is shown is returned as an error and
 * leaves it hidden. The file is announced from a detached thread, so the set-up does not wait for
 * it.
 */
#include "startup/setup_app.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "common/utf8.hpp"
#include "crash/panic.hpp"
#include "log/log.hpp"
#include "platform/folders.hpp"
#include "shell/log_outputs.hpp"
#include "startup/process_args.hpp"

namespace mervane::startup {

std::optional<std::filesystem::path> log_folder(const std::string& identifier) {
  auto base = platform::local_data_dir();
  if (!base) return std::nullopt;
  return *base / identifier / "logs";
}

bool is_pdf_argument(const std::string& argument) {
  // The lower-cased copy serves only the ending test, so "Plan.PDF" passes; stat() below needs the
  // name as typed, since file names may be case-sensitive.
  gchar* lower = g_utf8_strdown(argument.c_str(), static_cast<gssize>(argument.size()));
  const bool pdf = lower != nullptr && std::string_view(lower).ends_with(".pdf");
  g_free(lower);
  if (!pdf) return false;
  struct stat info {};
  return ::stat(argument.c_str(), &info) == 0;
}

void open_file_from_args_thread(shell::AppHandle& app, std::string path) {
  // Sleeping here leaves the main loop free, and a listener the page registers in the meantime can
  // still get the event.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // File names are bytes; the event is JSON text, so a name that is not UTF-8 arrives with U+FFFD
  // (as dropped files do) instead of ending the process.
  const std::string text = common::to_valid_utf8(path);
  app.emit(kOpenFileFromArgsEvent, text);  // a page without a listener simply misses it
  log::info("app_lib", "[startup] コマンドライン引数でPDFを開きます: " + text);
}

bool start_open_file_from_args(shell::AppHandle& app, const std::vector<std::string>& args) {
  // Only the first user argument counts; later ones are ignored even when they name a PDF.
  if (args.size() < 2 || !is_pdf_argument(args[1])) return false;
  try {
    // The thread holds its own copy of the path but only a reference to app, which must outlive
    // it; run() never deletes the app.
    std::thread(open_file_from_args_thread, std::ref(app), args[1]).detach();
  } catch (const std::system_error&) {
    crash::fatal_error("failed to spawn thread");
  }
  return true;
}

std::expected<void, std::string> setup_app(shell::WebviewApp& app) {
  const auto& config = app.context().config;
  auto folder = log_folder(config.identifier);
  if (!folder) return std::unexpected("no folder for the log file: HOME is not set");
  if (auto started = shell::start_log_outputs(*folder, config.product_name); !started) {
    return std::unexpected(started.error());
  }
  (void)app.show_window();
  // The result is dropped because starting without a file is normal.
  start_open_file_from_args(app, collect_process_args());
  return {};
}

}  // namespace mervane::startup
