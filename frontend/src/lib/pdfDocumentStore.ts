// The open PDF files as the page renders them: per path, the bytes read once from the native side
// and one renderer document that every render, crop and test read of that path shares. A drawing
// set of hundreds of megabytes crosses the command channel once, not once per render.
//
// The native PDF cache stays the source of truth: a path it replaces or drops is dropped here and
// read again on next use (the command wrappers report those changes). A path that no entry of the
// page list or the side panel names any more is released, its document destroyed.
import { onPdfCacheChange, readPdfBytes } from "./commands";

/** What the store needs of a renderer document and of the task that opens it (pdf.js's shapes). */
export interface OpeningTask<D> {
  promise: Promise<D>;
  destroy(): Promise<void>;
}
/** Opens a document from bytes; the renderer may take the bytes over (pdf.js detaches them). */
export type OpenDocument<D> = (data: Uint8Array, password?: string) => OpeningTask<D>;

/** A renderer document, as the store holds it: only its opener and its user know its type. */
type Document = unknown;

interface Entry {
  readonly path: string;
  /** Operations running on the entry; a released entry is disposed when the last one ends. */
  users: number;
  released: boolean;
  /** The decoded bytes, held until a document has them; kept for opening with a password. */
  bytes: Uint8Array | null;
  reading: Promise<Uint8Array> | null;
  task: OpeningTask<Document> | null;
  document: Promise<Document> | null;
  /** The document once it has opened. */
  opened: Document | null;
}

/** pdf.js's password error: code 1 asks for a password, 2 says the given one is wrong; null for others. */
export function passwordErrorCode(error: unknown): number | null {
  if (error === null || typeof error !== "object") return null;
  const { name, code } = error as { name?: unknown; code?: unknown };
  return name === "PasswordException" ? Number(code) : null;
}

export class PdfDocumentStore {
  private readonly entries = new Map<string, Entry>();
  /** Paths the page's lists named at the last `keepOnly`. */
  private referenced = new Set<string>();

  constructor(private readonly read: (path: string) => Promise<Uint8Array> = readPdfBytes) {}

  /** Runs `run` on the shared document of `path` (opened without a password on first use). */
  async withDocument<D, T>(path: string, open: OpenDocument<D>, run: (document: D) => Promise<T>): Promise<T> {
    return this.using(path, async (entry) => run((await this.documentOf(entry, open)) as D));
  }

  /**
   * Opens `path` with a password in a document of its own, runs `run` on it and destroys it. Once
   * the shared document has opened without a password, no password is needed and that one serves.
   */
  async withPassword<D, T>(
    path: string,
    password: string,
    open: OpenDocument<D>,
    run: (document: D) => Promise<T>,
  ): Promise<T> {
    return this.using(path, async (entry) => {
      if (entry.opened !== null) return run(entry.opened as D);
      const task = open((await this.bytesOf(entry)).slice(), password);
      try {
        return await run(await task.promise);
      } finally {
        await task.destroy();
      }
    });
  }

  /**
   * A copy of the file's bytes for a renderer of its own (a worker), which may take it over: read
   * once with the shared document's, or taken from the shared document (`fromDocument`) once that
   * has opened and the store no longer holds them. Null, and no copy made, where a file of its size
   * does not `fit` beside the shared document (`fromDocument` answers null then too).
   */
  async copyOfBytes<D>(
    path: string,
    open: OpenDocument<D>,
    fromDocument: (document: D) => Promise<Uint8Array | null>,
    fits: (bytes: number) => boolean,
  ): Promise<Uint8Array | null> {
    return this.using(path, async (entry) => {
      if (entry.opened === null && (entry.bytes !== null || entry.reading !== null || entry.document === null)) {
        const bytes = await this.bytesOf(entry);
        return fits(bytes.length) ? bytes.slice() : null;
      }
      return fromDocument((await this.documentOf(entry, open)) as D);
    });
  }

  /** Releases every path that `paths` (the sources of the page list and the side panel) leaves out. */
  keepOnly(paths: Iterable<string>) {
    this.referenced = new Set(paths);
    this.sweep();
  }

  /**
   * Releases the paths the lists no longer name. A path in use stays until the next sweep: a load
   * reads its file before any entry names it.
   */
  sweep() {
    for (const entry of [...this.entries.values()]) {
      if (!this.referenced.has(entry.path) && entry.users === 0) this.release(entry);
    }
  }

  /** Drops the copies of `paths`, or of every path for null; the next use reads them again. */
  forget(paths: readonly string[] | null) {
    for (const entry of [...this.entries.values()]) {
      if (paths === null || paths.includes(entry.path)) this.release(entry);
    }
  }

  private async using<T>(path: string, work: (entry: Entry) => Promise<T>): Promise<T> {
    let entry = this.entries.get(path);
    if (entry === undefined) {
      entry = { path, users: 0, released: false, bytes: null, reading: null, task: null, document: null, opened: null };
      this.entries.set(path, entry);
    }
    entry.users++;
    try {
      return await work(entry);
    } finally {
      entry.users--;
      if (entry.released && entry.users === 0) this.dispose(entry);
    }
  }

  private bytesOf(entry: Entry): Promise<Uint8Array> {
    if (entry.bytes !== null) return Promise.resolve(entry.bytes);
    entry.reading ??= this.read(entry.path).then(
      (bytes) => {
        entry.reading = null;
        // A copy released while it was on its way serves the operations waiting for it only.
        if (!entry.released) entry.bytes = bytes;
        return bytes;
      },
      (error: unknown) => {
        entry.reading = null; // nothing is kept: the next use asks again
        throw error;
      },
    );
    return entry.reading;
  }

  private documentOf(entry: Entry, open: OpenDocument<Document>): Promise<Document> {
    entry.document ??= this.openDocument(entry, open).catch((error: unknown) => {
      entry.document = null; // the next use tries again
      throw error;
    });
    return entry.document;
  }

  private async openDocument(entry: Entry, open: OpenDocument<Document>): Promise<Document> {
    const bytes = await this.bytesOf(entry);
    // The renderer takes over what it is given; ours stays for a password until it has opened.
    const task = open(bytes.slice());
    entry.task = task;
    try {
      const document = await task.promise;
      entry.opened = document;
      entry.bytes = null;
      return document;
    } catch (error) {
      entry.task = null;
      void task.destroy().catch(() => {});
      // Bytes that fail without a password error will not open later either.
      if (passwordErrorCode(error) === null) entry.bytes = null;
      throw error;
    }
  }

  private release(entry: Entry) {
    if (this.entries.get(entry.path) === entry) this.entries.delete(entry.path);
    entry.released = true;
    if (entry.users === 0) this.dispose(entry);
  }

  private dispose(entry: Entry) {
    entry.bytes = null;
    const task = entry.task;
    entry.task = null;
    entry.document = null;
    entry.opened = null;
    if (task !== null) void task.destroy().catch(() => {});
  }
}

/** The page's one store; it follows the native PDF cache through the command wrappers. */
export const pdfDocumentStore = new PdfDocumentStore();
onPdfCacheChange((paths) => pdfDocumentStore.forget(paths));
