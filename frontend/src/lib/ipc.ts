// The page's road to the native side. Commands travel as a POST of their JSON arguments to
// "/ipc/<name>" on the page's own origin (the real window's scheme handler and the test host speak
// the same protocol); events arrive through the window's event bridge or, without one, as
// server-sent events at "/events".

type Handler<T> = (payload: T) => void;
export type Unlisten = () => void;

/**
 * The bridge that the shell's bootstrap script puts into the window before the page runs: its
 * listeners get each event's payload; listen answers the function that removes the listener.
 */
interface EventBridge {
  listen(event: string, handler: (payload: unknown) => void): Unlisten | Promise<Unlisten> | void;
}

declare global {
  interface Window {
    __MERVANE__?: EventBridge;
  }
}

/** Calls a command and resolves with its JSON result; a refusal rejects with the native side's text. */
export async function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const response = await fetch(`/ipc/${name}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(args),
  });
  const text = await response.text();
  const value: unknown = text === "" ? null : parseOrText(text);
  if (!response.ok) {
    throw typeof value === "string" ? value : text;
  }
  return value as T;
}

function parseOrText(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

let eventSource: EventSource | null = null;
const sourceHandlers = new Map<string, Set<Handler<unknown>>>();

/** Registers a handler for a native event; the returned function removes it again. */
export function listen<T = unknown>(event: string, handler: Handler<T>): Unlisten {
  const bridge = window.__MERVANE__;
  if (bridge) {
    const unlisten = bridge.listen(event, handler as Handler<unknown>);
    if (typeof unlisten === "function") return unlisten;
    if (unlisten instanceof Promise) return () => void unlisten.then((stop) => stop());
    return () => {};
  }
  return listenThroughEventSource(event, handler as Handler<unknown>);
}

function listenThroughEventSource(event: string, handler: Handler<unknown>): Unlisten {
  const source = sharedEventSource();
  let handlers = sourceHandlers.get(event);
  if (!handlers) {
    handlers = new Set();
    sourceHandlers.set(event, handlers);
    // Named server-sent events carry the payload as their data.
    source.addEventListener(event, (message) => {
      dispatch(event, parseOrText((message as MessageEvent<string>).data));
    });
  }
  handlers.add(handler);
  return () => {
    handlers.delete(handler);
  };
}

function sharedEventSource(): EventSource {
  if (!eventSource) {
    eventSource = new EventSource("/events");
    // Unnamed messages carry {event, payload}.
    eventSource.onmessage = (message: MessageEvent<string>) => {
      const data = parseOrText(message.data);
      if (data && typeof data === "object" && "event" in data && typeof data.event === "string") {
        dispatch(data.event, (data as { payload?: unknown }).payload ?? null);
      }
    };
  }
  return eventSource;
}

function dispatch(event: string, payload: unknown) {
  for (const handler of sourceHandlers.get(event) ?? []) {
    handler(payload);
  }
}
