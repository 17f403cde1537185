/*
 * Picks out of the update manifest the version, notes, date and the package of one platform; a
 * version is required, while the other fields stay empty when absent or not text.
 */
#include "updater/update_manifest.hpp"

#include <sys/utsname.h>

#include <nlohmann/json.hpp>

namespace mervane::updater {
namespace {

std::optional<std::string> optional_text(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::string current_platform() {
  utsname name{};
  uname(&name);
  return std::string("linux-") + name.machine;
}

std::expected<UpdateManifest, std::string> parse_update_manifest(const std::string& json,
                                                                 const std::string& platform) {
  // The false turns exceptions off; broken JSON then comes back as a discarded value.
  const auto document = nlohmann::json::parse(json, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    return std::unexpected("the update manifest is not a JSON object");
  }
  UpdateManifest manifest;
  const auto version = optional_text(document, "version");
  if (!version) return std::unexpected("the update manifest has no version");
  manifest.version = *version;
  manifest.notes = optional_text(document, "notes");
  manifest.pub_date = optional_text(document, "pub_date");
  // A platform without an entry is not an error here: check_for_update complains about a missing
  // url or signature once it has found the version to be newer.
  const auto platforms = document.find("platforms");
  if (platforms != document.end() && platforms->is_object()) {
    const auto entry = platforms->find(platform);
    if (entry != platforms->end() && entry->is_object()) {
      manifest.package_url = optional_text(*entry, "url");
      manifest.signature = optional_text(*entry, "signature");
    }
  }
  return manifest;
}

}  // namespace mervane::updater
