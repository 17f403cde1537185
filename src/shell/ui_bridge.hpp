// The script that runs in the page before any of its own: it gives the page
// window.__MERVANE__ with invoke(name, args) (a fetch POST to /ipc/<name>), invokeBytes(name,
// args) (the same, for a command that answers bytes: an ArrayBuffer), listen(event,
// handler) (the handler gets the payload; listen returns the function that removes it) and
// emit(event, payload). The native side delivers events by calling its dispatch(event, payload),
// which answers whether the page had a listener for the event (the window), or through
// server-sent events at /events (the test host).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace mervane::shell {

// ui_bridge.js, compiled in.
std::string_view ui_bridge_script();

// The script that delivers one event to the page's listeners; its value is whether there was any
// (false also where the page has no bridge).
std::string event_dispatch_script(std::string_view event, const nlohmann::json& payload);

// `html` with `scripts` inserted as an inline script at the start of its <head> (or of the
// document when it has none), for hosts that cannot run scripts at document start.
std::string inject_scripts_into_html(std::string html, std::string_view scripts);

}  // namespace mervane::shell
