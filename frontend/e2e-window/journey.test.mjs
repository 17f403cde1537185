// A user's whole journey in the real window, on a drawing set of A1 sheets made at run time: the
// file named at start-up, the terms, every thumbnail, one OCR run that reads every number and sorts
// by the stored rules, the group view, a page turned, one deleted and one dragged, the overwrite
// (checked with poppler and qpdf), and the saved order after the window is started again. A
// protected copy opens with its password and is saved protected again.
//
// MERVANE_JOURNEY_SHEETS sets the size of the set (12 by default, which keeps the test near two
// minutes; the README's figures come from 150).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { encryptCopy } from "../e2e/drawingSet.mjs";
import { DISCIPLINE_RULES, NUMBER_REGION, shuffledSheets, writeDrawingSet } from "../e2e/ocrDrawingSet.mjs";
import { KEY, startWindow, until, waitFor, windowHome } from "./driver.mjs";

const app = process.env.MERVANE_APP;
const COUNT = Number(process.env.MERVANE_JOURNEY_SHEETS ?? 12);
/** Short strokes of drawing on every sheet. */
const DETAIL = 2000;
const SETTINGS = { sort_rules: DISCIPLINE_RULES, ocr_region: NUMBER_REGION };
/** Generous limits that grow with the set: other windows and builds share the machine. */
const perSheet = (ms, floor) => Math.max(floor, COUNT * ms);

/** Drawing numbers compare without "-" (the correction may drop it). */
const plain = (numbers) => numbers.map((number) => (number === null ? null : number.replaceAll("-", "")));

/** Drawing number and rotation of every page of a written file, read by poppler. */
function pagesOf(path, password) {
  const withPassword = password === undefined ? [] : ["-upw", password];
  const info = execFileSync("pdfinfo", [...withPassword, "-f", "1", "-l", "100000", path], { encoding: "utf8" });
  const count = Number(/^Pages:\s+(\d+)/m.exec(info)[1]);
  const rotations = [...info.matchAll(/^Page +\d+ rot: +(\d+)/gm)].map((match) => Number(match[1]));
  // One text with a form feed after every page.
  const texts = execFileSync("pdftotext", [...withPassword, "-layout", path, "-"], { encoding: "utf8" }).split("\f");
  return Array.from({ length: count }, (_, i) => `${/[ASME]-\d{3}/.exec(texts[i])?.[0]}@${rotations[i]}`);
}

/** Clicks the item of the open context menu whose label is `label`. */
async function clickMenuItem(view, label) {
  const item = await until(
    async () =>
      (await view.run(
        "return [...document.querySelectorAll('[role=menu] [role=menuitem]')].find((b) => b.querySelector('span')?.textContent === arguments[0]) ?? null",
        [label],
      )) ?? undefined,
    5_000,
    `the menu item ${label}`,
  );
  await view.click(Object.values(item)[0]);
}

/** A successful save invites feedback (until the invitation was closed once); closed with Escape. */
async function closeFeedbackInvitation(view) {
  const invitation = () =>
    view.run(
      "return [...document.querySelectorAll('[role=dialog]')].some((d) => d.innerText.includes('ご意見をお聞かせください'))",
    );
  await waitFor(invitation, Boolean, "the feedback invitation");
  await view.chord(KEY.Escape);
  await waitFor(invitation, (open) => !open, "the invitation to close");
}

/** Opens the set named at start-up (behind the terms on a new installation) until every thumbnail shows. */
async function openedWithThumbnails(view, fileName, pages, { terms }) {
  if (terms) await view.acceptTerms();
  await waitFor(
    () => view.statusText(),
    (text) => text.includes(fileName) && text.includes(`${pages}ページ`),
    "the status bar to name the opened set",
    perSheet(2_000, 60_000),
  );
  await waitFor(
    () => view.thumbnailsShown(),
    (n) => n === pages,
    `${pages} thumbnails`,
    perSheet(4_000, 60_000),
  );
}

/** Runs OCR from the toolbar and waits until the run is over and at least `read` pages have a number. */
async function readAllNumbers(view, read) {
  await view.clickButton("OCR実行");
  await waitFor(
    () => view.run("return !!document.querySelector('[data-testid=ocr-progress-overlay]')"),
    (shown) => !shown,
    "the OCR run to end",
    perSheet(3_000, 90_000),
  );
  await view.toastShown("OCR完了");
  return waitFor(
    () => view.cardNumbers(),
    (numbers) => numbers.filter((n) => n !== null).length >= read,
    `at least ${read} drawing numbers`,
  ).catch(async (error) => {
    await view.keepScreenshot("window-journey-ocr-failed");
    throw new Error(`${error.message}: ${JSON.stringify(await view.cardNumbers())}`);
  });
}

