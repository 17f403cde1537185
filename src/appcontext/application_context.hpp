// The one compiled-in value the application is built from: the fixed configuration (names,
// version, identifier, the window, the updater's endpoint and key), the package information, the
// window icon, the embedded page and the table of plugin commands the page may call. Nothing of it
// is read from disk or changed at run time.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "appcontext/asset_table.hpp"
#include "appcontext/command_grant.hpp"

namespace mervane::appcontext {

struct WindowConfig {
  std::string label;
  std::string url;  // a key of the embedded page, without the leading "/"
  std::string title;
  int width = 0;  // initial inner size, logical pixels
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool visible = true;
  bool decorations = true;
  bool resizable = true;
  bool file_drop = true;
  bool zoom_hotkeys = false;
};

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string text() const;
};

// "1.2.3" (no pre-release or build part is used by this application).
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

struct CompiledConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::string frontend_dist;
  std::string dev_url;
  std::vector<std::string> bundle_icons;
  // Plugin settings by plugin name; only "updater" ({"endpoints": [...], "pubkey": "..."}).
  nlohmann::json plugins;
  std::optional<std::string> content_security_policy;  // none: documents are served unchanged
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct ApplicationContext {
  CompiledConfig config;
  AssetTable assets;
  // The window icon: the 32 x 32 application icon as PNG bytes.
  std::span<const unsigned char> default_window_icon_png;
  PackageInfo package_info;
  CommandGrant command_grant;
};

// Assembles the context from its literals; takes ownership of the asset table.
ApplicationContext generate_app_context(AssetTable assets);

}  // namespace mervane::appcontext
