// The page's own title bar in the real window under a window manager (openbox, on a display of this
// test's own, so that it manages no other test's windows): a double click on its empty part
// maximises the window, and another gives it its size back.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, it } from "node:test";
import { startDisplay, startWindow, until, waitFor } from "./driver.mjs";

const app = process.env.MERVANE_APP;
const SCREEN = { width: 1400, height: 1000 };
let folder;
let screen;
let manager;
let view;

before(async () => {
  assert.ok(app, "MERVANE_APP names the mervane executable");
  folder = mkdtempSync(join(tmpdir(), "mervane-titlebar-"));
  screen = await startDisplay(SCREEN);
  const { display } = screen;
  // openbox runs its start-up command once it manages the display.
  const ready = join(folder, "managing");
  manager = spawn("openbox", ["--sm-disable", "--startup", `touch ${ready}`], {
    stdio: "ignore",
    env: { ...process.env, DISPLAY: display, XDG_CONFIG_HOME: folder },
  });
  await until(() => (existsSync(ready) ? true : undefined), 20_000, "the window manager");
  view = await startWindow(app, [], { display });
});

after(async () => {
  await view?.close();
  manager?.kill("SIGTERM");
  screen?.stop();
  rmSync(folder, { recursive: true, force: true });
});

it("a double click on the title bar maximises the window; another gives it its size back", async () => {
  await view.acceptTerms();
  const windowRect = () => view.webdriver("GET", `${view.session}/window/rect`);
  const normal = await windowRect();
  assert.ok(normal.width < SCREEN.width && normal.height < SCREEN.height, JSON.stringify(normal));

  // The empty part of the bar, right of the name: the window's buttons sit at its right end.
  const doubleClick = async () => {
    const [x, y] = await view.run(
      "const r = document.querySelector('header > [data-drag-region]').getBoundingClientRect();" +
        "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];",
    );
    await view.mouse([
      { type: "pointerMove", duration: 0, origin: "viewport", x, y },
      { type: "pointerDown", button: 0 },
      { type: "pointerUp", button: 0 },
      { type: "pointerDown", button: 0 },
      { type: "pointerUp", button: 0 },
    ]);
  };

  await doubleClick();
  await waitFor(
    windowRect,
    (r) => r.width === SCREEN.width && r.height === SCREEN.height,
    "the window to fill the screen",
  );
  // Presses within the double-click time count on (a third click starts a move instead), and the
  // page may still be laid out for the old size: wait for its new layout and past that time.
  await waitFor(
    () => view.run("return [window.innerWidth, window.innerHeight];"),
    ([width, height]) => width === SCREEN.width && height === SCREEN.height,
    "the page laid out for the whole screen",
  );
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await doubleClick();
  await waitFor(windowRect, (r) => r.width === normal.width && r.height === normal.height, "the window's own size");
});
