// The real window (GTK + WebKitGTK, under Xvfb), driven through WebKitWebDriver over plain
// WebDriver HTTP: each session starts the application with its automation flag and the given
// arguments, with settings folders of its own.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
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

/**
 * Starts a virtual display of the test's own, for a test that moves the pointer or runs a window
 * manager and so must not meet the windows of tests beside it. Answers its name (":N") once it
 * takes clients, and `stop`.
 */
export function startDisplay({ width = 1400, height = 1000 } = {}) {
  const server = spawn("Xvfb", ["-displayfd", "3", "-nolisten", "tcp", "-screen", "0", `${width}x${height}x24`], {
    stdio: ["ignore", "ignore", "inherit", "pipe"],
  });
  return new Promise((resolve, reject) => {
    let text = "";
    server.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve({ display: `:${text.trim()}`, stop: () => server.kill("SIGTERM") });
    });
    server.on("exit", (code) => reject(new Error(`Xvfb ended (${code})`)));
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

/** Polls `read` until `accept` holds for its value, which it answers. */
export function waitFor(read, accept, what, timeoutMs = 15_000) {
  return until(
    async () => {
      const value = await read();
      return accept(value) ? value : undefined;
    },
    timeoutMs,
    what,
  );
}

/** The processes below `pid` (the driver's: the application and its web processes), each as { pid, name, state }. */
export function descendants(pid) {
  const processes = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const nameEnd = stat.lastIndexOf(")");
      const [state, parent] = stat.slice(nameEnd + 2).split(" ");
      processes.push({
        pid: Number(entry),
        parent: Number(parent),
        name: stat.slice(stat.indexOf("(") + 1, nameEnd),
        state,
      });
    } catch {
      // ended meanwhile
    }
  }
  const found = [];
  const below = (id) => {
    for (const child of processes.filter((p) => p.parent === id)) {
      found.push(child);
      below(child.pid);
    }
  };
  below(pid);
  return found;
}

/** WebDriver's codes of the keys the window tests press. */
export const KEY = {
  Control: "\uE009",
  Shift: "\uE008",
  Delete: "\uE017",
  Home: "\uE011",
  End: "\uE010",
  Space: "\uE00D",
  Escape: "\uE00C",
  Enter: "\uE007",
};

/**
 * The settings folders of a window, made for it by startWindow or beforehand by the test, which
 * then can start windows one after another on the same settings. `config` becomes the stored
 * settings file.
 */
export function windowHome({ config } = {}) {
  const home = mkdtempSync(join(tmpdir(), "mervane-window-"));
  for (const folder of ["config", "data", "runtime"]) mkdirSync(join(home, folder), { mode: 0o700 });
  if (config) {
    mkdirSync(join(home, "config", "mervane"));
    writeFileSync(join(home, "config", "mervane", "config.json"), JSON.stringify(config));
  }
  return home;
}

/**
 * Starts WebKitWebDriver and a window of `app` with `args`; answers the session's helpers. The
 * window keeps its settings in `home` when given (left in place on close), else in folders of its own;
 * it shows on `display` when given, else on the test's display.
 */
