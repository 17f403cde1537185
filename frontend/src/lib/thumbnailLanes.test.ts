import { describe, expect, it } from "vitest";
import { renderInLanes, type LaneReply, type LaneRequest } from "./thumbnailLanes";

/** A lane as the worker behaves: it opens (or cannot), then answers each page asked, in order. */
class FakeLane extends EventTarget {
  terminated = false;
  /** Whether the lane was handed the bytes. */
  given = false;
  asked: number[] = [];
  constructor(
    private readonly pages: number,
    private readonly behaviour: { unable?: boolean; failOn?: number; silent?: boolean },
  ) {
    super();
  }
  postMessage(request: LaneRequest) {
    if (this.terminated) return;
    if (request.kind === "open") {
      this.given = true;
      this.reply(
        this.behaviour.unable ? { kind: "unable", message: "no canvas" } : { kind: "opened", pages: this.pages },
      );
      return;
    }
    this.asked.push(request.page);
    if (this.behaviour.silent) return;
    this.reply(
      request.page === this.behaviour.failOn
        ? { kind: "failed", page: request.page, message: `page ${request.page} is damaged` }
        : {
            kind: "page",
            page: request.page,
            blob: new Blob([String(request.page)]),
            viewport: { width: 8, height: 6 },
            realViewport: { width: 80, height: 60 },
          },
    );
  }
  terminate() {
    this.terminated = true;
  }
  private reply(data: LaneReply) {
    setTimeout(() => !this.terminated && this.dispatchEvent(new MessageEvent("message", { data })));
  }
}

const settings = { scale: 1.5, maxSide: 800, type: "image/jpeg", quality: 0.92 };
const urls = { cMapUrl: "/c/", standardFontDataUrl: "/f/", wasmUrl: "/w/" };

function run(
  pages: number,
  behaviours: ConstructorParameters<typeof FakeLane>[1][],
  signal?: AbortSignal,
  needed = behaviours.length,
  {
    data = Promise.resolve(new Uint8Array([1, 2, 3])),
    budget = behaviours.length,
  }: { data?: Promise<Uint8Array | null>; budget?: number } = {},
) {
  const lanes: FakeLane[] = [];
  const rendered: number[] = [];
  const done = renderInLanes({
    data,
    lanes: behaviours.length,
    lanesFor: (count, bytes) => (bytes !== 3 ? -1 : count === Infinity ? budget : count === pages ? needed : -1),
    settings,
    urls,
    signal,
    onImage: ({ page }) => rendered.push(page),
    makeWorker: () => {
      const lane = new FakeLane(pages, behaviours[lanes.length] ?? {});
      lanes.push(lane);
      return lane as unknown as Worker;
    },
  });
  return { done, lanes, rendered };
}

