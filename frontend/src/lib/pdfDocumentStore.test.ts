import { beforeEach, describe, expect, it, vi } from "vitest";
import { clearPdfCache, decryptPdfToCache, refreshPdfCache } from "./commands";
import { pdfDocumentStore, type OpenDocument } from "./pdfDocumentStore";

// A native side in miniature: files on disk and the PDF cache in front of them, as the commands see
// them. Contents are short texts; a protected file's text starts with "locked:".
const disk = new Map<string, string>();
const nativeCache = new Map<string, string>();
const reads: string[] = [];

function readThrough(path: string): string {
  const text = disk.get(path);
  if (text === undefined) throw "ファイル読み込みに失敗: No such file or directory";
  return text;
}

vi.mock("./ipc", () => ({
  invokeBytes: vi.fn(async (name: string, args: Record<string, string>) => {
    if (name !== "read_pdf_bytes") throw `unknown command ${name}`;
    reads.push(args.path!);
    if (!nativeCache.has(args.path!)) nativeCache.set(args.path!, readThrough(args.path!));
    return new TextEncoder().encode(nativeCache.get(args.path!)!).buffer;
  }),
  invoke: vi.fn(async (name: string, args: Record<string, string | null> = {}) => {
    switch (name) {
      case "refresh_pdf_cache":
        if (args.oldPath) nativeCache.delete(args.oldPath);
        nativeCache.set(args.newPath!, readThrough(args.newPath!));
        return null;
      case "decrypt_pdf_to_cache":
        nativeCache.set(args.pdfPath!, readThrough(args.pdfPath!).replace("locked:", ""));
        return null;
      case "clear_pdf_cache":
        nativeCache.clear();
        return null;
    }
    throw `unknown command ${name}`;
  }),
}));

interface FakeDocument {
  text: string;
  destroyed: boolean;
}
const documents: FakeDocument[] = [];

/** Opens like pdf.js: takes the bytes over (detaching them) and refuses a protected file without "pw". */
const open: OpenDocument<FakeDocument> = (data, password) => {
  const text = new TextDecoder().decode(data);
  structuredClone(data.buffer, { transfer: [data.buffer as ArrayBuffer] });
  const document = { text, destroyed: false };
  const protectedText = text.startsWith("locked:");
  const refused = protectedText && password !== "pw";
  if (!refused) documents.push(document);
  return {
    promise: refused
      ? Promise.reject(Object.assign(new Error("password"), { name: "PasswordException", code: password ? 2 : 1 }))
      : Promise.resolve(document),
    destroy: async () => void (document.destroyed = true),
  };
};

const render = (path: string) => pdfDocumentStore.withDocument(path, open, async (document) => document.text);
/**
 * A copy of the bytes, taken over as a worker takes it; once the document has opened, the document's.
 * Files over `limit` bytes get none.
 */
const copy = async (path: string, limit = Infinity) => {
  const fits = (length: number) => length <= limit;
  const bytes = await pdfDocumentStore.copyOfBytes(
    path,
    open,
    async (document) =>
      fits(document.text.length) ? new TextEncoder().encode(`${document.text} (the document's)`) : null,
    fits,
  );
  if (bytes === null) return null;
  const text = new TextDecoder().decode(bytes);
  structuredClone(bytes.buffer, { transfer: [bytes.buffer as ArrayBuffer] });
  return text;
};
const testPassword = (path: string, password: string) =>
  pdfDocumentStore.withPassword(path, password, open, async (document) => document.text);

type Step = () => Promise<unknown> | void;

interface Case {
  name: string;
  steps: Step[];
  /** Paths read from the native side, in order. */
  reads: string[];
  /** Texts of the documents still open at the end. */
  open: string[];
  /** What the last step answered. */
  last?: unknown;
}

