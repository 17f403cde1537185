#include "appcontext/application_context.hpp"

#include <charconv>
#include <utility>

#include "updater/update_settings.hpp"

// The application icon (icons/32x32.png), pulled into read-only data by the assembler.
asm(".section .rodata\n"
    ".balign 16\n"
    "mervane_window_icon_png:\n"
    ".incbin \"" MERVANE_WINDOW_ICON_PATH
    "\"\n"
    "mervane_window_icon_png_end:\n"
    ".previous\n");
extern "C" const unsigned char mervane_window_icon_png[];
extern "C" const unsigned char mervane_window_icon_png_end[];

namespace mervane::appcontext {

std::string SemanticVersion::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
  const char* pos = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (pos == end || *pos != '.') return std::nullopt;
      ++pos;
    }
    // A leading zero is not allowed in a version number part.
    if (pos != end && *pos == '0' && pos + 1 != end && pos[1] != '.') return std::nullopt;
    auto [next, error] = std::from_chars(pos, end, *parts[i]);
    if (error != std::errc() || next == pos) return std::nullopt;
    pos = next;
  }
  if (pos != end) return std::nullopt;
  return version;
}

ApplicationContext generate_app_context(AssetTable assets) {
  CompiledConfig config;
  config.product_name = "Mervane";
  config.version = "0.4.0";
  config.identifier = "com.mervane.desktop";
  config.frontend_dist = "../out";
  config.dev_url = "http://localhost:3000/";
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"};

  WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.title = "Mervane";
  main.width = 1200;
  main.height = 800;
  main.min_width = 900;
  main.min_height = 600;
  main.visible = false;      // shown by the set-up step once the loop runs
  main.decorations = false;  // the page draws its own title bar
  config.windows.push_back(main);

  // The update endpoint and the signing key are build settings; without an endpoint the list is
  // empty, so such a build never contacts an outside host.
  const std::string endpoint = updater::kUpdateEndpoint;
  nlohmann::json endpoints = nlohmann::json::array();
  if (!endpoint.empty()) endpoints.push_back(endpoint);
  config.plugins["updater"] = {{"endpoints", endpoints}, {"pubkey", updater::kUpdatePublicKey}};

  PackageInfo package;
  package.name = config.product_name;
  package.version = parse_semantic_version(config.version).value();
  package.authors = "you";
  package.description = "PDF図面並び替えアプリ";
  package.package_name = "mervane";

  return ApplicationContext{
      std::move(config),
      std::move(assets),
      std::span<const unsigned char>(
          mervane_window_icon_png,
          static_cast<std::size_t>(mervane_window_icon_png_end - mervane_window_icon_png)),
      std::move(package),
      application_command_grant(),
  };
}

}  // namespace mervane::appcontext
