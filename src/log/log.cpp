/*
 * Formats log records and passes them to the registered sinks. The sinks and the id counter live
 * in one process-wide registry, and a single mutex guards every access to it. Sinks run while that
 * mutex is held, so lines reach them one at a time and in the same order. A sink must therefore
 * not log or call the registry functions itself, or it would deadlock.
 */
#include "log/log.hpp"

#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

namespace mervane::log {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::pair<int, Sink>> sinks;
  int next_id = 1;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

std::string_view level_name(Level level) {
  switch (level) {
    case Level::error:
      return "ERROR";
    case Level::warning:
      return "WARN";
    case Level::info:
      return "INFO";
    case Level::debug:
      return "DEBUG";
  }
  // Reached only by a value outside the enumerators.
  return "INFO";
}

}  // namespace

std::string format_line(long long unix_seconds, std::string_view target, Level level,
                        std::string_view message) {
  std::time_t seconds = static_cast<std::time_t>(unix_seconds);
  std::tm utc{};
  // Fills the caller's own struct, where gmtime would use a buffer shared between threads.
  gmtime_r(&seconds, &utc);
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections: second 0 prints as
  // [1970-01-01][00:00:00].
  return fmt::format("[{:04}-{:02}-{:02}][{:02}:{:02}:{:02}][{}][{}] {}", utc.tm_year + 1900,
                     utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, target,
                     level_name(level), message);
}

void write(std::string_view target, Level level, std::string_view message) {
  if (level == Level::debug) return;  // the level filter is info
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  // Leaves before the clock is read and the line is built, so logging costs little while it is
  // off.
  if (reg.sinks.empty()) return;
  auto now = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  const std::string line = format_line(now, target, level, message);
  for (auto& [id, sink] : reg.sinks) sink(line);
}

int add_sink(Sink sink) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  // Ids rise from 1 and are not reused, so a stale id cannot remove a newer sink.
  int id = reg.next_id++;
  reg.sinks.emplace_back(id, std::move(sink));
  return id;
}

void remove_sink(int id) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  // An unknown id removes nothing. Because write holds the same mutex, no sink is running once
  // this returns, and what the removed sink captured may then be destroyed.
  std::erase_if(reg.sinks, [id](const auto& entry) { return entry.first == id; });
}

bool enabled() {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  return !reg.sinks.empty();
}

}  // namespace mervane::log
