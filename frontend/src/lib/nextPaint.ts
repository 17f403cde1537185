// Waiting for the screen to show what the page has just put up, before work that holds the page's
// thread for a while.

/** Long enough for a frame on a busy machine; a hidden window draws no frames and waits this long. */
const NO_FRAME_MS = 100;

/**
 * Resolves once the next frame has been drawn, or after NO_FRAME_MS without one. Work queued in a
 * timer before the call (the toaster adds a toast in a timer of its own) is in that frame.
 */
export function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => {
    const fallback = setTimeout(resolve, NO_FRAME_MS);
    // The frame's callbacks run before it is drawn; the timer after them runs once it is.
    const drawn = () =>
      setTimeout(() => {
        clearTimeout(fallback);
        resolve();
      });
    setTimeout(() => requestAnimationFrame(drawn));
  });
}
