// Saving from the page against the real native side: the written files are read back with qpdf and
// poppler's tools, and opened again in the page.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { linkSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import { SHEETS, encryptCopy, writeDrawingSet } from "./drawingSet.mjs";
import { acceptTerms, openSession } from "./harness.mjs";

/** A copy of a protected file without its protection, for the tools that read it. */
function decrypted(path, password, folder) {
  const plain = join(folder, "plain-" + Date.now() + ".pdf");
  execFileSync("qpdf", ["--decrypt", "--password-file=-", path, plain], { input: password + "\n" });
  return plain;
}

/** Drawing number and rotation of every page of a written file. */
function pagesOf(path) {
  const count = Number(execFileSync("qpdf", ["--show-npages", path], { encoding: "utf8" }));
  const info = execFileSync("pdfinfo", ["-f", "1", "-l", String(count), path], { encoding: "utf8" });
  const rotations = [...info.matchAll(/^Page +\d+ rot: +(\d+)/gm)].map((match) => Number(match[1]));
  const numbers = Array.from({ length: count }, (_, i) => {
    const text = execFileSync("pdftotext", ["-f", `${i + 1}`, "-l", `${i + 1}`, path, "-"], { encoding: "utf8" });
    return text.match(/DWG (A-\d+)/)?.[1];
  });
  return numbers.map((number, i) => `${number}@${rotations[i]}`);
}

const cards = () => session.page.locator('[data-testid=page-area] img[alt^="ページ "]');
const card = (n) => session.page.locator(`[data-testid=page-area] img[alt="ページ ${n}"]`).first();
/** The page numbers (in the opened file) of the cards in the order shown. */
const cardOrder = () => cards().evaluateAll((images) => images.map((image) => Number(image.alt.slice(4))));
const toast = (text) => session.page.getByText(text, { exact: true }).first().waitFor();

/** A successful save invites feedback once; closing the invitation is final. */
async function closeFeedbackInvitation() {
  const invitation = session.page.getByRole("dialog", { name: "ご意見をお聞かせください" });
  await invitation.waitFor();
  await invitation.getByRole("button", { name: "閉じる" }).first().click();
  await invitation.waitFor({ state: "detached" });
}

async function openPdf(path, pageCount) {
  await session.emit("open-file-from-args", path);
  await session.page.waitForFunction(
    (count) => document.querySelectorAll('[data-testid=page-area] img[alt^="ページ "]').length === count,
    pageCount,
  );
}

async function start(pages) {
  const path = writeDrawingSet(join(folder, "set.pdf"), { pages, size: SHEETS.A4, lines: 4 });
  await session.open();
  await acceptTerms(session.page);
  await openPdf(path, pages);
  return path;
}

let session;
let folder;