describe(`the journey through a drawing set of ${COUNT} A1 sheets`, () => {
  let folder;
  let setPath;
  let original;
  let stored;
  let ruleOrder;
  let view;

  before(() => {
    assert.ok(app, "MERVANE_APP names the mervane executable");
    folder = windowHome({ config: SETTINGS });
    setPath = join(folder, "drawing set.pdf");
    ({ sheets: stored, ruleOrder } = shuffledSheets(COUNT));
    writeDrawingSet(setPath, stored, { detail: DETAIL });
    original = readFileSync(setPath);
  });

  after(async () => {
    await view?.close();
    rmSync(folder, { recursive: true, force: true });
  });

  it("opens, reads and sorts, edits, overwrites, and shows the saved order again", async () => {
    view = await startWindow(app, [setPath], { home: folder });
    await openedWithThumbnails(view, "drawing set.pdf", COUNT, { terms: true });
    assert.deepEqual(await view.cardNumbers(), Array(COUNT).fill(null));
    await view.keepScreenshot("window-journey-opened");

    // One click reads every number and sorts by the rules.
    const sorted = await readAllNumbers(view, COUNT);
    assert.deepEqual(plain(sorted), plain(ruleOrder));
    await view.thumbnailsShown();
    await view.keepScreenshot("window-journey-sorted");
    // The cards' files pages: the stored position of every number in the sorted list.
    const storedIndex = (number) => stored.findIndex((sheet) => plain([sheet.number])[0] === plain([number])[0]);
    let order = (await view.cardOrder()).map((n) => n - 1);
    assert.deepEqual(
      order,
      sorted.map((number) => storedIndex(number)),
    );

    // The group view: one section a rule, with its count.
    await view.clickButton("グループ表示");
    await view.clickButton("そのままグループ化");
    const headers = await waitFor(
      () =>
        view.run(
          "return [...document.querySelectorAll('[data-testid=page-area] button[aria-expanded]')].map((b) => b.innerText.replace(/\\s+/g, ' ').trim());",
        ),
      (texts) => texts.length === DISCIPLINE_RULES.length,
      "the group headers",
    );
    const counts = DISCIPLINE_RULES.map((rule) => ruleOrder.filter((n) => n.startsWith(`${rule.prefix}-`)).length);
    assert.deepEqual(
      headers,
      DISCIPLINE_RULES.map((rule, i) => `${rule.label} (${counts[i]})`),
    );
    await view.thumbnailsShown();
    await view.keepScreenshot("window-journey-groups");
    await view.clickButton("グループ表示");
    await waitFor(
      () => view.run("return document.querySelectorAll('[data-testid=page-area] button[aria-expanded]').length"),
      (n) => n === 0,
      "the flat grid",
    );

    // The settings view shows the stored rectangle over the first page and the rules.
    await view.clickButton("設定");
    await waitFor(
      () =>
        view.run("const c = document.querySelector('[data-testid=region-canvas]'); return !!c && c.width > c.height;"),
      Boolean,
      "the first page in the rectangle editor",
      30_000,
    );
    assert.equal(
      await view.run("return document.querySelectorAll('[data-testid=sort-rule-row]').length"),
      DISCIPLINE_RULES.length,
    );
    await view.keepScreenshot("window-journey-settings");
    await view.clickButton("設定を閉じる");

    // Turn the second card with its button, shown while the pointer is over the card.
    const CARD = "[data-testid=page-area] [data-page-id]";
    const [cardX, cardY] = await view.centreOf(CARD, 1);
    const [buttonX, buttonY] = await view.centreOf(`${CARD} button[aria-label="90° 回転"]`, 1);
    await view.mouse([
      { type: "pointerMove", duration: 0, origin: "viewport", x: cardX, y: cardY },
      { type: "pointerMove", duration: 100, origin: "viewport", x: buttonX, y: buttonY },
      { type: "pointerDown", button: 0 },
      { type: "pointerUp", button: 0 },
    ]);
    const turnedIndex = order[1];
    const rotations = order.map((index) => (stored[index].turned ? 90 : 0));
    rotations[1] = (rotations[1] + 90) % 360;

    // Drag the fourth card onto the first card's place.
    await view.drag(await view.centreOf(`${CARD} img`, 3), await view.centreOf(`${CARD} img`, 0));
    const moved = (list) => [list[3], ...list.slice(0, 3), ...list.slice(4)];
    order = moved(order);
    const expectedRotations = moved(rotations);
    assert.deepEqual(
      await waitFor(
        () => view.cardOrder(),
        (shown) => shown[0] === order[0] + 1,
        "the dragged card first",
      ).catch(async (error) => {
        await view.keepScreenshot("window-journey-drag-failed");
        throw new Error(`${error.message}: ${JSON.stringify(await view.cardOrder())} for ${JSON.stringify(order)}`);
      }),
      order.map((index) => index + 1),
    );

    // Delete the fifth card from its context menu. (Last of the pointer's acts: after a right click
    // WebKitWebDriver's simulated mouse keeps the right button held in the web process, and a later
    // left press arrives as a chord that starts no drag. Real pointer input has no such trouble.)
    // The grid may still settle after the drop: the card is found again for every try.
    const menuShown = () => view.run("return !!document.querySelector('[role=menu]')");
    for (let attempt = 1; !(await menuShown()); attempt++) {
      const [fifthX, fifthY] = await view.centreOf(CARD, 4);
      await view.mouse([
        { type: "pointerMove", duration: 0, origin: "viewport", x: fifthX, y: fifthY },
        { type: "pointerDown", button: 2 },
        { type: "pointerUp", button: 2 },
      ]);
      const shown = await waitFor(menuShown, Boolean, "the context menu", 3_000).catch(() => false);
      if (!shown && attempt === 3) {
        await view.keepScreenshot("window-journey-menu-failed");
        assert.fail("no context menu after three right clicks");
      }
    }
    await clickMenuItem(view, "ページを削除");
    await view.toastShown("1ページを削除しました");
    order.splice(4, 1);
    expectedRotations.splice(4, 1);
    await waitFor(
      () => view.cardOrder(),
      (shown) => shown.length === COUNT - 1,
      "the deleted card",
    );

    // Ctrl+S overwrites the file; the backup holds it as it was.
    await view.chord(KEY.Control, "s");
    await view.toastShown("上書き保存しました");
    const saved = order.map((index, i) => `${stored[index].number}@${expectedRotations[i]}`);
    assert.deepEqual(pagesOf(setPath), saved);
    assert.ok(readFileSync(`${setPath}.bak`).equals(original), "the backup is the file as it was opened");
    execFileSync("qpdf", ["--check", setPath]);
    await closeFeedbackInvitation(view);

    // Closed, the window started again on the file: it opens as saved (the terms stay accepted).
    await view.clickButton("閉じる");
    await waitFor(
      () => view.cardOrder(),
      (shown) => shown.length === 0,
      "the closed set",
    );
    await view.close();
    view = await startWindow(app, [setPath], { home: folder });
    await openedWithThumbnails(view, "drawing set.pdf", COUNT - 1, { terms: false });
    // Read again: the sort takes the numbers into rule order, and undo shows the file's own order.
    await readAllNumbers(view, COUNT - 2);
    await view.clickButton("元に戻す");
    const reopened = await waitFor(
      () => view.cardNumbers(),
      (numbers) => numbers.length === COUNT - 1,
      "the numbers in the file's order",
    );
    // The sheet turned sideways has no number in the rectangle any more; it is left out.
    const sideways = order.indexOf(turnedIndex);
    assert.deepEqual(
      plain(reopened.toSpliced(sideways, 1)),
      plain(order.map((index) => stored[index].number).toSpliced(sideways, 1)),
    );
  });
});

