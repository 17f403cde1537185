// Runs in the page before its own scripts. Errors that reach the window become events; console
// messages become breadcrumbs (the latest 100 also go to the native side, so that a native crash
// report shows what the page did last). The native side writes the release name over the quoted
// marker that `release` starts with.
(function () {
  if (window.__MERVANE_CRASH_BRIDGE__) return;
  window.__MERVANE_CRASH_BRIDGE__ = true;
  var release = "@RELEASE@";
  var crumbs = [];
  function invoke(command, args) {
    var bridge = window.__MERVANE__;
    if (!bridge || typeof bridge.invoke !== "function") return;
    try {
      Promise.resolve(bridge.invoke(command, args)).catch(function () {});
    } catch {
      // Reporting must never break the page.
    }
  }
  function text(value) {
    if (value instanceof Error) return value.name + ": " + value.message;
    if (typeof value === "string") return value;
    try {
      return JSON.stringify(value);
    } catch {
      return String(value);
    }
  }
  function addCrumb(crumb) {
    crumb.timestamp = Date.now() / 1000;
    crumbs.push(crumb);
    if (crumbs.length > 100) crumbs.shift();
    invoke("plugin:sentry|breadcrumb", { breadcrumb: crumb });
  }
  ["log", "info", "warn", "error"].forEach(function (level) {
    var original = console[level];
    console[level] = function () {
      try {
        var message = Array.prototype.map.call(arguments, text).join(" ");
        // A failing bridge call that logs must not feed itself.
        if (message.indexOf("plugin:sentry") < 0)
          addCrumb({
            type: "default",
            category: "console",
            level: level === "warn" ? "warning" : level,
            message: message,
          });
      } catch {
        // Reporting must never break the page's own logging.
      }
      return original.apply(console, arguments);
    };
  });
  function frames(error) {
    var stack = error && typeof error.stack === "string" ? error.stack.split("\n") : [];
    var out = [];
    stack.forEach(function (line) {
      var m = /^\s*(?:at\s+)?(?:(.*?)[@ (]+)?((?:[a-z]+:)?\/\/?[^\s)]*?):(\d+):(\d+)\)?\s*$/.exec(line);
      if (m) out.push({ function: m[1] || "?", filename: m[2], lineno: +m[3], colno: +m[4], in_app: true });
    });
    return out.reverse();
  }
  function report(error, fallbackMessage, mechanism) {
    var id = (crypto.randomUUID ? crypto.randomUUID() : String(Math.random()).slice(2)).replace(/-/g, "");
    var event = {
      event_id: id,
      timestamp: Date.now() / 1000,
      platform: "javascript",
      level: "error",
      release: release,
      request: { url: String(location.href) },
      exception: {
        values: [
          {
            type: (error && error.name) || "Error",
            value: (error && error.message) || fallbackMessage || "",
            stacktrace: { frames: frames(error) },
            mechanism: { type: mechanism, handled: false },
          },
        ],
      },
      breadcrumbs: { values: crumbs.slice() },
    };
    var payload = JSON.stringify(event);
    var length = new TextEncoder().encode(payload).length;
    var envelope =
      JSON.stringify({ event_id: id, sent_at: new Date().toISOString() }) +
      "\n" +
      JSON.stringify({ type: "event", length: length }) +
      "\n" +
      payload +
      "\n";
    invoke("plugin:sentry|envelope", { envelope: envelope });
  }
  window.addEventListener("error", function (e) {
    report(e.error, e.message, "onerror");
  });
  window.addEventListener("unhandledrejection", function (e) {
    var reason = e.reason;
    report(reason instanceof Error ? reason : null, text(reason), "onunhandledrejection");
  });
})();
