// The real window among the desktop's other programs: its size and place come back after a
// restart, and links that would open a new window go to the system's opener (a stand-in program
// that the desktop's settings name as the web browser; it notes each address and opens nothing).
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, it } from "node:test";
import { descendants, startWindow, until, waitFor, windowHome } from "./driver.mjs";

const app = process.env.MERVANE_APP;
let home;
let opened;
let view;

/** Names a stand-in program as the desktop's handler of web addresses; it writes each to `opened`. */
function installOpener() {
  const opener = join(home, "opener");
  writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(opener, 0o755);
  mkdirSync(join(home, "data", "applications"), { recursive: true });
  writeFileSync(
    join(home, "data", "applications", "mervane-test-opener.desktop"),
    `[Desktop Entry]\nType=Application\nName=Opener\nExec=${opener} %u\nNoDisplay=true\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
  );
  writeFileSync(
    join(home, "config", "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=mervane-test-opener.desktop\nx-scheme-handler/https=mervane-test-opener.desktop\n",
  );
}

const openedAddresses = () => (existsSync(opened) ? readFileSync(opened, "utf8").split("\n").filter(Boolean) : []);
const windowRect = () => view.webdriver("GET", `${view.session}/window/rect`);

before(() => {
  assert.ok(app, "MERVANE_APP names the mervane executable");
  home = windowHome();
  opened = join(home, "opened");
  installOpener();
});

after(async () => {
  await view?.close();
  rmSync(home, { recursive: true, force: true });
});

it("the window comes back after a restart with the size and place it was closed with", async () => {
  view = await startWindow(app, [], { home });
  await view.acceptTerms();
  const placed = { x: 70, y: 50, width: 1000, height: 700 };
  await view.webdriver("POST", `${view.session}/window/rect`, placed);
  assert.deepEqual(await waitFor(windowRect, (rect) => rect.width === placed.width, "the new size"), placed);

  // Closed as a user closes it, with the title bar's button; the application ends. The window may
  // go before WebDriver has answered the click, which it then answers with an error.
  await view.clickButton("ウィンドウを閉じる").catch(() => {});
  await until(
    () => (descendants(view.driverPid).some((p) => p.name === "mervane" && p.state !== "Z") ? undefined : true),
    30_000,
    "the application to end",
  );
  await view.close();

  view = await startWindow(app, [], { home });
  await until(() => view.find("header"), 60_000, "the title bar");
  assert.deepEqual(await windowRect(), placed);
});

it("links that would open a new window go to the system's opener, and the window stays on its page", async () => {
  await view.clickButton("このアプリについて");
  await view.clickButton("ライセンス全文を表示");
  const licenceLink = "[data-testid=license-card] a[target=_blank]";
  const link = await until(() => view.find(licenceLink), 20_000, "a licence link");
  const linked = await view.run("return document.querySelector(arguments[0]).href", [licenceLink]);

  const cases = [
    { how: "a link with target _blank, clicked", open: () => view.click(link), address: linked },
    {
      how: "window.open with _blank from a click, as the update banner opens its page",
      open: async () => {
        await view.run(
          "const b = document.createElement('button'); b.id = 'open-outside'; b.textContent = 'open';" +
            "b.style = 'position: fixed; left: 8px; bottom: 8px; z-index: 9999; pointer-events: auto';" +
            "b.onclick = () => window.open(arguments[0], '_blank'); document.body.append(b);",
          ["https://example.com/mervane/download"],
        );
        await view.click(await view.find("#open-outside"));
      },
      address: "https://example.com/mervane/download",
    },
  ];
  for (const { how, open, address } of cases) {
    const before = openedAddresses().length;
    await open();
    const addresses = await waitFor(openedAddresses, (all) => all.length > before, `the opener (${how})`);
    assert.deepEqual(addresses.slice(before), [address], how);
  }
  assert.match(await view.run("return location.href"), /^app:\/\/localhost\//);
  assert.deepEqual(await view.webdriver("GET", `${view.session}/window/handles`).then((h) => h.length), 1);
});
