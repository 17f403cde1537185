// The log file as the application writes it: lines through the logging facade into "<name>.log",
// which rotates before it would pass 40000 bytes.
#include "shell/log_outputs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "../pdf/pdf_fixture.hpp"
#include "log/log.hpp"

namespace {

namespace fs = std::filesystem;
using mervane::shell::kLogFileMaxBytes;

std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The number a test line carries, or -1 for a line that is not one whole test line.
int number_of(const std::string& line) {
  static const std::regex shape(
      R"(\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[app_lib\]\[INFO\] 行 (\d+) x+)");
  std::smatch match;
  return std::regex_match(line, match, shape) ? std::stoi(match[1]) : -1;
}

TEST(LogOutputs, FileRotatesBefore40000BytesKeepingThePreviousFileWhole) {
  mervane::pdf::testing::TempFolder folder;
  const fs::path logs = folder / "logs";
  ASSERT_TRUE(mervane::shell::start_log_outputs(logs, "Mervane").has_value());

  // About 100 bytes a line: the file fills two and a half times.
  constexpr int kLines = 1000;
  for (int n = 1; n <= kLines; ++n) {
    mervane::log::info("app_lib", "行 " + std::to_string(n) + " " + std::string(60, 'x'));
  }

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(logs)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  ASSERT_EQ(names, (std::vector<std::string>{"Mervane.1.log", "Mervane.log"}));

  const auto current = lines_of(logs / "Mervane.log");
  const auto previous = lines_of(logs / "Mervane.1.log");
  for (const auto& file : {logs / "Mervane.log", logs / "Mervane.1.log"}) {
    EXPECT_LE(fs::file_size(file), kLogFileMaxBytes) << file;
  }
  ASSERT_FALSE(current.empty());
  ASSERT_FALSE(previous.empty());
  // The previous file was full: the line that followed would have passed the limit.
  EXPECT_GT(fs::file_size(logs / "Mervane.1.log") + current.front().size() + 1, kLogFileMaxBytes);

  // Whole lines only, and the two files hold the newest lines without a gap.
  int expected = number_of(previous.front());
  ASSERT_GT(expected, 1);
  for (const auto* file : {&previous, &current}) {
    for (const auto& line : *file) EXPECT_EQ(number_of(line), expected++) << line;
  }
  EXPECT_EQ(expected, kLines + 1);
}

}  // namespace
