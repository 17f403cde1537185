/*
 * Runs an update from the first question to the installed folder. check_for_update fetches the
 * manifest, compares versions and returns an Update; download_and_install takes that Update,
 * stores the package in a temporary file, verifies its signature and hands it to install_package.
 * The Update carries the options of the check, so both requests use the same proxy and headers.
 * Progress is reported through on_event while the download runs.
 */
#include "updater/updater.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "http/http_client.hpp"
#include "log/log.hpp"
#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"
#include "updater/minisign.hpp"
#include "updater/semantic_version.hpp"
#include "updater/update_manifest.hpp"
#include "updater/update_settings.hpp"

namespace mervane::updater {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kMaxManifestSize = 1 << 20;

std::expected<http::Client, std::string> client_for(const CheckOptions& options,
                                                    std::chrono::milliseconds timeout) {
  http::ClientSettings settings{
      .timeout = timeout, .user_agent = "Mervane-Updater/1.0", .headers = options.headers};
  if (options.proxy) {
    auto proxy = http::make_proxy(*options.proxy);
    if (!proxy) return std::unexpected(proxy.error().detailed_text());
    settings.proxy = std::move(*proxy);
  }
  auto client = http::Client::build(std::move(settings));
  if (!client) return std::unexpected(client.error().detailed_text());
  return std::move(*client);
}

// A private file beside nothing else: the download is kept only until it is installed or refused.
std::expected<fs::path, std::string> make_download_file(std::ofstream& out) {
  std::string pattern = (fs::temp_directory_path() / "mervane-update-XXXXXX").string();
  if (!platform::UniqueFd(mkstemp(pattern.data())))
    return std::unexpected("cannot store the update package: " + platform::os_error_text(errno));
  // mkstemp has created the file under an unused name with access for its owner alone; opening it
  // again by name keeps that mode.
  out.open(pattern, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected("cannot store the update package");
  return fs::path(pattern);
}

}  // namespace

// running_application is asked here, so the path is recorded before an installation with these
// settings can move the folder.
UpdaterSettings default_updater_settings() {
  return {.endpoint = kUpdateEndpoint,
          .public_key = kUpdatePublicKey,
          .current_version = kApplicationVersion,
          .platform = current_platform(),
          .target = running_application()};
}

std::expected<std::optional<Update>, std::string> check_for_update(const UpdaterSettings& settings,
                                                                   const CheckOptions& options) {
  if (settings.endpoint.empty())
    return std::unexpected("no update endpoint is configured in this build");
  auto client = client_for(options, options.timeout);
  if (!client) return std::unexpected(client.error());
  auto response = client->get(settings.endpoint, kMaxManifestSize);
  if (!response) return std::unexpected(response.error().detailed_text());
  auto manifest = parse_update_manifest(response->body, settings.platform);
  if (!manifest) return std::unexpected(manifest.error());
  const auto offered = parse_semantic_version(manifest->version);
  if (!offered)
    return std::unexpected("the update manifest's version \"" + manifest->version +
                           "\" is not valid");
  const auto running = parse_semantic_version(settings.current_version);
  if (!running) return std::unexpected("the application's version is not valid");
  // An equal version is nothing newer: for a running 0.5.0, an offered 0.5.0 or 0.5.0-beta.1 gives
  // an empty result, and 0.5.1 goes on.
  if (*offered <= *running) return std::optional<Update>();
  // Checked after the comparison, so a manifest without a package for this platform is an error
  // just when it announces a newer version.
  if (!manifest->package_url || !manifest->signature) {
    return std::unexpected("the update manifest offers no package for " + settings.platform);
  }
  return Update{.version = manifest->version,
                .current_version = settings.current_version,
                .notes = manifest->notes,
                .date = manifest->pub_date,
                .package_url = *manifest->package_url,
                .signature = *manifest->signature,
                .fetched_with = options};
}

std::expected<void, std::string> download_and_install(
    const UpdaterSettings& settings, const Update& update,
    const std::function<void(const DownloadEvent&)>& on_event, std::chrono::milliseconds timeout) {
  // Without a key nothing could be verified, so nothing is even downloaded.
  const auto key = parse_minisign_public_key(settings.public_key);
  if (!key) return std::unexpected(key.error());
  auto client = client_for(update.fetched_with, timeout);
  if (!client) return std::unexpected(client.error());

  std::ofstream out;
  const auto file = make_download_file(out);
  if (!file) return std::unexpected(file.error());
  // Removes the temporary file on each way out from here on, after a successful installation too.
  struct Cleanup {
    fs::path path;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  } cleanup{*file};

  // Tells a failed disk write from a failed transfer. Stopping the stream may make it report an
  // error of its own, so this flag is looked at before `downloaded`.
  bool write_failed = false;
  const http::StreamHandlers handlers{
      .on_head = [&](int,
                     std::optional<std::uint64_t> length) { on_event(DownloadStarted{length}); },
      .on_chunk =
          [&](std::span<const char> chunk) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            if (!out) {
              write_failed = true;
              return false;
            }
            on_event(DownloadProgress{chunk.size()});
            return true;
          }};
  const auto downloaded = client->stream(update.package_url, handlers);
  // close() writes out what is still buffered and sets the fail state if that fails, hence the
  // test of `out` further down. verify_minisign opens the file by its path and needs the full
  // contents there.
  out.close();
  if (write_failed) return std::unexpected("cannot store the update package");
  if (!downloaded) return std::unexpected(downloaded.error().detailed_text());
  if (!out) return std::unexpected("cannot store the update package");
  on_event(DownloadFinished{});

  // install_package does not check signatures itself, so this call has to stay ahead of it.
  if (auto verified = verify_minisign(*file, update.signature, *key); !verified) {
    log::error("app_lib", "[updater] update package refused: " + verified.error());
    return std::unexpected(verified.error());
  }
  if (auto installed = install_package(*file, settings.target); !installed) return installed;
  log::info("app_lib", "[updater] version " + update.version + " installed");
  return {};
}

}  // namespace mervane::updater
