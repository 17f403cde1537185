// End-to-end harness: the real native side (mervane-testhost) serving the built page on
// 127.0.0.1, driven in Debian's Chromium through playwright-core. Every test gets its own test
// host (fresh settings folders) and its own browser profile.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { build } from "esbuild";
import { chromium } from "playwright-core";

const CHROMIUM = "/usr/bin/chromium";
const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export const artifactDir = process.env.MERVANE_TEST_ARTIFACTS ?? join(process.cwd(), "test-artifacts");

/** Starts the test host; resolves once it has printed its address. */
async function startTestHost(home, extraEnv, binary = process.env.MERVANE_TESTHOST) {
  if (!binary) throw new Error("MERVANE_TESTHOST names the mervane-testhost executable");
  const env = {
    ...process.env,
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_DATA_HOME: join(home, "data"),
    XDG_RUNTIME_DIR: join(home, "runtime"),
    GSETTINGS_BACKEND: "memory",
    ...extraEnv,
  };
  for (const folder of ["config", "data", "runtime"]) mkdirSync(join(home, folder), { recursive: true, mode: 0o700 });
  const child = spawn(binary, [], { env, stdio: ["ignore", "pipe", "inherit"] });
  const firstLine = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once("line", resolve);
    child.once("exit", (code) => reject(new Error(`mervane-testhost ended with ${code} before printing its address`)));
    setTimeout(() => reject(new Error("mervane-testhost printed no address within 20 s")), 20_000);
  });
  const url = new URL(firstLine.trim());
  return { child, url: url.href, origin: url.origin, token: url.searchParams.get("token") };
}

/**
 * One test's world: test host, browser profile and page, with helpers for the host's test API.
 * `env` adds to the host's environment; `browser` adds options of the browser context; `testhost`
 * replaces the test host's executable (a link to it beside other resources).
 */
export async function openSession({ env = {}, browser = {}, testhost } = {}) {
  const home = mkdtempSync(join(tmpdir(), "mervane-e2e-"));
  const host = await startTestHost(home, env, testhost);
  const profile = join(home, "chromium-profile");
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 1200, height: 800 },
    ...browser,
  });
  const page = context.pages()[0] ?? (await context.newPage());
  const consoleErrors = [];
  page.on("pageerror", (error) => consoleErrors.push(String(error)));

  async function api(path, body) {
    const response = await fetch(host.origin + path, {
      method: body === undefined ? "GET" : "POST",
      headers: { "X-Test-Token": host.token, "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`${path}: ${response.status} ${await response.text()}`);
    return response.json();
  }

  return {
    page,
    /** The browser's profile folder: it names this session's browser among the machine's. */
    profile,
    consoleErrors,
    api,
    /** Opens the address the host printed (it sets the token cookie for the page's own requests). */
    open: () => page.goto(host.url),
    windowReport: () => api("/test/window"),
    emit: (event, payload = null) => api("/test/emit", { event, payload }),
    async close() {
      await context.close();
      host.child.kill("SIGTERM");
      await new Promise((resolve) => (host.child.exitCode !== null ? resolve() : host.child.once("exit", resolve)));
      rmSync(home, { recursive: true, force: true });
    },
  };
}

/** Accepts the terms dialog the way a user does (first box ticked, consent as given). */
export async function acceptTerms(page, { consent = true } = {}) {
  await page
    .getByRole("checkbox", { name: "上記の免責事項を確認し、利用規約およびプライバシーポリシーに同意します" })
    .click();
  if (!consent) {
    await page
      .getByRole("checkbox", { name: "OCR精度・利用状況データの送信に同意します（任意・アプリ設定から変更可能）" })
      .click();
  }
  await page.getByRole("button", { name: "同意する" }).click();
  await page.getByRole("dialog").waitFor({ state: "detached" });
}

/** Polls `read` until `accept` holds or the time is up; answers the last value read. */
export async function eventually(read, accept, timeoutMs = 5000) {
  const end = Date.now() + timeoutMs;
  let value = await read();
  while (!accept(value) && Date.now() < end) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    value = await read();
  }
  return value;
}

/**
 * Waits until the settings view's region canvas shows its sheet (landscape; the placeholder is
 * portrait) and answers the viewport point of a position given in fractions of the canvas.
 */
export async function regionCanvasPoint(page) {
  const canvas = page.getByTestId("region-canvas");
  await eventually(
    () => canvas.evaluate((element) => element.width > element.height),
    (landscape) => landscape,
    20_000,
  );
  const box = await canvas.boundingBox();
  return (fx, fy) => [box.x + fx * box.width, box.y + fy * box.height];
}

/**
 * Opens `path` through the start-up event. The page takes the event only once its renderer has
 * loaded (one sent before is lost, as from the window), which takes a while on a busy machine: the
 * event is sent again until `opened(timeoutMs)`, a wait that fails when it times out, succeeds.
 */
export async function openFromArgs(session, path, opened) {
  for (let attempt = 0; attempt < 4; attempt++) {
    await session.emit("open-file-from-args", path);
    const isOpen = await opened(20_000).then(
      () => true,
      () => false,
    );
    if (isOpen) return;
  }
  throw new Error(`${path} did not open`);
}

/**
 * Serves `e2e/<name>.mjs`, bundled, to the page as `/__e2e/<name>.js`, so a test can import code of
 * its own into the page (`await import("/__e2e/<name>.js")`).
 */
export async function serveTestModule(page, name) {
  const bundle = await build({
    entryPoints: [join(import.meta.dirname, `${name}.mjs`)],
    bundle: true,
    format: "esm",
    write: false,
    logLevel: "silent",
  });
  await page.route(`**/__e2e/${name}.js`, (route) =>
    route.fulfill({ contentType: "text/javascript", body: bundle.outputFiles[0].text }),
  );
}
