// The remembered size, place and state of each window, kept in ".window-state.json" in the
// application's folder of the per-user roaming folder, so the window reopens as it was left.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace mervane::shell {

struct WindowState {
  int width = 0;  // inner size, logical pixels
  int height = 0;
  int x = 0;
  int y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = false;
  bool fullscreen = false;

  bool operator==(const WindowState&) const = default;
};

using WindowStates = std::map<std::string, WindowState>;

// "<roaming>/<identifier>/.window-state.json"; none when no home folder is known.
std::optional<std::filesystem::path> window_state_path(const std::string& identifier);

// The stored states; a missing or unreadable file gives none (the window opens at its defaults).
WindowStates load_window_states(const std::filesystem::path& file);

// Replaces the file with `states`, atomically (a half-written file would lose the state).
std::expected<void, std::string> save_window_states(const std::filesystem::path& file,
                                                    const WindowStates& states);

}  // namespace mervane::shell
