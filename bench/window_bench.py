#!/usr/bin/env python3
"""Start to first paint of the real window, and the page's command round trip, measured through
WebKitWebDriver under Xvfb. Run: xvfb-run -a python3 bench/window_bench.py build/mervane [runs]

First paint: the page's first-contentful-paint as wall-clock time (performance.timeOrigin +
startTime) minus the moment the driver was asked to start the program; median of the runs.
Round trip: `plugin:app|version` and `get_sort_config` invoked 500 times each in a row from the
page (fetch to app://localhost/ipc/...), mean per call."""
import json
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "shell"))
from window_test import WebDriver, free_port  # noqa: E402
import subprocess  # noqa: E402

ROUND_TRIP = """
const [name, count, done] = arguments;
(async () => {
  const start = performance.now();
  for (let i = 0; i < count; i++) await window.__MERVANE__.invoke(name);
  done((performance.now() - start) / count);
})().catch((e) => done('error: ' + e));
"""


def one_run(app, env, measure_round_trip):
    port = free_port()
    driver_process = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    driver = WebDriver(port)
    try:
        driver.wait_ready()
        asked = time.time() * 1000
        driver.session = driver.request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": app, "args": ["--automation"]}}}})["sessionId"]
        paint = None
        for _ in range(100):
            paint = driver.s("POST", "/execute/sync", {"script": """
                const e = performance.getEntriesByName('first-contentful-paint')[0];
                return e ? performance.timeOrigin + e.startTime : null;""", "args": []})
            if paint:
                break
            time.sleep(0.05)
        trips = {}
        if measure_round_trip:
            for name in ("plugin:app|version", "get_sort_config"):
                trips[name] = driver.s("POST", "/execute/async",
                                       {"script": ROUND_TRIP, "args": [name, 500]})
        driver.request("DELETE", f"/session/{driver.session}")
        return paint - asked, trips
    finally:
        driver_process.terminate()
        driver_process.wait(timeout=10)


def main():
    app = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    home = tempfile.mkdtemp(prefix="mervane-bench-")
    os.makedirs(os.path.join(home, "runtime"), mode=0o700)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_RUNTIME_DIR=os.path.join(home, "runtime"),
               NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory")
    paints = []
    trips = {}
    for i in range(runs):
        paint, measured = one_run(app, env, i == runs - 1)
        paints.append(paint)
        trips.update(measured)
    print(json.dumps({"first_paint_ms": {"median": round(statistics.median(paints), 1),
                                         "runs": [round(p, 1) for p in paints]},
                      "round_trip_ms": {k: round(v, 3) for k, v in trips.items()}}, indent=2))


if __name__ == "__main__":
    main()
