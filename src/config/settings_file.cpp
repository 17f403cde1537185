#include "config/settings_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "config/config_json.hpp"
#include "log/log.hpp"
#include "platform/file_replacement.hpp"
#include "platform/folders.hpp"
#include "platform/os_error.hpp"
#include "platform/whole_file.hpp"

namespace mervane::config {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLogTarget = "app_lib::config";

// Where nothing can be created: used when not even a private temporary folder is available,
// so that reads fall back to the defaults and saves fail with the system's error instead of
// touching a folder that others may control.
const fs::path kUnusableFolder = "/dev/null";

const platform::ReplaceOptions kSettingsFileOptions{
    .new_file_mode = 0644, .temp_prefix = {}, .temp_suffix = {}};

// The folder that holds the product's settings folder, or an error text when there is none.
std::expected<fs::path, std::string> settings_base_folder() {
  if (auto roaming = platform::roaming_data_dir()) return *roaming;
  log::warn(kLogTarget, "config_dir() が取得できません。一時ディレクトリにフォールバックします。");
  return platform::private_temp_dir();
}

}  // namespace

fs::path config_path() {
  auto base = settings_base_folder();
  if (!base) {
    log::warn(kLogTarget, "設定ディレクトリの作成に失敗: " + base.error());
    return kUnusableFolder / "mervane" / "config.json";
  }
  const fs::path folder = *base / "mervane";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) log::warn(kLogTarget, "設定ディレクトリの作成に失敗: " + platform::os_error_text(ec));
  return folder / "config.json";
}

AppConfig load_config() {
  const fs::path path = config_path();

  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const AppConfig defaults = default_config();
    // The defaults are right whether or not they could be stored.
    (void)save_config(defaults);
    return defaults;
  }

  auto text = platform::read_text_file(path);
  if (!text) {
    log::warn(kLogTarget,
              "設定ファイルの読み込みに失敗: " + text.error() + ". デフォルトを使用します。");
    return default_config();
  }
  auto config = parse_config_json(*text);
  if (!config) {
    log::warn(kLogTarget,
              "設定ファイルの解析に失敗: " + config.error() + ". デフォルトを使用します。");
    return default_config();
  }
  return std::move(*config);
}

std::expected<void, std::string> save_config(const AppConfig& config) {
  const fs::path path = config_path();
  // Writing the record cannot fail, so there is no serialisation error to report.
  const std::string text = serialize_config_pretty(config);
  // Through a temporary file: a save cut off by a crash leaves the previous settings.
  if (auto written = platform::replace_file(path, text, kSettingsFileOptions); !written) {
    return std::unexpected("設定ファイルの書き込みに失敗: " + written.error().text());
  }
  return {};
}

}  // namespace mervane::config
