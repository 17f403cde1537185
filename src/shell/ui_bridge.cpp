/*
 * Writes the script that delivers one event to the page, and places scripts in a page's HTML.
 */
#include "shell/ui_bridge.hpp"

#include <algorithm>
#include <cctype>

namespace mervane::shell {

// Comparing with true keeps the value a boolean: without a bridge the optional call gives
// undefined, and the result is false.
std::string event_dispatch_script(std::string_view event, const nlohmann::json& payload) {
  return "window.__MERVANE__?.dispatch(" + nlohmann::json(event).dump() + ", " + payload.dump() +
         ") === true;";
}

std::string inject_scripts_into_html(std::string html, std::string_view scripts) {
  // "</script" inside the scripts would end the element early.
  std::string body(scripts);
  // The step of 3 passes the longer replacement, so it is not scanned again.
  for (std::size_t pos = 0; (pos = body.find("</", pos)) != std::string::npos; pos += 3) {
    body.replace(pos, 2, "<\\/");
  }
  const std::string element = "<script>" + body + "</script>";

  std::string lower = html;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::size_t at = lower.find("<head");
  if (at != std::string::npos) {
    at = lower.find('>', at);
    // A head tag that is never closed falls back to the start of the document.
    at = at == std::string::npos ? 0 : at + 1;
  } else {
    at = 0;
  }
  html.insert(at, element);
  return html;
}

}  // namespace mervane::shell
