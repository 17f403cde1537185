#!/usr/bin/env python3
"""The real window under Xvfb, driven through WebKitWebDriver: it opens undecorated at
1200 x 800, shows the embedded page, answers a command, and hands a PDF named on the command line
to the page as open-file-from-args. A screenshot is kept as a test artifact.

Run under xvfb-run (ctest does): window_test.py --app build/mervane --artifacts DIR
"""
import argparse
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def request(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as response:
                return json.loads(response.read() or b"null")["value"]
        except urllib.error.HTTPError as error:
            raise RuntimeError(f"{method} {path}: {error.code} {error.read().decode()}") from None

    def wait_ready(self, deadline=20):
        end = time.time() + deadline
        while time.time() < end:
            try:
                return self.request("GET", "/status", timeout=2)
            except (OSError, RuntimeError):
                time.sleep(0.2)
        raise RuntimeError("WebKitWebDriver did not start")

    def s(self, method, path, body=None):
        return self.request(method, f"/session/{self.session}{path}", body)

    def run_async(self, script):
        return self.s("POST", "/execute/async", {"script": script, "args": []})


def check(condition, message):
    if not condition:
        raise AssertionError(message)
    print("ok:", message)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--artifacts", required=True)
    options = parser.parse_args()

    home = tempfile.mkdtemp(prefix="mervane-window-")
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_RUNTIME_DIR=runtime, NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory")
    # A first argument in capitals that exists: passed on exactly as given.
    pdf = os.path.join(home, "Drawing Set.PDF")
    with open(pdf, "wb") as f:
        f.write(b"%PDF-1.7\n%%EOF\n")

    port = free_port()
    driver_process = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    driver = WebDriver(port)
    try:
        driver.wait_ready()
        started = time.time()
        capabilities = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {
                "binary": os.path.abspath(options.app), "args": ["--automation", pdf]},
        }}}
        driver.session = driver.request("POST", "/session", capabilities, timeout=120)["sessionId"]
        print(f"session after {time.time() - started:.2f} s")

        url = driver.s("GET", "/url")
        check(url.startswith("app://localhost/"), f"the page comes from the embedded table ({url})")

        rect = driver.s("GET", "/window/rect")
        check((rect["width"], rect["height"]) == (1200, 800), f"the window opens at 1200 x 800 ({rect})")

        decorated = driver.run_async(
            "const done = arguments[0];"
            "window.__MERVANE__.invoke('plugin:window|is_decorated', {label: 'main'})"
            ".then(done, (e) => done('error: ' + e));")
        check(decorated is False, "the window has no system frame")

        template = driver.run_async(
            "const done = arguments[0];"
            "window.__MERVANE__.invoke('get_sort_config')"
            ".then((c) => done(c.export_template), (e) => done('error: ' + e));")
        check(template == "{filename}_sorted", f"get_sort_config round trip ({template})")

        refused = driver.run_async(
            "const done = arguments[0];"
            "window.__MERVANE__.invoke('plugin:process|exit', {code: 0})"
            ".then(() => done('allowed'), (e) => done(String(e)));")
        check("not allowed" in refused, f"ungranted plugin command refused ({refused})")

        events = []
        end = time.time() + 10
        while time.time() < end:
            events = driver.s("POST", "/execute/sync", {
                "script": "return window.__MERVANE__.recentEvents"
                          ".filter((e) => e.event === 'open-file-from-args');", "args": []})
            if events:
                break
            time.sleep(0.2)
        check(len(events) == 1 and events[0]["payload"] == pdf,
              f"open-file-from-args carries the argument unchanged ({events})")

        time.sleep(1.0)  # let the page settle before the picture
        os.makedirs(options.artifacts, exist_ok=True)
        shot = os.path.join(options.artifacts, "window.png")
        with open(shot, "wb") as f:
            f.write(base64.b64decode(driver.s("GET", "/screenshot")))
        check(os.path.getsize(shot) > 1000, f"screenshot kept at {shot}")

        driver.request("DELETE", f"/session/{driver.session}")
        driver.session = None

        log = os.path.join(home, "data", "com.mervane.desktop", "logs", "Mervane.log")
        with open(log, encoding="utf-8") as f:
            lines = f.read().splitlines()
        wanted = "[app_lib][INFO] [startup] コマンドライン引数でPDFを開きます: " + pdf
        check(any(line[22:] == wanted for line in lines), "the start-up event is in Mervane.log")
    finally:
        if driver.session:
            try:
                driver.request("DELETE", f"/session/{driver.session}", timeout=10)
            except Exception:  # noqa: BLE001 - cleaning up after a failure
                pass
        driver_process.terminate()
        try:
            driver_process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            driver_process.kill()
        shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