const cases: Case[] = [
  {
    name: "ten renders of one file read it once and share one document",
    steps: [
      () => Promise.all(Array.from({ length: 5 }, () => render("/a.pdf"))),
      ...Array(5).fill(() => render("/a.pdf")),
    ],
    reads: ["/a.pdf"],
    open: ["A1"],
    last: "A1",
  },
  {
    name: "copies for workers, asked before, during and after the shared document opens, come from the one read",
    steps: [
      async () => {
        // Each copy is taken over (detached) at once: the shared document's bytes stay whole.
        expect(await Promise.all([copy("/a.pdf"), render("/a.pdf"), copy("/a.pdf")])).toEqual(["A1", "A1", "A1"]);
      },
      () => copy("/a.pdf"),
    ],
    reads: ["/a.pdf"],
    open: ["A1"],
    last: "A1 (the document's)",
  },
  {
    name: "a file too large for a copy beside the shared document gets none, before or after it opens",
    steps: [
      async () => expect(await Promise.all([copy("/a.pdf", 1), render("/a.pdf")])).toEqual([null, "A1"]),
      () => copy("/a.pdf", 1),
    ],
    reads: ["/a.pdf"],
    open: ["A1"],
    last: null,
  },
  {
    name: "a load that replaces the main file releases the old one; reopening it reads it again",
    steps: [
      () => render("/a.pdf"),
      () => pdfDocumentStore.keepOnly(["/a.pdf"]),
      () => render("/b.pdf"),
      () => pdfDocumentStore.keepOnly(["/b.pdf"]),
      () => render("/a.pdf"),
    ],
    reads: ["/a.pdf", "/b.pdf", "/a.pdf"],
    open: ["B1", "A1"],
  },
  {
    name: "a file that side-panel entries still name stays",
    steps: [() => render("/a.pdf"), () => render("/b.pdf"), () => pdfDocumentStore.keepOnly(["/b.pdf", "/a.pdf"])],
    reads: ["/a.pdf", "/b.pdf"],
    open: ["A1", "B1"],
  },
  {
    name: "a file in use is released by the first sweep after its operation ended",
    steps: [
      async () => {
        const running = pdfDocumentStore.withDocument("/a.pdf", open, async (document) => {
          pdfDocumentStore.keepOnly([]);
          await Promise.resolve();
          return document.destroyed;
        });
        expect(await running).toBe(false);
      },
      () => expect(documents.map((d) => d.destroyed)).toEqual([false]),
      () => pdfDocumentStore.sweep(),
    ],
    reads: ["/a.pdf"],
    open: [],
  },
  {
    name: "save as: the list under the new path renders the new file, the old one is released",
    steps: [
      () => render("/a.pdf"),
      () => pdfDocumentStore.keepOnly(["/a.pdf"]),
      () => void disk.set("/saved.pdf", "S1"),
      () => refreshPdfCache("/a.pdf", "/saved.pdf"),
      () => pdfDocumentStore.keepOnly(["/saved.pdf"]),
      () => render("/saved.pdf"),
    ],
    reads: ["/a.pdf", "/saved.pdf"],
    open: ["S1"],
    last: "S1",
  },
  {
    name: "overwrite: refreshing one path replaces its bytes",
    steps: [
      () => render("/a.pdf"),
      () => void disk.set("/a.pdf", "A2"),
      () => render("/a.pdf"),
      () => refreshPdfCache("/a.pdf", "/a.pdf"),
      () => render("/a.pdf"),
    ],
    reads: ["/a.pdf", "/a.pdf"],
    open: ["A2"],
    last: "A2",
  },
  {
    name: "a refresh that fails still drops both paths, as the native side does",
    steps: [
      () => render("/a.pdf"),
      () => refreshPdfCache("/a.pdf", "/gone.pdf").catch((error: unknown) => error),
      () => render("/a.pdf"),
    ],
    reads: ["/a.pdf", "/a.pdf"],
    open: ["A1"],
  },
  {
    name: "clearing the cache (closing) releases every file",
    steps: [() => render("/a.pdf"), () => render("/b.pdf"), () => clearPdfCache()],
    reads: ["/a.pdf", "/b.pdf"],
    open: [],
  },
  {
    name: "a protected file: the password is tested on the bytes read first, the render reads the decrypted copy",
    steps: [
      () => render("/locked.pdf").catch((error: { code: number }) => error.code),
      () => testPassword("/locked.pdf", "wrong").catch((error: { code: number }) => error.code),
      () => testPassword("/locked.pdf", "pw"),
      () => decryptPdfToCache("/locked.pdf", "pw"),
      () => render("/locked.pdf"),
    ],
    reads: ["/locked.pdf", "/locked.pdf"],
    open: ["L1"],
    last: "L1",
  },
  {
    name: "a read that fails keeps nothing: the next render asks again",
    steps: [
      () => render("/late.pdf").catch((error: unknown) => error),
      () => void disk.set("/late.pdf", "late"),
      () => render("/late.pdf"),
    ],
    reads: ["/late.pdf", "/late.pdf"],
    open: ["late"],
    last: "late",
  },
];

describe("pdfDocumentStore", () => {
  beforeEach(async () => {
    await clearPdfCache();
    disk.clear();
    for (const [path, text] of [
      ["/a.pdf", "A1"],
      ["/b.pdf", "B1"],
      ["/locked.pdf", "locked:L1"],
    ] as const) {
      disk.set(path, text);
    }
    reads.length = 0;
    documents.length = 0;
  });

  it.each(cases)("$name", async ({ steps, reads: expectedReads, open: expectedOpen, last }) => {
    let answer: unknown;
    for (const step of steps) answer = await step();
    expect(reads).toEqual(expectedReads);
    expect(documents.filter((document) => !document.destroyed).map((document) => document.text)).toEqual(expectedOpen);
    if (last !== undefined) expect(answer).toEqual(last);
  });

  it("passes the renderer's errors through: a wrong password and a missing file", async () => {
    await expect(render("/locked.pdf")).rejects.toMatchObject({ name: "PasswordException", code: 1 });
    await expect(testPassword("/locked.pdf", "wrong")).rejects.toMatchObject({ code: 2 });
    await expect(render("/missing.pdf")).rejects.toBe("ファイル読み込みに失敗: No such file or directory");
  });
});
