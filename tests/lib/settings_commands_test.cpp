// The settings commands run in this process, where a failing write can be forced.
#include "lib/settings_commands.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../support/scoped_env.hpp"
#include "config/settings_file.hpp"

namespace {

using namespace mervane;
namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Files may grow to at most `bytes` while it lives; a longer write fails with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_signal_);
  }

 private:
  rlimit previous_{};
  void (*previous_signal_)(int) = nullptr;
};

// The settings commands never reach for the application.
class NoApp : public shell::AppHandle {
 public:
  const appcontext::ApplicationContext& context() const override { std::abort(); }
  void send_event(std::string_view, const nlohmann::json&, EventTaken) override { std::abort(); }
  shell::FileDialogs& file_dialogs() override { std::abort(); }
  shell::WindowControl* window(std::string_view) override { std::abort(); }
  void spawn_task(std::function<void()>) override { std::abort(); }
  void run_on_main(std::function<void()>) override { std::abort(); }
  void exit_loop() override { std::abort(); }
};

class SettingsCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mervane-settings-cmd-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    config_home_.emplace("XDG_CONFIG_HOME", dir_.c_str());
    (void)config::load_config();  // the settings file exists before any limit applies
  }
  void TearDown() override {
    config_home_.reset();
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::optional<mervane::testing::ScopedEnv> config_home_;
};

TEST_F(SettingsCommandsTest, FailedExportLeavesTheExistingFileWhole) {
  const fs::path target = dir_ / "exported.json";
  const std::string previous = "{\"previously\": \"exported settings\"}";
  std::ofstream(target, std::ios::binary) << previous;

  lib::CommandArgs args;
  args.add("path", target.string());
  NoApp app;
  shell::CommandResult result;
  {
    // Room for the old file, not for the new settings text.
    FileSizeLimit limit(previous.size() + 8);
    result = lib::export_config_command(args, app);
  }
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("ファイルの書き込みに失敗: ")) << result.error();
  EXPECT_EQ(read_all(target), previous);
  // No temporary file is left beside it.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

}  // namespace
