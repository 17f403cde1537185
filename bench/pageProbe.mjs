// What the page's benchmarks measure inside the page, the same in Chromium (playwright's evaluate)
// and in the real window (WebDriver's scripts): the time from a user's input to the frame that shows
// its answer. Each is a function body that runs with `args` and returns a promise.

/** Remembers when the last pointer press or key press happened, by the event's own time stamp. */
export const INSTALL_PROBE = `
  if (!window.__probe) {
    window.__probe = { input: 0 };
    for (const type of ["pointerdown", "keydown"]) {
      window.addEventListener(type, (event) => { window.__probe.input = event.timeStamp; }, true);
    }
  }
  return true;`;

/**
 * Waits until `args[0]` (a CSS selector) matches and, with `args[1]`, until images are loaded and
 * decoded: `true` every image of the page area in view, a CSS selector the images it matches; then
 * for the frame after, and answers the milliseconds since the last input. Gives up after `args[2]`
 * ms (answers -1).
 */
export const SHOWN_SINCE_INPUT = `
  const [selector, imagesInView, limit] = args;
  const start = window.__probe.input;
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  // An image counts by its card's (or row's) box: the image itself lies in a box the browser skips
  // while it is off the screen, and reading its size would lay that box out, one image at a time.
  const inView = () => [...document.querySelectorAll('[data-testid=page-area] img[alt^="ページ "]')].filter((img) => {
    const r = (img.closest("[data-page-id]") ?? img).getBoundingClientRect();
    return r.width > 0 && r.bottom > 0 && r.top < innerHeight && r.right > 0 && r.left < innerWidth;
  });
  const images = () => imagesInView === true ? inView() : imagesInView ? [...document.querySelectorAll(imagesInView)] : [];
  const ready = () => document.querySelector(selector) !== null &&
    images().every((img) => img.complete && img.naturalWidth > 0);
  while (!ready()) {
    if (performance.now() - start > limit) return -1;
    await frame();
  }
  await Promise.all(images().map((img) => img.decode().catch(() => {})));
  await frame();
  return performance.now() - start;`;

/** Runs a probe body in a playwright page. */
export const inPage = (page, body, args = []) =>
  page.evaluate(([body, args]) => new Function("args", `return (async () => {${body}})();`)(args), [body, args]);

/**
 * Counts the components React renders, through the hook React's developer tools attach by (run
 * before the page's scripts): after each commit it walks the parts of the tree that were rendered
 * again and counts the components among them that ran. `window.__renders` reads and resets it.
 */
export const RENDER_COUNTER = `(() => {
  // Function, class, forwardRef and simple memo components; a memo wrapper's inner one is its child.
  const components = new Set([0, 1, 11, 15]);
  const performedWork = 1;
  let rendered = 0;
  const walk = (fiber) => {
    // A subtree React skipped keeps the children of the commit before.
    if (fiber.alternate !== null && fiber.child === fiber.alternate.child) return;
    for (let child = fiber.child; child !== null; child = child.sibling) {
      if (components.has(child.tag) && (child.alternate === null || (child.flags & performedWork) !== 0)) rendered++;
      walk(child);
    }
  };
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject: () => 1,
    checkDCE() {},
    onScheduleFiberRoot() {},
    onCommitFiberUnmount() {},
    onPostCommitFiberRoot() {},
    onCommitFiberRoot(_id, root) {
      walk(root.current);
    },
  };
  window.__renders = { count: () => rendered, reset: () => void (rendered = 0) };
})();`;
