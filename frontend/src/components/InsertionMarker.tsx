// Where the side panel's pages would be inserted: a glowing blue bar at a card's left edge.
export function InsertionMarker() {
  return (
    <div
      data-testid="insertion-marker"
      aria-hidden
      className="pointer-events-none absolute top-[4%] -left-2 z-10 h-[92%] w-1 rounded-full bg-blue-500 shadow-[0_0_8px_2px_rgba(59,130,246,0.6)]"
    />
  );
}
