// The set-up step, run on the main thread once the event loop is ready: logging on (standard
// output and "Mervane.log"), the window shown, and for a PDF named as the first argument the
// thread that hands it to the page.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/webview_app.hpp"

namespace mervane::startup {

inline constexpr std::string_view kOpenFileFromArgsEvent = "open-file-from-args";

std::expected<void, std::string> setup_app(shell::WebviewApp& app);

// The folder of the log file: "logs" in the application's folder of the local data folder.
std::optional<std::filesystem::path> log_folder(const std::string& identifier);

// Whether `argument` asks to open a PDF at start: it ends in ".pdf" after full Unicode
// lower-casing and names an existing file system entry (a folder too).
bool is_pdf_argument(const std::string& argument);

// Starts the open-file-from-args thread when the first argument (after the program path) is a
// PDF; true when it did.
bool start_open_file_from_args(shell::AppHandle& app, const std::vector<std::string>& args);

// Body of that thread: waits 500 ms, sends the event with the path, logs it.
void open_file_from_args_thread(shell::AppHandle& app, std::string path);

}  // namespace mervane::startup
