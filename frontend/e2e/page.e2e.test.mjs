// The page in a real browser against the real native side.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, it } from "node:test";
import { acceptTerms, artifactDir, eventually, openSession } from "./harness.mjs";

const TERMS_KEY = "mervane:disclaimer-accepted-v4";
const CONSENT_KEY = "mervane:telemetry-consent";
const storage = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);
const rootClass = (page) => page.evaluate(() => document.documentElement.className);

describe("page", () => {
  let session;
  beforeEach(async () => {
    session = await openSession();
  });
  afterEach(async () => {
    await session.close();
  });

  it("the terms dialog blocks the page until accepted and stays accepted after a reload", async () => {
    const { page } = session;
    await session.open();
    const terms = page.getByRole("dialog", { name: "免責事項" });
    await terms.waitFor();
    const accept = page.getByRole("button", { name: "同意する" });
    assert.equal(await accept.isDisabled(), true);

    await page.keyboard.press("Escape");
    await page.mouse.click(10, 790);
    assert.equal(await terms.isVisible(), true);
    // The page behind cannot be used: the title bar's buttons take no clicks.
    await assert.rejects(page.locator('[aria-label="このアプリについて"]').click({ timeout: 1000 }));

    await acceptTerms(page, { consent: false });
    assert.equal(await storage(page, TERMS_KEY), "true");
    assert.equal(await storage(page, CONSENT_KEY), "false");

    await page.reload();
    await page.locator('[aria-label="このアプリについて"]').waitFor();
    await page.waitForTimeout(300);
    assert.equal(await page.getByRole("dialog").count(), 0);
  });

  it("the theme starts dark, toggles, and the stored theme applies before the page's scripts run", async () => {
    const { page } = session;
    await session.open();
    await acceptTerms(page);
    assert.equal(await rootClass(page), "dark");

    await page.getByRole("button", { name: "ライトモードに切替" }).click();
    assert.equal(await rootClass(page), "light");
    assert.equal(await storage(page, "theme"), "light");

    // Without the page's scripts only the document's own start-up script can set the theme.
    await page.route("**/assets/*.js", (route) => route.abort());
    await page.reload();
    assert.equal(await rootClass(page), "light");
    assert.equal(await page.evaluate(() => document.documentElement.style.colorScheme), "light");
    await page.unroute("**/assets/*.js");

    await page.reload();
    await page.getByRole("button", { name: "ダークモードに切替" }).click();
    assert.equal(await rootClass(page), "dark");
    assert.equal(await storage(page, "theme"), "dark");
  });

  it("the about dialog shows the native version and one licence card per generated record", async () => {
    const { page } = session;
    await session.open();
    await acceptTerms(page);
    const [frontend, backend] = await page.evaluate(async () => [
      await (await fetch("/licenses-frontend-with-text.json")).json(),
      await (await fetch("/licenses-backend.json")).json(),
    ]);
    assert.ok(frontend.length > 0);
    assert.equal(backend.at(-1).name, "PaddleOCR");

    await page.getByRole("button", { name: "このアプリについて" }).click();
    const about = page.getByRole("dialog", { name: "Mervane Beta" });
    await about.getByText("バージョン: 0.4.0-beta").waitFor();

    await about.getByRole("button", { name: "ライセンス全文を表示" }).click();
    await page.getByRole("dialog", { name: "オープンソースライセンス詳細" }).waitFor();
    const frontendCards = page.getByTestId("frontend-licenses").getByTestId("license-card");
    const backendCards = page.getByTestId("backend-licenses").getByTestId("license-card");
    await eventually(
      () => backendCards.count(),
      (n) => n === backend.length,
    );
    assert.equal(await frontendCards.count(), frontend.length);
    assert.equal(await backendCards.count(), backend.length);
    const last = backendCards.last();
    assert.match(await last.innerText(), /PaddleOCR/);
    assert.equal(await last.locator("pre").count(), 0);

    // Closed on the licences view, it opens again on the main view.
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached" });
    await page.waitForTimeout(350);
    await page.getByRole("button", { name: "このアプリについて" }).click();
    await page.getByRole("dialog", { name: "Mervane Beta" }).waitFor();
  });

  it("the title bar drives the window and a close request without unsaved changes destroys it", async () => {
    const { page } = session;
    await session.open();
    await acceptTerms(page);

    await page.getByRole("button", { name: "ウィンドウを最小化" }).click();
    await page.getByRole("button", { name: "ウィンドウを最大化" }).click();
    let report = await eventually(session.windowReport, (r) => r.minimized && r.maximized);
    assert.equal(report.minimized, true);
    assert.equal(report.maximized, true);

    const dragRegion = page.locator("header[data-drag-region] > div[data-drag-region]");
    const box = await dragRegion.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.up();
    await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
    report = await eventually(session.windowReport, (r) => r.dragStarts >= 2 && !r.maximized);
    assert.ok(report.dragStarts >= 1);
    assert.equal(report.maximized, false);

    // The close button asks the window to close; the window answers with a close request, which
    // the page lets through when nothing is unsaved.
    await page.getByRole("button", { name: "ウィンドウを閉じる" }).click();
    report = await eventually(session.windowReport, (r) => r.closeRequests === 1);
    assert.equal(report.closeRequests, 1);
    await session.emit("close-requested");
    report = await eventually(session.windowReport, (r) => r.destroyed);
    assert.equal(report.destroyed, true);
    assert.deepEqual(session.consoleErrors, []);
  });

  it("saves a screenshot of the empty main page", async () => {
    const { page } = session;
    await session.open();
    await acceptTerms(page);
    await page.getByTestId("page-area").waitFor();
    mkdirSync(artifactDir, { recursive: true });
    await page.screenshot({ path: join(artifactDir, "main-page-empty.png") });
    assert.deepEqual(session.consoleErrors, []);
  });
});