describe("renderInLanes", () => {
  it.each([
    { name: "one lane", pages: 5, behaviours: [{}] },
    { name: "more lanes than pages", pages: 2, behaviours: [{}, {}, {}] },
    { name: "a file without pages", pages: 0, behaviours: [{}, {}] },
    {
      name: "a lane that cannot open leaves its pages to the others",
      pages: 9,
      behaviours: [{ unable: true }, {}, {}],
    },
  ])("renders every page once, the first pages asked first: $name", async ({ pages, behaviours }) => {
    const { done, lanes, rendered } = run(pages, behaviours);
    expect(await done).toBe(true);
    expect([...rendered].sort((a, b) => a - b)).toEqual(Array.from({ length: pages }, (_, i) => i + 1));
    const asked = lanes.flatMap((lane) => lane.asked);
    expect(asked.length).toBe(pages);
    // Each lane is asked in rising order, and no page is asked before an earlier one was handed out.
    for (const lane of lanes) expect(lane.asked).toEqual([...lane.asked].sort((a, b) => a - b));
    expect(lanes.every((lane) => lane.terminated)).toBe(true);
  });

  it("lanes started beyond what the file's page count needs end without being asked for a page", async () => {
    const { done, lanes, rendered } = run(3, [{}, {}, {}, {}], undefined, 2);
    expect(await done).toBe(true);
    expect(rendered.length).toBe(3);
    expect(lanes.map((lane) => lane.asked.length > 0)).toEqual([true, true, false, false]);
    expect(lanes.every((lane) => lane.terminated)).toBe(true);
  });

  it("a lane that could not open is never the one kept when the file needs fewer lanes", async () => {
    const { done, lanes, rendered } = run(3, [{ unable: true }, {}, {}], undefined, 1);
    expect(await done).toBe(true);
    expect(rendered.sort((a, b) => a - b)).toEqual([1, 2, 3]);
    expect(lanes.map((lane) => lane.asked.length)).toEqual([0, 3, 0]);
  });

  it("lanes start before the bytes are read; those beyond the copies' budget end without them", async () => {
    let read = (_bytes: Uint8Array | null) => {};
    const data = new Promise<Uint8Array | null>((resolve) => (read = resolve));
    const { done, lanes, rendered } = run(6, [{}, {}, {}, {}], undefined, 4, { data, budget: 2 });
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(lanes.length).toBe(4);
    expect(lanes.some((lane) => lane.given || lane.terminated)).toBe(false);
    read(new Uint8Array([1, 2, 3]));
    expect(await done).toBe(true);
    expect(rendered.sort((a, b) => a - b)).toEqual([1, 2, 3, 4, 5, 6]);
    expect(lanes.map((lane) => lane.given)).toEqual([true, true, false, false]);
    expect(lanes.every((lane) => lane.terminated)).toBe(true);
  });

  it("a copy that cannot be made for a lane ends every lane with that error", async () => {
    const bytes = Object.assign(new Uint8Array([1, 2, 3]), {
      slice: () => {
        throw new RangeError("Array buffer allocation failed");
      },
    });
    const { done, lanes } = run(4, [{}, {}], undefined, 2, { data: Promise.resolve(bytes) });
    await expect(done).rejects.toThrow("Array buffer allocation failed");
    expect(lanes.every((lane) => lane.terminated)).toBe(true);
  });

  it("bytes that cannot be read end every lane with the read's error", async () => {
    const { done, lanes } = run(4, [{}, {}], undefined, 2, { data: Promise.reject(new Error("no such file")) });
    await expect(done).rejects.toThrow("no such file");
    expect(lanes.every((lane) => lane.terminated && !lane.given)).toBe(true);
  });

  it.each([
    { name: "no lane can open the file", behaviours: [{ unable: true }, { unable: true }] },
    { name: "the lanes get no bytes", behaviours: [{}, {}], data: Promise.resolve(null) },
    { name: "not even one copy fits the budget", behaviours: [{}, {}], budget: 0 },
    { name: "no lane is started", behaviours: [] },
  ])("answers false without rendering when $name", async ({ behaviours, data, budget }) => {
    const { done, lanes, rendered } = run(4, behaviours, undefined, behaviours.length, { data, budget });
    expect(await done).toBe(false);
    expect(rendered).toEqual([]);
    expect(lanes.every((lane) => lane.terminated && lane.asked.length === 0)).toBe(true);
  });

  it("a page that fails ends the work with its error and ends every lane", async () => {
    const { done, lanes } = run(20, [{}, { failOn: 3 }]);
    await expect(done).rejects.toThrow("page 3 is damaged");
    expect(lanes.every((lane) => lane.terminated)).toBe(true);
  });

  it("stopping ends every lane at once and asks for no further page", async () => {
    const stop = new AbortController();
    const { done, lanes } = run(50, [{ silent: true }, { silent: true }], stop.signal);
    await new Promise((resolve) => setTimeout(resolve, 10));
    const asked = lanes.flatMap((lane) => lane.asked).length;
    expect(asked).toBeGreaterThan(0);
    stop.abort(new Error("closed"));
    await expect(done).rejects.toThrow("closed");
    expect(lanes.every((lane) => lane.terminated)).toBe(true);
    expect(lanes.flatMap((lane) => lane.asked).length).toBe(asked);
  });
});