export async function startWindow(app, args = [], { home: givenHome, display } = {}) {
  const home = givenHome ?? windowHome();
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    stdio: "inherit",
    env: {
      ...process.env,
      ...(display ? { DISPLAY: display } : {}),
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
    if (!givenHome) rmSync(home, { recursive: true, force: true });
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
  const click = (id) => webdriver("POST", `${session}/element/${id}/click`, {});
  const run = (script, args = []) => webdriver("POST", `${session}/execute/sync`, { script, args });
  /** Runs an async function body; its answer is what the promise it returns resolves to. */
  const runAsync = (body, args = []) =>
    webdriver("POST", `${session}/execute/async`, {
      script: `const done = arguments[arguments.length - 1]; (async (...args) => { ${body} })(...arguments).then(done, (e) => done({ error: String(e) }));`,
      args,
    });
  const screenshot = async () => Buffer.from(await webdriver("GET", `${session}/screenshot`), "base64");
  /** Performs WebDriver input actions and lets go of every key and button afterwards. */
  const act = async (actions) => {
    await webdriver("POST", `${session}/actions`, { actions });
    await webdriver("DELETE", `${session}/actions`);
  };
  const mouse = (actions) => act([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]);
  /** The first button whose text or accessible label is `name`, or undefined. */
  const button = async (name) =>
    (await run(
      "return [...document.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === arguments[0] || b.textContent.trim() === arguments[0]) ?? null",
      [name],
    )) ?? undefined;
  const elementId = (reference) => Object.values(reference)[0];
  /** The numbers (in the opened file) of the page cards in the order shown. */
  const cardOrder = () =>
    run(
      "return [...document.querySelectorAll('[data-testid=page-area] img[alt^=\"ページ \"]')].map((i) => Number(i.alt.slice(4)));",
    );

  return {
    session,
    /** The process id of WebKitWebDriver, whose child the application is. */
    driverPid: driver.pid,
    webdriver,
    find,
    text: (id) => webdriver("GET", `${session}/element/${id}/text`),
    click,
    run,
    runAsync,
    screenshot,
    act,
    close,
    /** Clicks the button named `name` once it shows and is enabled. */
    async clickButton(name, timeoutMs = 20_000) {
      const found = await until(
        async () => {
          const reference = await button(name);
          return reference && (await run("return !arguments[0].disabled", [reference])) ? reference : undefined;
        },
        timeoutMs,
        `the button ${name}`,
      );
      await click(elementId(found));
    },
    /** Ticks the first box of the terms dialog and agrees. */
    async acceptTerms(timeoutMs = 60_000) {
      await click(await until(() => find("button[role=checkbox]"), timeoutMs, "the terms dialog"));
      await this.clickButton("同意する", 5_000);
      await waitFor(async () => (await button("同意する")) === undefined, Boolean, "the terms to close");
    },
    cardOrder,
    /**
     * Opens `path` as the start-up event opens a file and waits until its `pages` cards show (the
     * first load gets time: other windows may start at the same time).
     */
    openFile: async (path, pages, timeoutMs = 60_000) => {
      await run("window.__MERVANE__.emit('open-file-from-args', arguments[0]);", [path]);
      return waitFor(cardOrder, (order) => order.length === pages, `${pages} pages`, timeoutMs);
    },
    /** The drawing numbers of the cards in the order shown, null for a page not read. */
    cardNumbers: () =>
      run(
        "return [...document.querySelectorAll('[data-testid=page-area] [data-page-id]')].map((card) => {" +
          "  const tag = [...card.querySelectorAll('span')].find((s) => s.textContent.startsWith('📌 '));" +
          "  return tag ? tag.textContent.slice(3) : null; });",
      ),
    /**
     * How many cards show their image: loaded, those in view decoded for the screen, and a frame
     * drawn since (a loaded image can take seconds more to appear while the page is busy). Images
     * out of view are not decoded: WebKit would keep every decoded sheet, which the grid never asks
     * for, and a long set's memory would be measured with a gigabyte the user never holds.
     */
    thumbnailsShown: () =>
      runAsync(
        "const images = [...document.querySelectorAll('[data-testid=page-area] img[alt^=\"ページ \"]')]" +
          "  .filter((img) => img.complete && img.naturalWidth > 0);" +
          "const inView = images.filter((img) => { const r = img.getBoundingClientRect();" +
          "  return r.bottom > 0 && r.top < innerHeight && r.right > 0 && r.left < innerWidth; });" +
          "await Promise.all(inView.map((img) => img.decode()));" +
          "await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));" +
          "return images.length;",
      ),
    /** The status bar's text. */
    statusText: () => run("return document.querySelector('[role=status][aria-live=polite]')?.innerText ?? ''"),
    /** Waits for a toast that contains `text`. */
    toastShown: (text, timeoutMs = 30_000) =>
      waitFor(
        () => run("return [...document.querySelectorAll('[data-sonner-toast]')].map((t) => t.innerText);"),
        (texts) => texts.some((t) => t.includes(text)),
        `the toast ${text}`,
        timeoutMs,
      ),
    /** The middle of the `index`-th element that matches `css`, in the viewport. */
    centreOf: (css, index = 0) =>
      run(
        "const r = document.querySelectorAll(arguments[0])[arguments[1]].getBoundingClientRect();" +
          "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];",
        [css, index],
      ),
    /** Presses the keys down in order and lets them go in reverse, as a person types a chord. */
    chord: (...keys) =>
      act([
        {
          type: "key",
          id: "keyboard",
          actions: [
            ...keys.map((value) => ({ type: "keyDown", value })),
            ...keys.toReversed().map((value) => ({ type: "keyUp", value })),
          ],
        },
      ]),
    /** Performs the mouse's `actions` (WebDriver pointer actions) in one act. */
    mouse,
    /** Drags with the mouse from one point of the viewport to another in small steps, as a hand does. */
    drag: ([fromX, fromY], [toX, toY], steps = 12) =>
      mouse([
        { type: "pointerMove", duration: 0, origin: "viewport", x: fromX, y: fromY },
        { type: "pointerDown", button: 0 },
        ...Array.from({ length: steps }, (_, i) => ({
          type: "pointerMove",
          duration: 25,
          origin: "viewport",
          x: Math.round(fromX + ((toX - fromX) * (i + 1)) / steps),
          y: Math.round(fromY + ((toY - fromY) * (i + 1)) / steps),
        })),
        { type: "pause", duration: 150 },
        { type: "pointerUp", button: 0 },
      ]),
    /** Writes a screenshot of the window to the test artifacts as `name`.png. */
    async keepScreenshot(name) {
      mkdirSync(artifactDir, { recursive: true });
      writeFileSync(join(artifactDir, `${name}.png`), await screenshot());
    },
  };
}
