// A stand-in for the native side in unit tests: answers the page's command calls ("/ipc/<name>")
// and its other requests from handlers, and records every call.
import { vi } from "vitest";

type Answer = unknown | Error;
export type CommandHandler = (args: Record<string, unknown>) => Answer | Promise<Answer>;

export function fakeNative(
  commands: Record<string, CommandHandler>,
  web: (url: string, init?: RequestInit) => Response | Promise<Response> = () => new Response("", { status: 404 }),
) {
  const calls: { name: string; args: Record<string, unknown> }[] = [];
  const requests: string[] = [];
  const fetchMock = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = String(input);
    if (!url.startsWith("/ipc/")) {
      requests.push(url);
      return web(url, init);
    }
    const name = decodeURIComponent(url.slice("/ipc/".length));
    const args = JSON.parse(String(init?.body ?? "{}")) as Record<string, unknown>;
    calls.push({ name, args });
    const handler = commands[name];
    if (!handler) return new Response(JSON.stringify(`Command ${name} not found`), { status: 400 });
    const answer = await handler(args);
    return answer instanceof Error
      ? new Response(JSON.stringify(answer.message), { status: 400 })
      : new Response(JSON.stringify(answer ?? null), { status: 200 });
  });
  vi.stubGlobal("fetch", fetchMock);
  return { calls, requests, names: () => calls.map((call) => call.name) };
}
