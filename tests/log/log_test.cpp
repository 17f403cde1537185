/*
 * Checks the exact layout of a log line and which records reach a sink, with Capture as the sink
 * for records that pass the level filter.
 */
#include "log/log.hpp"

#include <gtest/gtest.h>

#include "log/log_capture.hpp"

namespace mervane::log {
namespace {

TEST(LogLine, HasUtcDateTimeTargetAndLevel) {
  // 2024-02-29 23:59:58 UTC
  EXPECT_EQ(format_line(1709251198, "app_lib::config", Level::warning, "text"),
            "[2024-02-29][23:59:58][app_lib::config][WARN] text");
  EXPECT_EQ(format_line(0, "app_lib", Level::error, "x"),
            "[1970-01-01][00:00:00][app_lib][ERROR] x");
}

TEST(Log, DroppedUntilASinkExistsAndFilteredAtInfo) {
  info("app_lib", "before any sink");  // must not crash and is lost
  Capture capture;
  info("app_lib", "kept");
  debug("app_lib", "dropped by the level filter");
  warn("app_lib::pdf", "also kept");
  // Comparing the whole list also shows that the record logged before Capture existed is not
  // delivered late.
  EXPECT_EQ(capture.records(),
            (std::vector<std::string>{"[app_lib][INFO] kept", "[app_lib::pdf][WARN] also kept"}));
}

}  // namespace
}  // namespace mervane::log
