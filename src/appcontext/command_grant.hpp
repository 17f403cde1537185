// Which plugin commands the page may call, and from where. The program's own commands are not in
// this table and need no grant; a plugin command is run only when a grant matches the caller.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mervane::appcontext {

struct Grant {
  bool local_only = true;       // only the application's own origin, never a remote page
  std::string window_pattern;   // glob over window labels ("main")
  std::string webview_pattern;  // glob over webview labels ("*": any)
};

struct Caller {
  bool local_origin = false;
  std::string window_label;
  std::string webview_label;
};

class CommandGrant {
 public:
  // Adds a grant for "plugin:<group>|<command>"; granting the same key twice changes nothing.
  void grant(std::string key, Grant grant);

  bool allows(std::string_view key, const Caller& caller) const;
  bool contains(std::string_view key) const { return grants_.contains(std::string(key)); }
  std::size_t size() const { return grants_.size(); }
  std::vector<std::string> keys() const;

 private:
  std::map<std::string, std::vector<Grant>, std::less<>> grants_;
};

// The application's grant table: 110 commands, each for window "main" from the own origin.
CommandGrant application_command_grant();

// Shell-style glob: '*' matches any run of characters, '?' one character.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace mervane::appcontext
