/*
 * Decides whether a caller may run a plugin command. A constant list of groups is turned into one
 * key per command, all with the same grant, and a check looks the key up and tests its grants one
 * by one. A key without an entry is refused, so a new command stays closed until it is added to
 * the list.
 */
#include "appcontext/command_grant.hpp"

#include <initializer_list>
#include <utility>

namespace mervane::appcontext {

// Grants under one key are alternatives, so a second one with other conditions widens access. One
// that equals an existing grant in all three fields is dropped, which keeps the list free of
// repeats.
void CommandGrant::grant(std::string key, Grant grant) {
  auto& list = grants_[std::move(key)];
  for (const auto& existing : list) {
    if (existing.local_only == grant.local_only &&
        existing.window_pattern == grant.window_pattern &&
        existing.webview_pattern == grant.webview_pattern) {
      return;
    }
  }
  list.push_back(std::move(grant));
}

// The key must match exactly; patterns apply only to the labels. All three conditions have to hold
// within the same grant, and the first grant that fits decides.
bool CommandGrant::allows(std::string_view key, const Caller& caller) const {
  auto it = grants_.find(key);
  if (it == grants_.end()) return false;
  for (const auto& grant : it->second) {
    // A grant without local_only accepts both local and remote callers.
    if (grant.local_only && !caller.local_origin) continue;
    if (!glob_match(grant.window_pattern, caller.window_label)) continue;
    if (!glob_match(grant.webview_pattern, caller.webview_label)) continue;
    return true;
  }
  return false;
}

// The keys come out sorted, since the map is ordered.
std::vector<std::string> CommandGrant::keys() const {
  std::vector<std::string> out;
  for (const auto& [key, list] : grants_) out.push_back(key);
  return out;
}

// Matches the whole text, not a part of it, without recursion. `star` remembers the last '*' and
// `mark` the text position up to which it has swallowed characters. For "*b" on "abb" the star
// first takes nothing, then "a", then "ab", and the last "b" matches.
bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p, ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last '*' takes one more character and matching starts again right after
      // it. Earlier stars need no second try, as the last one can absorb whatever they would have.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern left over means that the text ran out first: "main?" does not match "main".
  return p == pattern.size();
}

namespace {

// One plugin and its commands; the plugin name becomes the part of the key before the "|".
struct Group {
  std::string_view name;
  std::initializer_list<std::string_view> commands;
};

// The resolved capability: the core's default set, the six window commands the title bar needs,
// the default sets of dialog, updater, window-state and the crash-report bridge, shell's open and
// process's restart. Nothing else is reachable from the page.
const std::initializer_list<Group> kGranted{
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version",
      "shell_version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
      "set_visible"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"available_monitors",
      "close",
      "current_monitor",
      "cursor_position",
      "destroy",
      "get_all_windows",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "minimize",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "set_focus",
      "start_dragging",
      "theme",
      "title",
      "toggle_maximize"}},
    {"dialog", {"ask", "confirm", "message", "open", "save"}},
    {"shell", {"open"}},
    {"process", {"restart"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
    {"window-state", {"filename", "restore_state", "save_window_state"}},
    {"sentry", {"breadcrumb", "envelope"}},
};

}  // namespace

CommandGrant application_command_grant() {
  CommandGrant table;
  for (const auto& group : kGranted) {
    for (auto command : group.commands) {
      // Group "shell" with command "open" becomes "plugin:shell|open". The key has to be spelled
      // as the callers of allows spell it, or the lookup refuses the command.
      table.grant("plugin:" + std::string(group.name) + "|" + std::string(command),
                  Grant{true, "main", "*"});
    }
  }
  return table;
}

}  // namespace mervane::appcontext
