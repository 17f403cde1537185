// The updater as the page calls it: a check that answers an update handle (an id with the release's
// details) or null, and the download-and-install of a handle, reporting progress as events
// {"event": "Started", "data": {"contentLength": n|null}}, {"event": "Progress", "data":
// {"chunkLength": n}} and {"event": "Finished"}. Arguments and answers are JSON.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "updater/updater.hpp"

namespace mervane::updater {

class UpdaterCommands {
 public:
  explicit UpdaterCommands(UpdaterSettings settings) : settings_(std::move(settings)) {}

  // Arguments: "timeout" (ms, optional), "headers" (object or list of [name, value]), "proxy"
  // (optional). Answers null, or {"rid", "currentVersion", "version", "date", "body"}.
  std::expected<nlohmann::json, std::string> check(const nlohmann::json& args);

  // Arguments: "rid" from a check, "timeout" (ms, optional). Answers null when installed.
  std::expected<nlohmann::json, std::string> download_and_install(
      const nlohmann::json& args, const std::function<void(const nlohmann::json& event)>& emit);

 private:
  UpdaterSettings settings_;
  std::mutex mutex_;
  std::map<std::uint64_t, Update> updates_;
  std::uint64_t next_rid_ = 1;
};

}  // namespace mervane::updater
