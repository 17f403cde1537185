// The PDF named on the command line. The native side sends it once, shortly after the page has
// loaded; the main page that opens it is loaded lazily and may not be listening yet. So the page's
// entry starts listening at once, and the path waits here until the main page takes it. Should the
// event come before even that, the bridge's list of recent events still holds it.
import { OPEN_FILE_FROM_ARGS } from "./events";
import { listen } from "./ipc";

type Receiver = (path: string) => void;

let waiting: string | null = null;
let receiver: Receiver | null = null;
let listening = false;

/** Starts listening for the start-up event; called by the page's entry before anything renders. */
export function listenForStartupFile() {
  if (listening) return;
  listening = true;
  listen<unknown>(OPEN_FILE_FROM_ARGS, (payload) => {
    if (typeof payload !== "string") return;
    if (receiver) receiver(payload);
    else waiting = payload;
  });
  const earlier = window.__MERVANE__?.recentEvents?.findLast((seen) => seen.event === OPEN_FILE_FROM_ARGS);
  if (typeof earlier?.payload === "string") waiting = earlier.payload;
}

/** Hands the start-up path to `receive`, at once when it already came; returns the function that stops. */
export function receiveStartupFile(receive: Receiver): () => void {
  listenForStartupFile();
  receiver = receive;
  if (waiting !== null) {
    const path = waiting;
    waiting = null;
    receive(path);
  }
  return () => {
    if (receiver === receive) receiver = null;
  };
}
