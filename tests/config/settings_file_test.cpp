/*
 * Runs config_path, load_config and save_config against real files and checks the bytes on disk,
 * the returned values and the log. The fixture points XDG_CONFIG_HOME at a folder of its own, so
 * the settings land in home_/mervane/config.json, and log_ collects the warnings. Tests for
 * interrupted or failed saves use set_before_replace_hook to act after the new content is written
 * but before it takes the file's place. Environment and hook outlast a single test, so TearDown
 * has to undo both.
 */
#include "config/settings_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "../support/scoped_env.hpp"
#include "config/config_json.hpp"
#include "log/log_capture.hpp"
#include "platform/file_replacement.hpp"

namespace mervane::config {
namespace {

namespace fs = std::filesystem;

using EnvVar = mervane::testing::ScopedEnv;

// Binary mode keeps line endings and invalid UTF-8 as they are. A file that cannot be opened gives
// an empty string, the same as an empty file.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream closes at the end of the statement, so the bytes can be read back at once.
// It creates no parent folders, which is why tests call create_directories first.
void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string warning(const std::string& message) {
  return "[app_lib::config][WARN] " + message;
}

// Mixes absent and empty optional texts, non-ASCII labels and changed numbers, so a round trip
// that confuses or drops any of them gives an unequal record.
AppConfig custom_config() {
  AppConfig config = default_config();
  config.sort_rules = {{"E", std::nullopt, "-1", "電気設備", "@-##"},
                       {"M", "", std::nullopt, "機械", ""}};
  config.ocr_region = {0.5, 0.0, 0.5, 1.0};
  config.side_panel_width = 480;
  config.default_zoom_level = 1.25;
  config.password_on_save = true;
  return config;
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test->name();
    std::replace(name.begin(), name.end(), '/', '-');  // parameterised names hold a slash
    // The test name and process id keep parallel runs apart. A reused process id could meet an old
    // folder, so it is removed first.
    home_ =
        fs::temp_directory_path() / ("mervane-settings-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    config_home_.emplace("XDG_CONFIG_HOME", home_.c_str());
    // Neither folder_ nor file_ is created here: creating them is part of what the code under test
    // does, and some tests put something else in their place.
    folder_ = home_ / "mervane";
    file_ = folder_ / "config.json";
  }
  void TearDown() override {
    // A hook left behind would run in a later test's save, and the one in
    // FailedReplaceKeepsNoTemporaryFile captures the fixture by reference.
    platform::set_before_replace_hook(nullptr);
    config_home_.reset();
    fs::remove_all(home_);
  }

  // Shows whether a save left a temporary file next to config.json. The order is whatever the file
  // system gives, which is enough while callers expect a single entry. It throws if folder_ does
  // not exist.
  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path home_;
  fs::path folder_;
  fs::path file_;
  std::optional<EnvVar> config_home_;
  log::Capture log_;
};

TEST_F(SettingsFile, PathIsInTheConfigFolderWhichIsCreated) {
  EXPECT_EQ(config_path(), file_);
  EXPECT_TRUE(fs::is_directory(folder_));
  EXPECT_TRUE(log_.records().empty());
}

TEST_F(SettingsFile, FirstStartWritesTheDefaults) {
  EXPECT_EQ(load_config(), default_config());
  EXPECT_EQ(read_bytes(file_), serialize_config_pretty(default_config()));
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.json"});
  EXPECT_TRUE(log_.records().empty());
}

TEST_F(SettingsFile, LoadingNeverRewritesAPartialFile) {
  fs::create_directories(folder_);
  // Key order, the array form, the CRLF and the final newline all differ from what the writer
  // produces, so any rewrite would change these bytes.
  const std::string partial = "{\"ocr_region\": [0, 0, 1, 1],\r\n \"sort_rules\": []}\n";
  write_bytes(file_, partial);
  AppConfig expected = default_config();
  expected.ocr_region = {0, 0, 1, 1};
  EXPECT_EQ(load_config(), expected);
  EXPECT_EQ(read_bytes(file_), partial);
  EXPECT_TRUE(log_.records().empty());
}

TEST_F(SettingsFile, SaveThenLoadRoundTripsAndKeepsTheMode) {
  ASSERT_TRUE(save_config(default_config()).has_value());
  // The mode is narrower than a new file usually gets. A save that replaces the file without
  // carrying the mode over would therefore show up below.
  ASSERT_EQ(chmod(file_.c_str(), 0600), 0);
  const AppConfig config = custom_config();
  auto saved = save_config(config);
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_EQ(read_bytes(file_), serialize_config_pretty(config));
  EXPECT_EQ(load_config(), config);
  struct stat info {};
  ASSERT_EQ(stat(file_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.json"});
}

// Replacing config.json itself would turn the link into a plain file and leave its target stale,
// so both the link and the target's content are checked.
TEST_F(SettingsFile, SaveWritesThroughASymbolicLink) {
  fs::create_directories(folder_);
  const fs::path real = home_ / "dotfiles-config.json";
  write_bytes(real, "{}");
  fs::create_symlink(real, file_);
  ASSERT_TRUE(save_config(custom_config()).has_value());
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_EQ(read_bytes(real), serialize_config_pretty(custom_config()));
}

struct UnusableFile {
  std::string name;
  std::string bytes;  // what config.json holds; empty: it is a folder
  // The message without its log prefix, which the warning() function adds.
  std::string warning;
};

class UnusableFiles : public SettingsFile, public ::testing::WithParamInterface<UnusableFile> {};

// Whatever is wrong with the file, the defaults are used, one warning says why, and the file
// stays exactly as it was until the user saves.
TEST_P(UnusableFiles, YieldDefaultsWithOneWarningAndStayUnchanged) {
  const UnusableFile& c = GetParam();
  fs::create_directories(folder_);
  if (c.bytes.empty()) {
    fs::create_directory(file_);
  } else {
    write_bytes(file_, c.bytes);
  }

  EXPECT_EQ(load_config(), default_config());
  EXPECT_EQ(log_.records(), std::vector<std::string>{warning(c.warning)});
  // The folder case stops after checking that the folder is still there and empty. The others go
  // on to show that a save replaces the bad content.
  if (c.bytes.empty()) {
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_TRUE(fs::is_empty(file_));
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.json"});
    return;
  }
  EXPECT_EQ(read_bytes(file_), c.bytes);
  ASSERT_TRUE(save_config(custom_config()).has_value());
  EXPECT_EQ(load_config(), custom_config());
}

const std::string kPrettyDefaults = serialize_config_pretty(default_config());

INSTANTIATE_TEST_SUITE_P(
    SettingsFile, UnusableFiles,
    ::testing::Values(
        UnusableFile{"Truncated", kPrettyDefaults.substr(0, 60),
                     "設定ファイルの解析に失敗: EOF while parsing a string at line 5 column 5. "
                     "デフォルトを使用します。"},
        UnusableFile{"WrongType", "{\"sort_rules\": [], \"ocr_region\": \"bottom\"}",
                     "設定ファイルの解析に失敗: invalid type: string \"bottom\", expected struct "
                     "OcrRegion at line 1 column 41. デフォルトを使用します。"},
        UnusableFile{"ByteOrderMark", "\xEF\xBB\xBF" + kPrettyDefaults,
                     "設定ファイルの解析に失敗: expected value at line 1 column 1. "
                     "デフォルトを使用します。"},
        UnusableFile{"ShiftJis",
                     "{\"sort_rules\": [{\"prefix\": \"E\", \"label\": \"\x93\x64\x8b\x43\"}]}",
                     "設定ファイルの読み込みに失敗: stream did not contain valid UTF-8. "
                     "デフォルトを使用します。"},
        UnusableFile{"Folder", "",
                     "設定ファイルの読み込みに失敗: Is a directory (os error 21). "
                     "デフォルトを使用します。"}),
    [](const auto& info) { return info.param.name; });

// The failure surfaces twice: creating the folder only logs a warning, then the write fails and
// its error is what save_config returns.
TEST_F(SettingsFile, SaveFailsWhenTheFolderIsAFile) {
  write_bytes(folder_, "not a folder");
  auto saved = save_config(default_config());
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "設定ファイルの書き込みに失敗: Not a directory (os error 20)");
  ASSERT_EQ(log_.records().size(), 1u);
  // Searching backwards from position 0 makes this a starts-with check, so the rest of the message
  // is left open.
  EXPECT_EQ(log_.records()[0].rfind(warning("設定ディレクトリの作成に失敗: "), 0), 0u)
      << log_.records()[0];
  EXPECT_EQ(read_bytes(folder_), "not a folder");
}

// The superuser too: a file that nobody may write is kept.
TEST_F(SettingsFile, SaveRefusesAReadOnlyFile) {
  ASSERT_TRUE(save_config(default_config()).has_value());
  // Replacing a file by rename needs write permission on the folder only, so the file's own mode
  // has to be respected separately.
  ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
  auto saved = save_config(custom_config());
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "設定ファイルの書き込みに失敗: Permission denied (os error 13)");
  EXPECT_EQ(read_bytes(file_), kPrettyDefaults);
}

TEST_F(SettingsFile, FailedReplaceKeepsNoTemporaryFile) {
  ASSERT_TRUE(save_config(default_config()).has_value());
  // The file must go first, or the hook could not create a folder under the same name.
  fs::remove(file_);
  // A folder appears where the file goes, after the new content is written.
  platform::set_before_replace_hook([&] { fs::create_directory(file_); });
  auto saved = save_config(custom_config());
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "設定ファイルの書き込みに失敗: Is a directory (os error 21)");
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.json"});
}

TEST_F(SettingsFile, SaveCutOffBeforeTheReplaceLeavesThePreviousFile) {
  ASSERT_TRUE(save_config(custom_config()).has_value());

  // The save has to die for real, so it runs in a child process that inherits the environment and
  // the paths. Leaving through _exit skips the fixture's TearDown, which would otherwise delete
  // the folder the parent still checks.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The process dies with the new content written but not yet in place.
    platform::set_before_replace_hook([] { _exit(3); });
    (void)save_config(default_config());
    // Reached only if the save never ran the hook, so status 0 instead of 3 tells the parent that
    // the test missed its point.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 3) << "the save did not reach the point before its replace";

  EXPECT_EQ(read_bytes(file_), serialize_config_pretty(custom_config()));
  EXPECT_EQ(load_config(), custom_config());
  // Covers the parent's own calls only, since the child logged into its copy of the memory.
  EXPECT_TRUE(log_.records().empty());
  // A leftover temporary file does not stand in the way of the next save.
  ASSERT_TRUE(save_config(default_config()).has_value());
  EXPECT_EQ(load_config(), default_config());
}

TEST_F(SettingsFile, WithoutARoamingFolderThePrivateTemporaryFolderIsUsed) {
  // These settings sit on top of the fixture's. As locals they end before TearDown resets
  // config_home_, so they are undone in reverse order.
  EnvVar no_config_home("XDG_CONFIG_HOME", nullptr);
  EnvVar no_home("HOME", nullptr);
  const fs::path runtime = home_ / "run";
  fs::create_directories(runtime);
  EnvVar runtime_dir("XDG_RUNTIME_DIR", runtime.c_str());

  EXPECT_EQ(config_path(), runtime / "mervane" / "config.json");
  EXPECT_EQ(load_config(), default_config());
  EXPECT_EQ(read_bytes(runtime / "mervane" / "config.json"), kPrettyDefaults);
  // Every call of config_path warns: the one above, and those of load_config and its save.
  const std::string fallback =
      warning("config_dir() が取得できません。一時ディレクトリにフォールバックします。");
  EXPECT_EQ(log_.records(), std::vector<std::string>(3, fallback));
}

}  // namespace
}  // namespace mervane::config