describe("saving", () => {
  beforeEach(async () => {
    session = await openSession();
    folder = mkdtempSync(join(tmpdir(), "mervane-save-"));
  });
  afterEach(async () => {
    await session.close();
    rmSync(folder, { recursive: true, force: true });
  });

  it("save as writes the new order with the turned page, and the written file opens again", async () => {
    const { page, api } = session;
    await start(5);
    await card(4).click();
    await page.keyboard.press("Home");
    assert.deepEqual(await cardOrder(), [4, 1, 2, 3, 5]);
    await page.keyboard.press("Control+Z");
    assert.deepEqual(await cardOrder(), [1, 2, 3, 4, 5]);
    await page.keyboard.press("Control+Shift+Z");
    assert.deepEqual(await cardOrder(), [4, 1, 2, 3, 5]);

    await card(2).click({ button: "right" });
    await page.getByRole("menuitem", { name: "90°回転" }).click();

    const target = join(folder, "out.pdf");
    await api("/test/dialog", target);
    await page.keyboard.press("Control+Shift+S");
    await toast("out.pdf として保存しました");
    const dialogs = await api("/test/dialogs");
    assert.equal(dialogs.at(-1).fileName, "set_sorted.pdf");
    assert.deepEqual(pagesOf(target), ["A-104@0", "A-101@0", "A-102@90", "A-103@0", "A-105@0"]);
    await closeFeedbackInvitation();

    // The list now is the written file's pages; undo has nothing left.
    assert.deepEqual(await cardOrder(), [1, 2, 3, 4, 5]);
    assert.equal(await page.getByRole("button", { name: "元に戻す" }).isDisabled(), true);
    await openPdf(target, 5);
    await toast("out.pdf を読み込みました（5ページ）");
    // Opened again, the turned page lies on its side: its entry's size and its rendered thumbnail.
    const landscape = (n) =>
      card(n).evaluate(async (image) => {
        await image.decode();
        const box = image.getBoundingClientRect();
        return { box: box.width > box.height, image: image.naturalWidth > image.naturalHeight };
      });
    assert.deepEqual(await landscape(3), { box: true, image: true });
    assert.deepEqual(await landscape(1), { box: false, image: false });
  });

  it("delete and overwrite: one page fewer in the file, the old count in the backup", async () => {
    const { page } = session;
    const path = await start(4);
    await card(2).click();
    await page.keyboard.press("Delete");
    assert.deepEqual(await cardOrder(), [1, 3, 4]);
    await page.keyboard.press("Control+S");
    await toast("上書き保存しました");
    assert.deepEqual(pagesOf(path), ["A-101@0", "A-103@0", "A-104@0"]);
    assert.equal(pagesOf(`${path}.bak`).length, 4);
    await openPdf(path, 3);
  });

  it("keys pressed while an overwrite runs never act on the list it replaces: the list stays the written file", async () => {
    const { page } = session;
    const path = await start(4);
    await card(3).click();
    await page.keyboard.press("Home");
    assert.deepEqual(await cardOrder(), [3, 1, 2, 4]);
    // Page 3, moved to the front, stays selected: Delete is pressed from Ctrl+S on, while the file is
    // written, when its toast shows and until the save ends with the feedback invitation (a modal
    // dialog, which takes the keys).
    await page.keyboard.press("Control+S");
    const invitation = page.getByRole("dialog", { name: "ご意見をお聞かせください" });
    do await page.keyboard.press("Delete");
    while (!(await invitation.isVisible()));
    await closeFeedbackInvitation();
    assert.deepEqual(pagesOf(path), ["A-103@0", "A-101@0", "A-102@0", "A-104@0"]);
    // Every card, each as the written file's page in its place; nothing was deleted or claimed to be.
    assert.deepEqual(await cardOrder(), [1, 2, 3, 4]);
    assert.equal(await page.locator("[data-sonner-toast]", { hasText: "ページを削除しました" }).count(), 0);
    assert.equal(await page.getByRole("button", { name: "元に戻す" }).isDisabled(), true);
  });

  it("a password chosen on save gives AES-256; the page opens the file with it and keeps it on overwrite", async () => {
    const { page, api } = session;
    const settings = await api("/ipc/get_sort_config", {});
    await api("/ipc/save_sort_config", { config: { ...settings, password_on_save: true } });
    await start(3);

    const target = join(folder, "protected.pdf");
    await api("/test/dialog", target);
    await page.keyboard.press("Control+Shift+S");
    await page.locator("#set-password").fill("s3cret");
    await page.locator("#confirm-password").fill("s3cret");
    await page.getByRole("button", { name: "暗号化して保存" }).click();
    await toast("protected.pdf として保存しました");
    await closeFeedbackInvitation();
    const encryption = execFileSync("qpdf", ["--show-encryption", "--password-file=-", target], {
      input: "s3cret\n",
      encoding: "utf8",
    });
    assert.match(encryption, /R = 6/);
    assert.match(encryption, /AESv3/);

    // Closing empties the native cache, which holds the saved file unencrypted.
    await page.getByRole("navigation", { name: "ツールバー" }).getByRole("button", { name: "閉じる" }).click();
    await page.locator("[data-testid=page-area] img").first().waitFor({ state: "detached" });
    await session.emit("open-file-from-args", target);
    await page.getByLabel("パスワード", { exact: true }).fill("s3cret");
    await page.getByRole("button", { name: "開く" }).click();
    await page.waitForFunction(
      () => document.querySelectorAll('[data-testid=page-area] img[alt^="ページ "]').length === 3,
    );

    // Opened with its password, the file is protected with it again without a question.
    await card(1).click();
    await page.keyboard.press("Delete");
    await page.keyboard.press("Control+S");
    await toast("上書き保存しました");
    assert.equal(await page.locator("#set-password").count(), 0);
    assert.deepEqual(pagesOf(decrypted(target, "s3cret", folder)), ["A-102@0", "A-103@0"]);
  });

  it("extract writes the selected pages in list order and leaves the page as it was", async () => {
    const { page, api } = session;
    await start(5);
    await card(5).click();
    await card(2).click({ modifiers: ["Control"] });
    await card(1).click({ modifiers: ["Control"] });
    await card(5).click({ button: "right" });
    const target = join(folder, "part.pdf");
    await api("/test/dialog", target);
    await page.getByRole("menuitem", { name: "選択ページを書き出し" }).click();
    await toast("3ページを書き出しました");
    assert.equal((await api("/test/dialogs")).at(-1).fileName, "set_3pages.pdf");
    assert.deepEqual(pagesOf(target), ["A-101@0", "A-102@0", "A-105@0"]);
    assert.deepEqual(await cardOrder(), [1, 2, 3, 4, 5]);
    await openPdf(target, 3);
  });

  it("the preview opens with Space and steps through the pages with the arrow keys", async () => {
    const { page } = session;
    await start(3);
    await page.keyboard.press("Space");
    const preview = page.getByTestId("quick-look");
    await preview.getByText("1 / 3").waitFor();
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await preview.getByText("3 / 3").waitFor();
    await page.keyboard.press("ArrowLeft");
    await preview.getByText("2 / 3").waitFor();
    await page.getByRole("button", { name: "前のページ" }).click();
    await preview.getByText("1 / 3").waitFor();
    assert.equal(await page.getByRole("button", { name: "前のページ" }).isDisabled(), true);
    await page.keyboard.press("Escape");
    await preview.waitFor({ state: "detached" });
  });
});

