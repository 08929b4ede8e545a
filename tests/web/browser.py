"""Headless Chromium driven through the DevTools protocol, and a local web server.

Starts only what it is asked to and stops only that: one Chromium process (with a
fresh profile folder) and one HTTP server thread on 127.0.0.1.
"""
import base64
import functools
import http.server
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket


class PageServer:
    """Serves one folder on 127.0.0.1 at a free port, from a thread of this process."""

    def __init__(self, folder):
        handler = functools.partial(_QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


def find_chromium():
    """The browser to use: $BEVEL_CHROMIUM, or chromium (or google-chrome) on PATH."""
    named = os.environ.get("BEVEL_CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise RuntimeError("no Chromium found: install chromium (scripts/bootstrap does) or set BEVEL_CHROMIUM")


class Chromium:
    """One headless Chromium with one page, spoken to over the DevTools protocol."""

    def __init__(self, width=1000, height=800):
        self.profile = tempfile.mkdtemp(prefix="bevel-chromium-")
        args = [find_chromium(), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + self.profile, "--remote-debugging-port=0",
                "--window-size=%d,%d" % (width, height), "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to run as root with its sandbox
        self.log = open(os.path.join(self.profile, "chromium.log"), "wb")
        self.process = subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        self.next_id = 0
        self.socket = None
        self.errors = []  # uncaught exceptions of the page's scripts
        try:
            self.socket = websocket.create_connection(self._page_socket_url(), timeout=60)
        except Exception:
            self.close()
            raise
        self.call("Page.enable")
        self.call("Runtime.enable")

    def _page_socket_url(self):
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if self.process.poll() is not None:
                raise RuntimeError("Chromium exited with status %d at start" % self.process.returncode)
            if time.monotonic() > deadline:
                raise RuntimeError("Chromium did not open its DevTools port in 30 s")
            time.sleep(0.05)
        port = int(open(port_file).read().split()[0])
        while True:
            with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port, timeout=10) as reply:
                pages = [t for t in json.load(reply) if t.get("type") == "page"]
            if pages:
                return pages[0]["webSocketDebuggerUrl"]
            if time.monotonic() > deadline:
                raise RuntimeError("Chromium shows no page")
            time.sleep(0.05)

    def call(self, method, **params):
        self.next_id += 1
        wanted = self.next_id
        self.socket.send(json.dumps({"id": wanted, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("method") == "Runtime.exceptionThrown":
                details = message["params"]["exceptionDetails"]
                self.errors.append(details.get("exception", {}).get("description") or details.get("text"))
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("page script failed: %s: %s" % (expression[:80], result["exceptionDetails"]))
        return result["result"].get("value")

    def open(self, url):
        self.call("Page.navigate", url=url)

    def wait_for(self, expression, timeout=30, what=None):
        """Waits until the page's `expression` is true; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("timed out after %d s waiting for %s" % (timeout, what or expression))
            time.sleep(0.02)

    def mouse(self, kind, x, y, button="none"):
        self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button,
                  buttons={"left": 1, "right": 2, "middle": 4}.get(button, 0) if kind == "mousePressed" else 0,
                  clickCount=1 if kind != "mouseMoved" else 0)

    def touch(self, kind, x, y):
        """A finger: "touchStart" at (x, y), or "touchEnd"."""
        points = [{"x": x, "y": y}] if kind != "touchEnd" else []
        self.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def key(self, name):
        """Presses and releases a key named as in KeyboardEvent.key ("a", "Q", "Escape")."""
        codes = {"Escape": 27, "Enter": 13, "Tab": 9, "Backspace": 8}
        if name in codes:
            down = dict(key=name, code=name, windowsVirtualKeyCode=codes[name])
        else:
            down = dict(key=name, text=name, unmodifiedText=name, windowsVirtualKeyCode=ord(name.upper()),
                        modifiers=8 if name.isupper() else 0)
        self.call("Input.dispatchKeyEvent", type="keyDown", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", **{k: v for k, v in down.items() if k != "text"})

    def canvas_rgba(self, x=0, y=0, width=None, height=None):
        """The canvas's pixels (RGBA bytes, rows top to bottom) of a rectangle."""
        data = self.evaluate(
            "(() => { const c = document.getElementById('canvas');"
            " const w = %s, h = %s;"
            " const d = c.getContext('2d').getImageData(%d, %d, w, h).data;"
            " let s = ''; for (let i = 0; i < d.length; i += 0x8000)"
            "   s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));"
            " return btoa(s); })()" % (width or "c.width", height or "c.height", x, y))
        return base64.b64decode(data)

    def screenshot(self, path):
        shot = self.call("Page.captureScreenshot", format="png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def close(self):
        if self.socket is not None:
            try:
                self.call("Browser.close")
            except Exception:
                pass
            self.socket.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)  # the group of the Chromium this started
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)
