// The bridge between the page and the native side; see ui_bridge.hpp.
(() => {
  if (window.__MERVANE__) return;
  const listeners = new Map();
  const recentEvents = [];
  let nextId = 1;

  // Delivers an event to its listeners; answers whether there was any (the shell closes the
  // window itself when a close request finds none).
  function dispatch(event, payload) {
    // Kept for diagnostics and tests; listeners registered later do not get these.
    recentEvents.push({ event, payload });
    if (recentEvents.length > 50) recentEvents.shift();
    const handlers = listeners.get(event);
    if (!handlers || handlers.size === 0) return false;
    for (const handler of [...handlers.values()]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
    return true;
  }

  function post(cmd, args, headers) {
    const bytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    return fetch("/ipc/" + encodeURIComponent(cmd), {
      method: "POST",
      headers: { "Content-Type": bytes ? "application/octet-stream" : "application/json", ...headers },
      body: bytes ? args : JSON.stringify(args ?? {}),
    });
  }

  // A refusal is always text: the error as the native side wrote it.
  async function refusal(response) {
    const text = await response.text();
    try {
      const value = JSON.parse(text);
      return typeof value === "string" ? value : text;
    } catch {
      return text;
    }
  }

  async function invoke(cmd, args = {}) {
    const response = await post(cmd, args, {});
    if (!response.ok) throw await refusal(response);
    const text = await response.text();
    let value = null;
    if (text !== "") {
      try {
        value = JSON.parse(text);
      } catch {
        value = text;
      }
    }
    return value;
  }

  // A command that answers bytes (a file's contents), asked for them raw: an ArrayBuffer, without
  // the Base64 text and the JSON string around it.
  async function invokeBytes(cmd, args = {}) {
    const response = await post(cmd, args, { Accept: "application/octet-stream" });
    if (!response.ok) throw await refusal(response);
    return response.arrayBuffer();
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
    return invoke("plugin:event|emit", { event, payload });
  }

  Object.defineProperty(window, "__MERVANE__", {
    value: Object.freeze({ invoke, invokeBytes, listen, emit, dispatch, recentEvents }),
    configurable: false,
    writable: false,
  });

  if (location.protocol === "http:" || location.protocol === "https:") {
    const source = new EventSource("/events");
    source.onmessage = (message) => {
      const { event, payload } = JSON.parse(message.data);
      dispatch(event, payload);
    };
  }
})();
