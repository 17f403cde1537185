/*
 * Builds the JavaScript text that joins the page to the native side. The bridge script installs
 * window.__MERVANE__, whose invoke() posts calls to /ipc and whose dispatch() hands events to the
 * listeners. event_dispatch_script() writes a call to that dispatch(), and
 * inject_scripts_into_html() places scripts in a document. The bridge has to be in place before an
 * event script runs, or the event is lost.
 */
#include "shell/page_bridge.hpp"

#include <algorithm>
#include <cctype>

namespace mervane::shell {

std::string_view page_bridge_script() {
  // A second run returns at once and keeps the listeners already registered. dispatch() walks a
  // copy of the handlers, and one that throws does not stop the rest. invoke() throws the parsed
  // answer of a failed call, or its raw text when that is not JSON.
  return R"JS((() => {
  if (window.__MERVANE__) return;
  const listeners = new Map();
  const recentEvents = [];
  let nextId = 1;

  function dispatch(event, payload) {
    // Kept for diagnostics and tests; listeners registered later do not get these.
    recentEvents.push({ event, payload });
    if (recentEvents.length > 50) recentEvents.shift();
    const handlers = listeners.get(event);
    if (!handlers || handlers.size === 0) {
      // Nobody on the page can refuse the close request: close, as a page without the
      // listener would expect.
      if (event === 'close-requested') invoke('plugin:window|destroy').catch(console.error);
      return;
    }
    for (const [id, handler] of [...handlers]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  }

  async function invoke(cmd, args = {}) {
    const bytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    const response = await fetch('/ipc/' + encodeURIComponent(cmd), {
      method: 'POST',
      headers: { 'Content-Type': bytes ? 'application/octet-stream' : 'application/json' },
      body: bytes ? args : JSON.stringify(args ?? {}),
    });
    const text = await response.text();
    let value;
    try {
      value = JSON.parse(text);
    } catch {
      value = text;
    }
    if (response.ok) return value;
    throw value;
  }

  function listen(event, handler) {
    let handlers = listeners.get(event);
    if (!handlers) listeners.set(event, (handlers = new Map()));
    const id = nextId++;
    handlers.set(id, handler);
    return () => {
      handlers.delete(id);
    };
  }

  function emit(event, payload) {
    return invoke('plugin:event|emit', { event, payload });
  }

  Object.defineProperty(window, '__MERVANE__', {
    value: Object.freeze({ invoke, listen, emit, dispatch, recentEvents }),
    configurable: false,
    writable: false,
  });

  if (location.protocol === 'http:' || location.protocol === 'https:') {
    const source = new EventSource('/events');
    source.onmessage = (message) => {
      const { event, payload } = JSON.parse(message.data);
      dispatch(event, payload);
    };
  }
})();
)JS";
}

// Both values are dumped as JSON, so quotes and backslashes arrive escaped: "saved" with {"n":1}
// gives dispatch("saved", {"n":1}). Text that is not valid UTF-8 makes dump() throw.
std::string event_dispatch_script(std::string_view event, const nlohmann::json& payload) {
  return "window.__MERVANE__ && window.__MERVANE__.dispatch(" + nlohmann::json(event).dump() +
         ", " + payload.dump() + ");";
}

std::string inject_scripts_into_html(std::string html, std::string_view scripts) {
  // "</script" inside the scripts would end the element early.
  std::string body(scripts);
  // Each match grows from two to three characters, so the search resumes after the replacement;
  // inside a JavaScript string the added backslash changes nothing.
  for (std::size_t pos = 0; (pos = body.find("</", pos)) != std::string::npos; pos += 3) {
    body.replace(pos, 2, "<\\/");
  }
  const std::string element = "<script>" + body + "</script>";

  // Lowering byte by byte keeps the length, so offsets found in the copy fit html: with the head
  // tag at 6 and its ">" at 11, the element goes in at 12.
  std::string lower = html;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::size_t at = lower.find("<head");
  if (at != std::string::npos) {
    at = lower.find('>', at);
    at = at == std::string::npos ? 0 : at + 1;
  } else {
    at = 0;
  }
  html.insert(at, element);
  return html;
}

}  // namespace mervane::shell
