#include "shell/log_outputs.hpp"

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "log/log.hpp"
#include "platform/os_error.hpp"

namespace mervane::shell {

std::expected<void, std::string> start_log_outputs(const std::filesystem::path& folder,
                                                   std::string_view file_stem) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(platform::os_error_text(error));

  std::shared_ptr<spdlog::sinks::rotating_file_sink_mt> file;
  try {
    file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        (folder / (std::string(file_stem) + ".log")).string(), kLogFileMaxBytes, 1);
    // Lines arrive finished from the facade; the sink adds only the line break.
    file->set_pattern("%v");
  } catch (const std::exception& failure) {
    return std::unexpected(std::string(failure.what()));
  }

  log::add_sink([](const std::string& line) {
    static std::mutex stdout_mutex;
    std::lock_guard lock(stdout_mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
  log::add_sink([file](const std::string& line) {
    try {
      file->log(spdlog::details::log_msg(spdlog::source_loc{}, "", spdlog::level::info, line));
      file->flush();
    } catch (const std::exception&) {
      // A full disk must not take the application down; the line still reached stdout.
    }
  });
  return {};
}

}  // namespace mervane::shell
