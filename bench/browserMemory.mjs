// Memory of a browser started by the end-to-end harness, for the page's benchmarks.
import { readdirSync, readFileSync } from "node:fs";

/**
 * Proportional set size (kB) of every process below the browser that uses the profile folder
 * `profile` (a session's own: other tests on the machine start browsers of their own).
 */
export function browserMemoryKb(profile) {
  const processes = readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name))
    .map((pid) => {
      try {
        const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
        const ppid = stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1];
        return { pid, ppid, cmdline: readFileSync(`/proc/${pid}/cmdline`, "utf8") };
      } catch {
        return null;
      }
    })
    .filter(Boolean);
  const root = processes.find((p) => p.cmdline.includes(profile) && !p.cmdline.includes("--type="));
  if (!root) return NaN;
  const tree = new Set([root.pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of processes) {
      if (!tree.has(p.pid) && tree.has(p.ppid)) {
        tree.add(p.pid);
        grew = true;
      }
    }
  }
  let total = 0;
  for (const pid of tree) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      total += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // ended meanwhile
    }
  }
  return total;
}
