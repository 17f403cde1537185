// The real window (GTK + WebKitGTK, under Xvfb) shows the page: the application is started with its
// automation flag through WebKitWebDriver, spoken to over plain WebDriver HTTP.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, it } from "node:test";

const app = process.env.MERVANE_APP;

function freePort() {
  return new Promise((resolve) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function until(read, timeoutMs, what) {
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

let driver;
let base;
let home;
let session;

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

before(async () => {
  assert.ok(app, "MERVANE_APP names the mervane executable");
  home = mkdtempSync(join(tmpdir(), "mervane-window-"));
  for (const folder of ["config", "data", "runtime"]) mkdirSync(join(home, folder), { mode: 0o700 });
  const port = await freePort();
  base = `http://127.0.0.1:${port}`;
  driver = spawn("WebKitWebDriver", [`--port=${port}`], {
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
  await until(async () => ((await webdriver("GET", "/status")).ready ? true : undefined), 10_000, "WebKitWebDriver");
  const created = await webdriver("POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: app, args: ["--automation"] } } },
  });
  session = `/session/${created.sessionId}`;
});

after(async () => {
  if (session) await webdriver("DELETE", session).catch(() => {});
  driver?.kill("SIGTERM");
  if (home) rmSync(home, { recursive: true, force: true });
});

it("opens the application's window with the page's title bar", async () => {
  const header = await until(
    async () =>
      (await webdriver("POST", `${session}/element`, { using: "css selector", value: "header" })) ?? undefined,
    20_000,
    "the title bar",
  );
  const id = Object.values(header)[0];
  const text = await webdriver("GET", `${session}/element/${id}/text`);
  assert.match(text, /Mervane/);
  assert.match(text, /Beta/i);
  assert.equal(await webdriver("GET", `${session}/title`), "Mervane");

  const artifacts = process.env.MERVANE_TEST_ARTIFACTS ?? join(process.cwd(), "test-artifacts");
  mkdirSync(artifacts, { recursive: true });
  const png = await webdriver("GET", `${session}/screenshot`);
  writeFileSync(join(artifacts, "window-first-start.png"), Buffer.from(png, "base64"));
});
