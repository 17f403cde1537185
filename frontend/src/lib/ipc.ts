// The page's road to the native side: the bridge that the shell puts into the window before the
// page runs (src/shell/ui_bridge.js; the test host inserts the same one). Commands travel as a
// POST of their JSON arguments (or raw bytes) to "/ipc/<name>"; events arrive through the window's
// dispatch or, in the test host, as server-sent events at "/events" that the bridge reads.

type Handler<T> = (payload: T) => void;
export type Unlisten = () => void;

/** Arguments of a command: a JSON object, or raw bytes sent as they are. */
export type CommandArgs = Record<string, unknown> | ArrayBuffer | ArrayBufferView;

/** What the bridge offers; see src/shell/ui_bridge.hpp. */
interface Bridge {
  invoke(name: string, args?: CommandArgs): Promise<unknown>;
  /** A command that answers bytes, asked for them raw. */
  invokeBytes(name: string, args?: CommandArgs): Promise<ArrayBuffer>;
  listen(event: string, handler: (payload: unknown) => void): Unlisten | Promise<Unlisten> | void;
  /** Delivers an event from the native side; answers whether a listener took it. */
  dispatch(event: string, payload: unknown): boolean;
  /** The last events dispatched, also those that found no listener. */
  recentEvents: { event: string; payload: unknown }[];
}

declare global {
  interface Window {
    __MERVANE__?: Partial<Bridge>;
  }
}

function bridge(): Partial<Bridge> {
  const found = window.__MERVANE__;
  if (!found) throw new Error("the shell's bridge (window.__MERVANE__) is missing");
  return found;
}

/** Calls a command and resolves with its JSON result; a refusal rejects with the native side's text. */
export async function invoke<T = unknown>(name: string, args: CommandArgs = {}): Promise<T> {
  const call = bridge().invoke;
  if (!call) throw new Error("the shell's bridge cannot invoke commands");
  return (await call(name, args)) as T;
}

/**
 * Calls a command that answers bytes (a file's contents) and resolves with them as they are, without
 * Base64 and JSON around them; a refusal rejects with the native side's text.
 */
export async function invokeBytes(name: string, args: CommandArgs = {}): Promise<ArrayBuffer> {
  const call = bridge().invokeBytes;
  if (!call) throw new Error("the shell's bridge cannot invoke commands");
  return call(name, args);
}

/** Registers a handler for a native event; the returned function removes it again. */
export function listen<T = unknown>(event: string, handler: Handler<T>): Unlisten {
  const add = bridge().listen;
  if (!add) throw new Error("the shell's bridge cannot listen to events");
  const unlisten = add(event, handler as Handler<unknown>);
  if (typeof unlisten === "function") return unlisten;
  if (unlisten instanceof Promise) return () => void unlisten.then((stop) => stop());
  return () => {};
}
