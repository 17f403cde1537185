/*
 * Translates the desktop's proxy mode into one record, reading the main schema for the mode and
 * one child schema per protocol for manual entries. A schema is looked up before a settings object
 * is made from it, because g_settings_new ends the whole program when the schema is missing. Empty
 * strings count as unset throughout.
 */
#include "proxy/ie_proxy_config.hpp"

#include <gio/gio.h>

#include <memory>
#include <vector>

namespace mervane::proxy {
namespace {

constexpr const char* kSchema = "org.gnome.system.proxy";

struct ObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using SettingsPtr = std::unique_ptr<GSettings, ObjectDeleter>;

// TRUE extends the search to the parent sources, so schemas installed system-wide are found as
// well. The looked-up schema is a reference of our own and is released at once; only its existence
// matters.
bool schema_installed(const char* id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return false;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
  if (!schema) return false;
  g_settings_schema_unref(schema);
  return true;
}

std::string read_string(GSettings* settings, const char* key) {
  gchar* value = g_settings_get_string(settings, key);
  std::string text = value ? value : "";
  g_free(value);
  return text;
}

std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// "host:port" of one protocol's entry, or nothing when its host is not set.
std::optional<std::string> manual_entry(const char* protocol) {
  const std::string id = std::string(kSchema) + "." + protocol;
  if (!schema_installed(id.c_str())) return std::nullopt;
  SettingsPtr settings(g_settings_new(id.c_str()));
  const std::string host = read_string(settings.get(), "host");
  const int port = g_settings_get_int(settings.get(), "port");
  // A host without a usable port counts as not set: "proxy1" with port 0 gives no entry.
  if (host.empty() || port <= 0) return std::nullopt;
  // A bare IPv6 host needs brackets, or its colons would run into the port's: "::1" with port 3128
  // becomes "[::1]:3128".
  const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<std::string> manual_list() {
  std::vector<std::string> entries;
  auto add = [&](std::optional<std::string> entry) {
    if (!entry) return;
    // The same proxy is often entered for several protocols. With proxy1:8080 under both https and
    // http the list holds it once, at its first position.
    for (const auto& known : entries) {
      if (known == *entry) return;
    }
    entries.push_back(std::move(*entry));
  };
  // The update endpoint is HTTPS, so its proxy goes first.
  add(manual_entry("https"));
  add(manual_entry("http"));
  if (auto socks = manual_entry("socks")) add("socks5://" + *socks);
  std::string list;
  for (const auto& entry : entries) list += (list.empty() ? "" : ";") + entry;
  return non_empty(list);
}

}  // namespace

std::optional<IeProxyConfig> read_ie_proxy_config() {
  if (!schema_installed(kSchema)) return std::nullopt;
  SettingsPtr settings(g_settings_new(kSchema));
  const std::string mode = read_string(settings.get(), "mode");
  IeProxyConfig config;
  if (mode == "auto") {
    config.auto_config_url = non_empty(read_string(settings.get(), "autoconfig-url"));
    // Set only when the address is empty, so a record never asks for both auto-detection and a
    // script.
    config.auto_detect = !config.auto_config_url;
  } else if (mode == "manual") {
    config.proxy = manual_list();
  }
  return config;
}

}  // namespace mervane::proxy
