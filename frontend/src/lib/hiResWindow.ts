// Which pages around the previewed one get high-resolution renders, in the order they are made.

/** Pages on each side of the previewed one. */
export const HI_RES_REACH = 10;

/** Positions d, d-1, d+1, d-2, d+2 ... d-reach, d+reach that lie inside a list of `length`. */
export function hiResWindow(d: number, length: number, reach = HI_RES_REACH): number[] {
  const order = d >= 0 && d < length ? [d] : [];
  if (order.length === 0) return order;
  for (let step = 1; step <= reach; step++) {
    if (d - step >= 0) order.push(d - step);
    if (d + step < length) order.push(d + step);
  }
  return order;
}