describe("a protected drawing set", () => {
  const PASSWORD = "Zeichnung 2026!";
  let folder;
  let view;

  before(() => {
    folder = windowHome({ config: SETTINGS });
  });

  after(async () => {
    await view?.close();
    rmSync(folder, { recursive: true, force: true });
  });

  it("opens with its password and is saved protected again", async () => {
    const { sheets } = shuffledSheets(4);
    const plainPath = join(folder, "plain.pdf");
    writeDrawingSet(plainPath, sheets);
    const path = encryptCopy(plainPath, join(folder, "protected.pdf"), PASSWORD);
    copyFileSync(path, join(folder, "protected-original.pdf"));

    view = await startWindow(app, [path], { home: folder });
    await view.acceptTerms();
    const field = await until(() => view.find("#pdf-password"), 60_000, "the password prompt");
    await view.webdriver("POST", `${view.session}/element/${field}/value`, { text: PASSWORD });
    await view.clickButton("開く");
    await waitFor(
      () => view.thumbnailsShown(),
      (n) => n === 4,
      "four thumbnails",
      60_000,
    );

    await view.click(await view.find('[data-testid=page-area] img[alt="ページ 1"]'));
    await view.chord(KEY.Delete);
    await waitFor(
      () => view.cardOrder(),
      (order) => order.length === 3,
      "the deleted page",
    );
    await view.chord(KEY.Control, "s");
    await view.toastShown("上書き保存しました");
    // No question about a password: the one it was opened with protects it again.
    assert.equal(await view.run("return !!document.querySelector('#set-password')"), false);

    const encryption = execFileSync("qpdf", ["--show-encryption", "--password-file=-", path], {
      input: `${PASSWORD}\n`,
      encoding: "utf8",
    });
    assert.match(encryption, /R = 6/);
    assert.match(encryption, /AESv3/);
    assert.deepEqual(
      pagesOf(path, PASSWORD),
      sheets.slice(1).map((sheet) => `${sheet.number}@${sheet.turned ? 90 : 0}`),
    );
    assert.ok(readFileSync(`${path}.bak`).equals(readFileSync(join(folder, "protected-original.pdf"))));
  });
});