describe("a file written but not encrypted", () => {
  // A test host beside a qpdf whose encryption fails while the marker file exists.
  let hostDir;
  let marker;
  before(() => {
    const real = process.env.MERVANE_TESTHOST;
    hostDir = mkdtempSync(join(dirname(real), "e2e-failing-qpdf-"));
    linkSync(real, join(hostDir, "mervane-testhost"));
    mkdirSync(join(hostDir, "resources", "qpdf"), { recursive: true });
    marker = join(hostDir, "fail-encryption");
    const qpdf = execFileSync("sh", ["-c", "command -v qpdf"], { encoding: "utf8" }).trim();
    const script = [
      "#!/bin/sh",
      // qpdf reads its job as JSON from standard input (a memory file that each reader opens anew).
      `if [ -e "${marker}" ] && grep -q '"encrypt"' /dev/stdin; then echo "simulated failure" >&2; exit 2; fi`,
      `exec "${qpdf}" "$@"`,
    ];
    writeFileSync(join(hostDir, "resources", "qpdf", "qpdf"), script.join("\n") + "\n", { mode: 0o755 });
  });
  after(() => rmSync(hostDir, { recursive: true, force: true }));
  beforeEach(async () => {
    session = await openSession({ testhost: join(hostDir, "mervane-testhost") });
    folder = mkdtempSync(join(tmpdir(), "mervane-save-"));
  });
  afterEach(async () => {
    await session.close();
    rmSync(folder, { recursive: true, force: true });
  });

  it("says so, stays unsaved, and the next save writes the same pages with the password", async () => {
    const { page } = session;
    const path = encryptCopy(
      writeDrawingSet(join(folder, "plain.pdf"), { pages: 3, size: SHEETS.A4, lines: 4 }),
      join(folder, "locked.pdf"),
      "pw1",
    );
    await session.open();
    await acceptTerms(page);
    await session.emit("open-file-from-args", path);
    await page.getByLabel("パスワード", { exact: true }).fill("pw1");
    await page.getByRole("button", { name: "開く" }).click();
    await page.waitForFunction(
      () => document.querySelectorAll('[data-testid=page-area] img[alt^="ページ "]').length === 3,
    );

    writeFileSync(marker, "");
    await card(3).click();
    await page.keyboard.press("Home");
    await card(1).click();
    await page.keyboard.press("Delete");
    await page.keyboard.press("Control+S");
    await toast("暗号化に失敗したため、ファイルはパスワードなしで保存されました。もう一度保存してください");
    assert.match(execFileSync("qpdf", ["--show-encryption", path], { encoding: "utf8" }), /not encrypted/);
    assert.deepEqual(pagesOf(path), ["A-103@0", "A-102@0"]);

    // Unsaved: closing the file asks first.
    await page.getByRole("navigation", { name: "ツールバー" }).getByRole("button", { name: "閉じる" }).click();
    const confirmation = page.getByRole("dialog", { name: "Mervane: 未保存の変更" });
    await confirmation.getByRole("button", { name: "戻る" }).click();
    await confirmation.waitFor({ state: "detached" });

    rmSync(marker);
    await page.keyboard.press("Control+S");
    await toast("上書き保存しました");
    assert.deepEqual(pagesOf(decrypted(path, "pw1", folder)), ["A-103@0", "A-102@0"]);
  });
});
