// The real window (GTK + WebKitGTK, under Xvfb), driven through WebKitWebDriver over plain
// WebDriver HTTP: each session starts the application with its automation flag and the given
// arguments, with settings folders of its own.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const artifactDir = process.env.MERVANE_TEST_ARTIFACTS ?? join(process.cwd(), "test-artifacts");

function freePort() {
  return new Promise((resolve) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** Polls `read` until it answers something other than undefined; its errors count as not yet. */
export async function until(read, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    try {
      const value = await read();
      if (value !== undefined) return value;
    } catch (error) {
      if (Date.now() > end) throw error;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

/** Starts WebKitWebDriver and a window of `app` with `args`; answers the session's helpers. */
export async function startWindow(app, args = []) {
  const home = mkdtempSync(join(tmpdir(), "mervane-window-"));
  for (const folder of ["config", "data", "runtime"]) mkdirSync(join(home, folder), { mode: 0o700 });
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    stdio: "inherit",
    env: {
      ...process.env,
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_DATA_HOME: join(home, "data"),
      XDG_RUNTIME_DIR: join(home, "runtime"),
      NO_AT_BRIDGE: "1",
      GSETTINGS_BACKEND: "memory",
    },
  });

  async function webdriver(method, path, body) {
    const response = await fetch(base + path, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  }

  let session;
  const close = async () => {
    if (session) await webdriver("DELETE", session).catch(() => {});
    driver.kill("SIGTERM");
    rmSync(home, { recursive: true, force: true });
  };
  try {
    await until(async () => ((await webdriver("GET", "/status")).ready ? true : undefined), 10_000, "WebKitWebDriver");
    const created = await webdriver("POST", "/session", {
      capabilities: {
        alwaysMatch: { "webkitgtk:browserOptions": { binary: app, args: ["--automation", ...args] } },
      },
    });
    session = `/session/${created.sessionId}`;
  } catch (error) {
    await close();
    throw error;
  }

  /** The first element matching a CSS selector, or undefined. */
  const find = async (selector) => {
    const found = await webdriver("POST", `${session}/elements`, { using: "css selector", value: selector });
    return found.length > 0 ? Object.values(found[0])[0] : undefined;
  };
  return {
    session,
    /** The process id of WebKitWebDriver, whose child the application is. */
    driverPid: driver.pid,
    webdriver,
    find,
    text: (id) => webdriver("GET", `${session}/element/${id}/text`),
    click: (id) => webdriver("POST", `${session}/element/${id}/click`, {}),
    run: (script, args = []) => webdriver("POST", `${session}/execute/sync`, { script, args }),
    screenshot: async () => Buffer.from(await webdriver("GET", `${session}/screenshot`), "base64"),
    close,
  };
}
