"""The programs' pages in headless Chromium against the memory driver.

Each case drives a page with the input of a memory-driver run (the same script),
waits for the program to end, reads the canvas back and compares it pixel for pixel
with the picture the memory driver saved. The page shows the last frame without the
pointer once the program has left graphics mode, so the whole frame is compared;
the pointer itself is checked on its own first (drawn where the mouse is, in the
arrow's shape, and taken away again without a trace).

    web_pages_test.py PAGES NATIVE_BIN NATIVE_DATA SOURCE_DIR WORK_DIR
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Chromium, PageServer  # noqa: E402

pages, native_bin, native_data, source, work = map(os.path.abspath, sys.argv[1:6])
os.makedirs(work, exist_ok=True)
failures = []


def fail(case, text):
    failures.append("%s: %s" % (case, text))
    print("FAILED: %s: %s" % (case, text), flush=True)


def read_script(path):
    events = []
    for line in open(path):
        words = line.split()
        if words and not words[0].startswith("#"):
            events.append(words)
    return events


def memory_picture(program, mode, script, name):
    """RGB bytes and size of the memory driver's picture after `script`."""
    shot = os.path.join(work, name + ".png")
    env = dict(os.environ, BEVEL_DRIVER=("memory " + mode).strip(), BEVEL_INPUT=script, BEVEL_SHOT=shot)
    run = subprocess.run([os.path.join(native_bin, program)], cwd=native_data, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if run.returncode != 0:
        raise AssertionError("memory run of %s: status %d: %s" % (program, run.returncode, run.stderr.decode()))
    convert = subprocess.run(["convert", shot, "-format", "%w %h\n", "-write", "info:-", "-depth", "8", "rgb:-"],
                             stdout=subprocess.PIPE, check=True)
    head, _, pixels = convert.stdout.partition(b"\n")
    width, height = map(int, head.split())
    return pixels, width, height


def compare(case, canvas_rgba, rgb, width, height):
    wrong = []
    for i in range(width * height):
        if canvas_rgba[4 * i:4 * i + 3] != rgb[3 * i:3 * i + 3]:
            wrong.append(i)
    if wrong:
        first = wrong[0]
        fail(case, "%d of %d pixels differ from the memory driver's picture; the first at (%d, %d): "
             "canvas %s, memory %s" % (len(wrong), width * height, first % width, first // width,
                                       tuple(canvas_rgba[4 * first:4 * first + 3]), tuple(rgb[3 * first:3 * first + 3])))
    return not wrong


class Page:
    def __init__(self, browser, server, program, mode):
        self.browser = browser
        query = "?driver=" + "+".join(["web"] + mode.split())
        browser.open(server.url(program + ".html" + query))
        browser.wait_for("window.bevel && window.bevel.firstFrameMs !== null", 30, "the first frame")
        self.rect = browser.evaluate(
            "(() => { const c = document.getElementById('canvas'); const r = c.getBoundingClientRect();"
            " return [r.left, r.top, r.width / c.width, r.height / c.height, c.width, c.height]; })()")

    def at(self, x, y):
        """The page position of the middle of frame pixel (x, y)."""
        left, top, sx, sy = self.rect[:4]
        return left + (x + 0.5) * sx, top + (y + 0.5) * sy

    def mouse(self, kind, x, y, button="none"):
        self.browser.mouse(kind, *self.at(x, y), button=button)

    def play(self, events, touch=False):
        for words in events:
            if touch:
                # A finger has no hover and one button: it comes down and lifts.
                if words[0] in ("press", "release"):
                    x, y = self.at(int(words[1]), int(words[2]))
                    self.browser.touch("touchStart" if words[0] == "press" else "touchEnd", x, y)
            elif words[0] == "move":
                self.mouse("mouseMoved", int(words[1]), int(words[2]))
            elif words[0] in ("press", "release"):
                kind = "mousePressed" if words[0] == "press" else "mouseReleased"
                self.mouse(kind, int(words[1]), int(words[2]), words[3])
            elif words[0] == "key":
                self.browser.key({"esc": "Escape", "enter": "Enter"}.get(words[1], words[1]))
            else:
                raise AssertionError("the test cannot play %r" % words)

    def wait_end(self, case):
        try:
            self.browser.wait_for("window.bevel.state === 'ended'", 30, "the program to end")
        except AssertionError as e:
            raise AssertionError("%s; the page: %s; its errors: %s" % (
                e, self.browser.evaluate("JSON.stringify(window.bevel)"), self.browser.errors))
        status = self.browser.evaluate("window.bevel.status")
        if status != 0:
            fail(case, "ended with status %r; output: %s" % (status, self.browser.evaluate("window.bevel.output")))


def pointer_check(browser, page, case):
    """The arrow appears at the mouse, in two colours, with its tip on the hot spot,
    and goes without a trace when the mouse moves on."""
    x, y = 400, 420
    before = browser.canvas_rgba(x, y, 12, 16)
    page.mouse("mouseMoved", x, y)
    deadline = time.monotonic() + 10
    while (shown := browser.canvas_rgba(x, y, 12, 16)) == before:
        if time.monotonic() > deadline:
            return fail(case, "no pointer appeared at (%d, %d)" % (x, y))
        time.sleep(0.02)
    changed = [i for i in range(12 * 16) if shown[4 * i:4 * i + 4] != before[4 * i:4 * i + 4]]
    colours = {shown[4 * i:4 * i + 3] for i in changed}
    if 0 not in changed:
        fail(case, "the pointer's tip is not at the mouse position")
    if len(colours) > 2 or len(changed) < 12:
        fail(case, "the pointer is %d pixels in %d colours, not an arrow" % (len(changed), len(colours)))
    # Just outside the arrow's box nothing changed.
    around = browser.canvas_rgba(x - 1, y - 1, 14, 18)
    inner = bytes(b for row in range(1, 17) for b in around[(row * 14 + 1) * 4:(row * 14 + 13) * 4])
    if inner != shown:
        fail(case, "the canvas changed outside the pointer's 12 x 16 box")
    page.mouse("mouseMoved", 600, 20)
    deadline = time.monotonic() + 10
    while browser.canvas_rgba(x, y, 12, 16) != before:
        if time.monotonic() > deadline:
            return fail(case, "the pointer left a trace at (%d, %d)" % (x, y))
        time.sleep(0.02)


def run_case(browser, server, case, program, mode, script_lines, check_pointer, zoom=None, touch=False):
    if zoom:
        # A big page at a device scale of its own: the canvas is twice the frame in
        # CSS pixels, and a CSS pixel is not a device pixel.
        browser.call("Emulation.setDeviceMetricsOverride", width=1400, height=1100, deviceScaleFactor=zoom,
                     mobile=False)
    if touch:
        browser.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
    try:
        run_page(browser, server, case, program, mode, script_lines, check_pointer, touch)
    finally:
        if zoom:
            browser.call("Emulation.clearDeviceMetricsOverride")
        if touch:
            browser.call("Emulation.setTouchEmulationEnabled", enabled=False)


def run_page(browser, server, case, program, mode, script_lines, check_pointer, touch):
    script = os.path.join(work, case + ".script")
    with open(script, "w") as f:
        for words in script_lines:
            if touch and len(words) == 4:
                words = words[:3] + ["left"]  # what a finger gives
            f.write(" ".join(words) + "\n")
    rgb, width, height = memory_picture(program, mode, script, case)
    page = Page(browser, server, program, mode)
    if (page.rect[4], page.rect[5]) != (width, height):
        return fail(case, "canvas %dx%d, memory picture %dx%d" % (page.rect[4], page.rect[5], width, height))
    # The page is titled like a window: with the program's name, or title=.
    title = next((w[6:] for w in mode.split() if w.startswith("title=")), program)
    if browser.evaluate("document.title") != title:
        fail(case, "the page's title is %r, not %r" % (browser.evaluate("document.title"), title))
    scale = next((int(w[6:]) for w in mode.split() if w.startswith("scale=")), None)
    if scale is not None and (page.rect[2], page.rect[3]) != (scale, scale):
        return fail(case, "the canvas is scaled %gx%g, not %d" % (page.rect[2], page.rect[3], scale))
    if check_pointer:
        pointer_check(browser, page, case)
    page.play(script_lines, touch)
    page.wait_end(case)
    if compare(case, browser.canvas_rgba(), rgb, width, height):
        print("ok: %s: the canvas equals the memory driver's %dx%d picture" % (case, width, height), flush=True)


def failure_check(browser, server):
    """A program's fatal error reaches the page: its message, its status, the end."""
    case = "bad-setting"
    browser.open(server.url("bevel-demo.html?driver=web+640x480x7"))
    try:
        browser.wait_for("window.bevel && window.bevel.state === 'ended'", 30, "the program to end")
    except AssertionError as e:
        return fail(case, str(e))
    status, output = browser.evaluate("[window.bevel.status, window.bevel.output]")
    shown = browser.evaluate("document.getElementById('output').textContent + document.getElementById('status').textContent")
    expected = 'bevel: BEVEL_DRIVER="web 640x480x7": unsupported colour count 7'
    if status != 1 or expected not in output or expected not in shown or "status 1" not in shown:
        return fail(case, "status %r, output %r, page %r" % (status, output, shown))
    print("ok: %s: the page shows the message and status 1" % case, flush=True)


demo = read_script(os.path.join(source, "data", "demo.script"))
colour_keys = [["key", k] for k in "c q q w a Q z x esc m q q a a esc s r esc esc".split()]
cases = [
    ("demo", "bevel-demo", "", demo, True),
    ("demo-16colours", "bevel-demo", "800x600x16", demo, False),
    ("demo-rgb555", "bevel-demo", "640x480x32768", demo, True),
    ("colors", "bevel-colors", "640x480x256 title=Palette-editor", colour_keys, False),
    ("demo-scale2-zoomed", "bevel-demo", "scale=2", demo, True, 1.5),
    ("demo-touch", "bevel-demo", "", demo, False, None, True),
]

server = PageServer(pages)
browser = None
try:
    browser = Chromium()
    for case in cases:
        try:
            run_case(browser, server, *case)
        except AssertionError as e:
            fail(case[0], str(e))
        if browser.errors:
            fail(case[0], "the page's scripts failed: %s" % browser.errors)
            browser.errors.clear()
    failure_check(browser, server)
finally:
    if browser is not None:
        browser.close()
    server.close()

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("all %d pages match the memory driver; a fatal error reaches the page" % len(cases))
