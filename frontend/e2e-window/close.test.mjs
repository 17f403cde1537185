// The window manager's close button in the real window: the request goes to the page, which holds
// it while work is unsaved and asks first; a page that can no longer answer does not keep the
// window open. The close button's message (WM_DELETE_WINDOW) is sent by close_window.py, which
// needs no window manager.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, it } from "node:test";
import { SHEETS, writeDrawingSet } from "../e2e/drawingSet.mjs";
import { KEY, descendants, startWindow, until, waitFor } from "./driver.mjs";

const app = process.env.MERVANE_APP;
let view;
let folder;

/** Whether `pid` runs: it exists and is no zombie waiting for its parent. */
function running(pid) {
  try {
    return !/\) Z /.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
  } catch {
    return false;
  }
}

/** Sends the window manager's close to the windows of `pid`; answers how many were asked. */
const closeWindows = (pid) =>
  Number(execFileSync("python3", [join(import.meta.dirname, "close_window.py"), `${pid}`], { encoding: "utf8" }));

const script = (body, ...args) => view.run(body, args);

before(async () => {
  assert.ok(app, "MERVANE_APP names the mervane executable");
  folder = mkdtempSync(join(tmpdir(), "mervane-close-"));
  view = await startWindow(app);
});

after(async () => {
  await view?.close();
  rmSync(folder, { recursive: true, force: true });
});

it("asks before closing over unsaved work, and closes at once when the page cannot answer", async () => {
  const application = await until(
    () => descendants(view.driverPid).find((p) => p.name === "mervane"),
    10_000,
    "the application's process",
  );

  // The terms come first; then a drawing set with one page deleted is unsaved work.
  await view.acceptTerms();
  const pdf = writeDrawingSet(join(folder, "close.pdf"), { pages: 2, size: SHEETS.A4 });
  await view.openFile(pdf, 2);
  await view.click(await view.find('[data-testid=page-area] img[alt="ページ 2"]'));
  await view.chord(KEY.Delete);
  await waitFor(view.cardOrder, (order) => order.length === 1, "the deleted page");

  assert.ok(closeWindows(application.pid) >= 1, "the application has a window to close");
  await until(
    async () =>
      (await script("return document.body.innerText.includes('アプリを終了してよろしいですか')")) ? true : undefined,
    15_000,
    "the quit confirmation",
  );
  assert.ok(running(application.pid), "the window stays while the page asks");

  // The page's process ends (a crash): the next close request finds no listener that could hold it.
  const pages = descendants(application.pid).filter((p) => p.name.startsWith("WebKitWebProces"));
  assert.ok(pages.length > 0, "the page runs in a process of its own");
  for (const page of pages) process.kill(page.pid, "SIGKILL");
  await until(() => (pages.some((p) => running(p.pid)) ? undefined : true), 10_000, "the page's process to end");
  closeWindows(application.pid);
  await until(() => (running(application.pid) ? undefined : true), 15_000, "the application to end");
});
