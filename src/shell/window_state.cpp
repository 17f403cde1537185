/*
 * Turns the stored window states into a JSON object keyed by window label and back again. Loading
 * is forgiving: whatever cannot be used is left out, so the caller gets a smaller or empty map and
 * no error. Saving is strict and hands back the text of the first failure.
 */
#include "shell/window_state.hpp"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/file_replacement.hpp"
#include "platform/folders.hpp"
#include "platform/os_error.hpp"
#include "platform/whole_file.hpp"

namespace mervane::shell {

std::optional<std::filesystem::path> window_state_path(const std::string& identifier) {
  auto base = platform::roaming_data_dir();
  if (!base) return std::nullopt;
  return *base / identifier / ".window-state.json";
}

WindowStates load_window_states(const std::filesystem::path& file) {
  const auto text = platform::read_whole_file_string(file);
  if (!text) return {};
  // With exceptions switched off, malformed text gives a discarded value, which the is_object()
  // test below turns away like an array or a number.
  auto json = nlohmann::json::parse(*text, nullptr, false);
  WindowStates states;
  if (!json.is_object()) return states;
  for (const auto& [label, value] : json.items()) {
    if (!value.is_object()) continue;
    try {
      WindowState s;
      // Width and height must be present. The other keys fall back to their defaults when absent,
      // but a value of the wrong type, such as "x": "left", throws and drops the whole entry.
      s.width = value.at("width").get<int>();
      s.height = value.at("height").get<int>();
      s.x = value.value("x", 0);
      s.y = value.value("y", 0);
      s.maximized = value.value("maximized", false);
      s.visible = value.value("visible", true);
      s.decorated = value.value("decorated", false);
      s.fullscreen = value.value("fullscreen", false);
      if (s.width > 0 && s.height > 0) states[label] = s;
    } catch (const nlohmann::json::exception&) {
      // A damaged entry is forgotten; the window opens at its defaults.
    }
  }
  return states;
}

std::expected<void, std::string> save_window_states(const std::filesystem::path& file,
                                                    const WindowStates& states) {
  // Starts as an empty object, so an empty map is written as {} and labels missing from `states`
  // disappear from the file.
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [label, s] : states) {
    json[label] = {{"width", s.width},
                   {"height", s.height},
                   {"x", s.x},
                   {"y", s.y},
                   {"maximized", s.maximized},
                   {"visible", s.visible},
                   {"decorated", s.decorated},
                   {"fullscreen", s.fullscreen}};
  }
  // The folder may not exist yet on a first save; one that is already there is no error.
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return std::unexpected(platform::os_error_text(error));
  if (auto done = platform::replace_file(file, json.dump(2)); !done) {
    return std::unexpected(done.error().text());
  }
  return {};
}

}  // namespace mervane::shell
