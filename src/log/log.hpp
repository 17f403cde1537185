// The one logging facade of the native side. Every record has a target ("app_lib",
// "app_lib::config", ...), a level and a message. Until start-up switches logging on, records are
// dropped; switched on, records at info and above become lines of the form
//   [YYYY-MM-DD][hh:mm:ss][target][LEVEL] message      (date and time in UTC)
// and go to every registered sink.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace mervane::log {

enum class Level { error, warning, info, debug };

// A sink receives finished lines (without a line break). It may be called from any thread.
using Sink = std::function<void(const std::string& line)>;

void write(std::string_view target, Level level, std::string_view message);

inline void error(std::string_view target, std::string_view message) {
  write(target, Level::error, message);
}
inline void warn(std::string_view target, std::string_view message) {
  write(target, Level::warning, message);
}
inline void info(std::string_view target, std::string_view message) {
  write(target, Level::info, message);
}
inline void debug(std::string_view target, std::string_view message) {
  write(target, Level::debug, message);
}

// Adds a sink and switches logging on. Returns an id for remove_sink.
int add_sink(Sink sink);
void remove_sink(int id);
// Whether a sink is registered, i.e. whether records are written at all.
bool enabled();

// Formats one line the way sinks receive it; `unix_seconds` is the record's time.
std::string format_line(long long unix_seconds, std::string_view target, Level level,
                        std::string_view message);

}  // namespace mervane::log
