// The updater: asks the update endpoint whether a newer release exists, then downloads its package
// with progress events, verifies its signature against the built-in key and only then installs it
// in place of the application folder. The restart that follows is the start-up's
// (startup::restart_process, behind the process plugin's "restart").
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "updater/package_install.hpp"

namespace mervane::updater {

struct UpdaterSettings {
  std::string endpoint;
  std::string public_key;
  std::string current_version;
  std::string platform;
  InstallTarget target;
};

// The built-in endpoint and key, this version and platform, and the running application's folder.
UpdaterSettings default_updater_settings();

struct CheckOptions {
  std::chrono::milliseconds timeout{30000};
  std::vector<std::pair<std::string, std::string>> headers{};
  // A proxy URL; without one the proxy environment variables apply.
  std::optional<std::string> proxy{};
};

// A newer release found by a check, with what is needed to fetch it the same way.
struct Update {
  std::string version;
  std::string current_version;
  std::optional<std::string> notes{};
  std::optional<std::string> date{};
  std::string package_url;
  std::string signature;
  CheckOptions fetched_with{};
};

struct DownloadStarted {
  std::optional<std::uint64_t> content_length;
};
struct DownloadProgress {
  std::uint64_t chunk_length;
};
struct DownloadFinished {};
using DownloadEvent = std::variant<DownloadStarted, DownloadProgress, DownloadFinished>;

// The newer update, none when the endpoint offers nothing newer, or an error text.
std::expected<std::optional<Update>, std::string> check_for_update(const UpdaterSettings& settings,
                                                                   const CheckOptions& options);

// Events: Started once, Progress per received chunk, Finished when the download is complete (before
// the signature check and the installation). On any error the application folder is unchanged.
std::expected<void, std::string> download_and_install(
    const UpdaterSettings& settings, const Update& update,
    const std::function<void(const DownloadEvent&)>& on_event, std::chrono::milliseconds timeout);

}  // namespace mervane::updater
