// The update manifest published at the update endpoint, a JSON object:
//   {"version": "0.5.0", "notes": "...", "pub_date": "2025-01-31T00:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://.../mervane.tar.gz", "signature": "..."}}}
// One package per platform: a gzip-compressed tar archive of the application folder's contents,
// with its minisign signature (see minisign.hpp).
#pragma once

#include <expected>
#include <optional>
#include <string>

namespace mervane::updater {

struct UpdateManifest {
  std::string version;
  std::optional<std::string> notes{};
  std::optional<std::string> pub_date{};
  // Of this machine's platform; absent when the manifest offers no package for it.
  std::optional<std::string> package_url{};
  std::optional<std::string> signature{};
};

// "linux-x86_64", "linux-aarch64", ...
std::string current_platform();

std::expected<UpdateManifest, std::string> parse_update_manifest(const std::string& json,
                                                                 const std::string& platform);

}  // namespace mervane::updater
