#!/usr/bin/python3
"""The page in a real browser: headless Chromium driven through chromedriver
by Debian's python3-selenium (run with the system /usr/bin/python3).

The served form (the page, its script, style sheet, worker and module in one
folder) is served from 127.0.0.1 by a server in this process, and the single
file is opened from file://. In both, what the page shows is compared byte
for byte with the native x87 build's output and messages for the same text.

  FREQRESP_PAGE_DIR   the served form's folder (build/wasi/web)
  FREQRESP_PAGE       the single file (build/wasi/freqresp.html)
  FREQRESP_NATIVE     the native x87 program (build/release/freqresp)
  FREQRESP_EXAMPLES   the examples folder (sweep.txt)
  FREQRESP_PLOT       scripts/plot-response, whose minimum the curve must label
  FREQRESP_SCREENSHOT where to save a picture of the page (optional)
  FREQRESP_SCREENSHOT_COPY  a second place for it, e.g. docs/page.png (optional)

Exits 77 (skipped) where Chromium is not installed.
"""
import csv
import functools
import hashlib
import http.server
import os
import random
import re
import runpy
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from random_frequency import random_number  # noqa: E402 (the tests folder, put on the path above)

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
PAGE_DIR = os.environ.get("FREQRESP_PAGE_DIR", "build/wasi/web")
PAGE = os.environ.get("FREQRESP_PAGE", "build/wasi/freqresp.html")
NATIVE = os.environ.get("FREQRESP_NATIVE", "build/release/freqresp")
EXAMPLES = os.environ.get("FREQRESP_EXAMPLES", "examples")
PLOT = os.environ.get("FREQRESP_PLOT", "scripts/plot-response")

if __name__ == "__main__" and not os.access(CHROMIUM, os.X_OK):
    print("browser tests: %s not found (Debian's chromium), skipped" % CHROMIUM)
    sys.exit(77)

for needed, what in ((CHROMEDRIVER, "Debian's chromium-driver"),
                     (NATIVE, "the native x87 build, FREQRESP_NATIVE")):
    if __name__ == "__main__" and not os.access(needed, os.X_OK):
        sys.exit("browser tests: %r not found (%s)" % (needed, what))

from selenium import webdriver  # noqa: E402  (after the check for Chromium)
from selenium.common.exceptions import NoAlertPresentException  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

SERVED_FILES = {"/index.html", "/style.css", "/main.js", "/worker.js", "/freqresp_module.wasm"}


def native(text, two_digits=False):
    """The native program's (stdout, stderr) for the text the page holds."""
    env = dict(os.environ)
    env.pop("PRINTF_EXPONENT_DIGITS", None)
    if two_digits:
        env["PRINTF_EXPONENT_DIGITS"] = "2"
    r = subprocess.run([NATIVE], input=text.encode("utf-8"), capture_output=True, env=env,
                       check=False)
    return r.stdout.decode("latin-1"), r.stderr.decode("latin-1")


def random_text(rng, count):
    """count random numbers with the program's separators between them."""
    parts = []
    for _ in range(count):
        parts.append(random_number(rng, within_double=True))
        parts.append(rng.choice([" ", "\t", "\n", "\v", "\f", "  \n\t"]))
    return "".join(parts)


def served_files():
    """A server of the served form on 127.0.0.1, in a thread, and the paths
    asked of it."""
    asked = []

    class Handler(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            asked.append(self.path)
            super().do_GET()

    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=PAGE_DIR))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, asked


def start_chromium(profile, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + profile, "--window-size=1000,1400"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses root
    shm = os.statvfs("/dev/shm") if os.path.isdir("/dev/shm") else None
    if shm is not None and shm.f_frsize * shm.f_blocks < 1 << 30:
        # A container's small /dev/shm (64 MB by default) is too small for
        # the big paste's pages; Chromium then keeps them in /tmp.
        options.add_argument("--disable-dev-shm-usage")
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
    })
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": downloads})
    return driver


class PageCases:
    """The cases, run against each form of the page (the subclasses)."""

    url = None

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="freqresp-browser-")
        cls.downloads = os.path.join(cls.scratch, "downloads")
        os.mkdir(cls.downloads)
        cls.driver = start_chromium(os.path.join(cls.scratch, "profile"), cls.downloads)
        cls.driver.get(cls.page_url())
        cls.wait_for(cls, lambda: cls.state(cls) == "done", 60, "the page did not get ready")

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def tearDown(self):
        # Nothing the page did may have broken its own policy or thrown.
        faults = [e["message"] for e in self.driver.get_log("browser")
                  if e["level"] == "SEVERE" or "Content Security Policy" in e["message"]]
        self.assertEqual(faults, [])

    # The page as the tests see it.
    def wait_for(self, condition, seconds, what):
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError(what)
            time.sleep(0.02)

    def state(self):
        return self.driver.execute_script("return document.body.dataset.state")

    def text_of(self, element_id):
        return self.driver.execute_script(
            "return document.getElementById(arguments[0]).textContent", element_id)

    def enter(self, text):
        """Puts text in the text area as a paste does, with its input event,
        and waits for the result. A long text is then held by the page out of
        the text area; a short one must be the text area's value."""
        value = self.driver.execute_script(
            "const input = document.getElementById('input');"
            "if (document.getElementById('big-input').hidden === false)"
            "  document.getElementById('clear-input').click();"
            "input.value = arguments[0];"
            "input.dispatchEvent(new Event('input', {bubbles: true}));"
            "return input.value;", text)
        self.wait_done()
        if value != "":
            self.assertEqual(value, text)
        return text

    def wait_done(self, seconds=60):
        self.wait_for(lambda: self.state() == "done", seconds, "the page did not finish")

    def assert_shows(self, text, two_digits=False):
        """#output and #error as the native program prints them for text
        (a short output: a long one is shown only in part)."""
        out, err = native(text, two_digits)
        self.assertEqual(self.text_of("output"), out)
        self.assertEqual(self.text_of("error"), err)
        return out

    def assert_downloads(self, text, two_digits=False):
        """Download .txt as the native program prints it for text."""
        out, err = native(text, two_digits)
        got = self.downloaded("download-txt", "freqresp.txt")
        self.assertEqual(hashlib.sha256(got.encode("latin-1")).hexdigest(),
                         hashlib.sha256(out.encode("latin-1")).hexdigest())
        self.assertEqual(self.text_of("error"), err)
        return out

    # The cases.
    def test_typed_sweep(self):
        with open(os.path.join(EXAMPLES, "sweep.txt"), encoding="ascii") as f:
            sweep = f.read()
        box = self.driver.find_element(By.ID, "input")
        box.clear()
        box.send_keys(sweep)
        self.wait_done()
        self.assertEqual(box.get_property("value"), sweep)
        out = self.assert_shows(sweep)
        self.assertEqual(self.text_of("error"), "")
        # The table: the frequencies as typed, then the three lines.
        rows = self.driver.execute_script(
            "return [...document.querySelectorAll('#table-body tr')]"
            ".map(row => [...row.cells].map(cell => cell.textContent))")
        lines = out.split("\n")
        self.assertEqual(rows, [[f] + lines[3 * i:3 * i + 3] for i, f in enumerate(sweep.split())])

    def test_random_values(self):
        text = self.enter(random_text(random.Random(21), 20000))
        out = self.assert_downloads(text)
        self.assertEqual(out.count("\n"), 60000)
        # The first thousand values' lines are shown, and said to be the first.
        self.assertEqual(self.text_of("output"), "".join(out.splitlines(True)[:3000]))
        self.assertIn("first 1,000 values of 20,000", self.text_of("output-note"))
        # The table's rows come as its box is scrolled, up to the first 3,000.
        count = "return document.querySelectorAll('#table-body tr').length"
        self.assertEqual(self.driver.execute_script(count), 200)
        for _ in range(40):
            self.driver.execute_script("const box = document.getElementById('table-box');"
                                       "box.scrollTop = box.scrollHeight")
            time.sleep(0.05)
        self.assertEqual(self.driver.execute_script(count), 3000)
        rows = self.driver.execute_script(
            "return [...document.querySelectorAll('#table-body tr')].slice(2990)"
            ".map(row => [...row.cells].map(cell => cell.textContent))")
        lines = out.split("\n")
        self.assertEqual(rows, [[f] + lines[3 * i:3 * i + 3] for i, f in enumerate(text.split()) if i >= 2990][:10])

    FAILURES = [
        "1\n2\nkHz\n",
        "0.5 1e400 2",
        "1,5",
        "1 2 3,25",
        "\ufeff1\n2\n",
        "1 -",
        "1 " + "7" * 45 + "x",
        "1e4" + "0" * 45 + " 1",
        "1.5kHz",
        "\u00e9t\u00e9",
        "0x10",
        "1 2 \x00 3",
    ]

    def test_failures_show_the_console_message(self):
        for text in self.FAILURES:
            with self.subTest(text=text):
                text = self.enter(text)
                self.assert_shows(text)
                self.assertNotEqual(self.text_of("error"), "")

    def test_markup_stays_text(self):
        before = self.driver.execute_script("return document.getElementsByTagName('*').length")
        for text in ["<img src=x onerror=alert(1)>", "1 2 <b>bold</b>",
                     "<script>alert(1)</script>", "&lt;img&gt; &amp;", "3\n<svg onload=alert(1)>"]:
            with self.subTest(text=text):
                text = self.enter(text)
                self.assert_shows(text)
                self.assertFalse(self.driver.execute_script(
                    "return document.querySelector('img, b, #error *, #output *, svg svg,"
                    " script:not([src]):not([type]), body > script:not(:last-of-type)')"
                    " !== null && !document.getElementById('module-base64')"))
                with self.assertRaises(NoAlertPresentException):
                    self.driver.switch_to.alert.text
        # No element came or went but the table's rows and the curve's marks.
        after = self.driver.execute_script(
            "return document.getElementsByTagName('*').length"
            " - document.querySelectorAll('#table-body *, #curve-entered *').length")
        base = self.enter("")
        self.assertEqual(base, "")
        self.assertLessEqual(after, before)
        self.assertEqual(self.driver.execute_script("return document.querySelectorAll('img').length"), 0)

    def test_two_digit_switch(self):
        text = self.enter("1e300 0 1e-300 1 123456789 1e-7")
        self.assert_shows(text)
        switch = self.driver.find_element(By.ID, "two-digit-exponents")
        switch.send_keys(Keys.SPACE)  # the keyboard's way to tick it
        self.wait_done()
        self.assertTrue(switch.is_selected())
        out = self.assert_shows(text, two_digits=True)
        self.assertIn("e+37\n", out)
        switch.click()
        self.wait_done()
        self.assertFalse(switch.is_selected())
        self.assertIn("e+037\n", self.assert_shows(text))

    def downloaded(self, button_id, name):
        path = os.path.join(self.downloads, name)
        if os.path.exists(path):
            os.remove(path)
        self.driver.find_element(By.ID, button_id).click()
        self.wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 20,
                      "no %s downloaded" % name)
        time.sleep(0.2)  # the browser renames the partial file when it is whole
        with open(path, encoding="ascii", newline="") as f:
            return f.read()

    def test_downloads(self):
        text = self.enter(random_text(random.Random(5), 500) + " 0 -1 .5 +2. 1e3")
        out, _ = native(text)
        self.assertEqual(self.downloaded("download-txt", "freqresp.txt"), out)
        rows = list(csv.reader(self.downloaded("download-csv", "freqresp.csv").splitlines()))
        self.assertEqual(rows[0], ["f_kHz", "num_mag_sq", "den_mag_sq", "gain"])
        lines = out.split("\n")
        self.assertEqual(rows[1:], [[f] + lines[3 * i:3 * i + 3] for i, f in enumerate(text.split())])

    def test_copy(self):
        self.driver.execute_cdp_cmd("Browser.grantPermissions",
                                    {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        text = self.enter(random_text(random.Random(9), 300))
        self.driver.find_element(By.ID, "copy").click()
        self.wait_for(lambda: self.text_of("copy-status") == "Copied 300 values.", 10, "not copied")
        copied = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.clipboard.readText().then(done, error => done('no clipboard: ' + error))")
        self.assertEqual(copied, native(text)[0])

    def test_curve_labels_the_minimum(self):
        # The script's own functions, its main part left out (it runs under
        # another name than __main__).
        plot = runpy.run_path(PLOT)
        rows = plot["sweep"](NATIVE, 0.01, 100.0, 400)
        frequency, gain = plot["true_minimum"](NATIVE, rows, 0.01, 100.0)
        self.assertEqual((frequency, gain), ("0.9168", "0.126878"))
        self.enter("0.1 0.5 1 2 1000 0.9168")
        self.assertEqual(self.text_of("curve-minimum"), "minimum: 0.126878 at 0.9168 kHz (-17.93 dB)")
        self.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('#curve-entered circle').length"), 5)
        # The entered 0.9168's dot is drawn above the minimum's marker.
        above = self.driver.execute_script(
            "const r = document.querySelector('#curve .minimum').getBoundingClientRect();"
            "const top = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);"
            "return [top.getAttribute('class'), top.querySelector('title').textContent]")
        self.assertEqual(above, ["entered", "0.9168 kHz: gain 0.126878"])
        # The curve has a point for each of the sweep's frequencies.
        points = self.driver.execute_script(
            "return document.querySelector('#curve .response').getAttribute('d').split('L').length")
        self.assertEqual(points, 400)

    # A real paste: the text on the clipboard, Ctrl+V in the text area.
    def paste(self, text):
        self.driver.execute_cdp_cmd("Browser.grantPermissions",
                                    {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        written = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.clipboard.writeText(arguments[0]).then(() => done(''), e => done(String(e)))", text)
        self.assertEqual(written, "")
        self.driver.find_element(By.ID, "input").click()
        self.keys(Keys.CONTROL, "v")

    def click_at(self, element_id):
        """A mouse click, through the browser's input, where the element is."""
        x, y = self.driver.execute_script(
            "const r = document.getElementById(arguments[0]).getBoundingClientRect();"
            "return [(r.left + r.right) / 2, (r.top + r.bottom) / 2]", element_id)
        for kind in ("mousePressed", "mouseReleased"):
            self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def keys(self, modifier, key):
        ActionChains(self.driver).key_down(modifier).send_keys(key).key_up(modifier).perform()

    # Records in the page the gaps between the ticks of a 10 ms timer, the
    # end of each paste event, the time stamps of Escape and of clicks on
    # Cancel, and each data-state with when it was set.
    WATCH = """
        window.watch = {gaps: [], pasteEnd: 0, presses: [], states: []};
        let last = performance.now();
        watch.timer = setInterval(() => {
            const now = performance.now();
            watch.gaps.push([last, now]);
            last = now;
        }, 10);
        window.addEventListener('paste', () => { watch.pasteEnd = performance.now(); });
        document.addEventListener('keydown', (e) => {
            if (e.key === 'Escape') watch.presses.push(e.timeStamp);
        }, true);
        document.getElementById('cancel').addEventListener('click', (e) => watch.presses.push(e.timeStamp), true);
        new MutationObserver(() => watch.states.push([document.body.dataset.state, performance.now()]))
            .observe(document.body, {attributes: true, attributeFilter: ['data-state']});
    """

    def progress(self):
        return self.driver.execute_script(
            "return document.getElementById('progress-box').hidden ? -1"
            " : document.getElementById('progress').value")

    def test_big_paste_stays_responsive(self):
        rng = random.Random(7)
        values = ["%.4f" % rng.uniform(0, 50) for _ in range(1000000 - 1)] + ["0.9168"]
        text = "\n".join(values) + "\n"
        self.enter("")
        self.driver.execute_script(self.WATCH)
        self.paste(text)
        self.assertEqual(self.driver.execute_script("return document.activeElement.id"), "input")
        # Cancelled by Escape at about a quarter, a half and three quarters,
        # and by the button, each run started again with Ctrl+Enter. A press
        # that lands after the run has ended is tried again.
        latencies = []
        points = [(0.25, "escape"), (0.5, "escape"), (0.75, "escape"), (0.25, "button")]
        tries = 0
        while points:
            at, press = points[0]
            if latencies or tries:
                self.keys(Keys.CONTROL, Keys.ENTER)
            tries += 1
            self.wait_for(lambda: self.progress() >= at or self.state() == "done", 120,
                          "no progress to %s" % at)
            if press == "escape":
                ActionChains(self.driver).send_keys(Keys.ESCAPE).perform()
            else:
                self.click_at("cancel")
            self.wait_for(lambda: self.state() in ("cancelled", "done"), 10, "not cancelled at %s" % at)
            pressed, state = self.driver.execute_script(
                "return [watch.presses[watch.presses.length - 1], watch.states[watch.states.length - 1]]")
            if state[0] == "done":
                self.assertLess(state[1], pressed + 50, "a press at %s did not cancel: %s" % (
                    at, self.driver.execute_script("return [watch.presses, watch.states]")))
                self.assertLess(tries, 12, "the runs kept ending before a press")
                continue
            points.pop(0)
            latencies.append(state[1] - pressed)
            self.assertRegex(self.text_of("status"), r"^Cancelled after [0-9,]+ values\.$")
            self.assertTrue(self.driver.find_element(By.ID, "progress-box").get_property("hidden"))
            self.assertEqual(self.driver.execute_script("return document.activeElement.id"), "input")
        self.assertLessEqual(max(latencies), 300, "Cancel took %s ms" % latencies)
        time.sleep(0.3)  # a worker still running would still be sending
        self.assertEqual(self.state(), "cancelled")
        # The whole run, then the two-digit switch with the text in place.
        self.keys(Keys.CONTROL, Keys.ENTER)
        self.wait_done(120)
        self.assertIn("A long text: 1,000,000 lines, 7.8 MB.", self.text_of("big-input-note"))
        self.assertEqual(self.driver.execute_script("return document.getElementById('input').value"), "")
        self.assert_downloads(text)
        self.driver.find_element(By.ID, "two-digit-exponents").send_keys(Keys.SPACE)
        self.wait_done(120)
        out = self.assert_downloads(text, two_digits=True)
        self.assertTrue(out.endswith(native("0.9168", two_digits=True)[0]))
        self.driver.find_element(By.ID, "two-digit-exponents").send_keys(Keys.SPACE)
        self.wait_done(120)
        # A window of the text, a page at a time.
        self.driver.find_element(By.ID, "show-input").click()
        self.wait_for(lambda: self.text_of("view-range").startswith("Lines 1–500 of 1,000,000"), 10,
                      "no view of the text: %r" % self.text_of("view-range"))
        self.assertEqual(self.text_of("view-lines"), "\n".join(values[:500]))
        self.driver.find_element(By.ID, "view-later").click()
        self.wait_for(lambda: self.text_of("view-range").startswith("Lines 501–1,000 of"), 10, "no later lines")
        self.assertEqual(self.text_of("view-lines"), "\n".join(values[500:1000]))
        # No gap of the page's own after the paste event returned.
        gaps = self.driver.execute_script(
            "clearInterval(watch.timer);"
            "return watch.gaps.filter(g => g[0] >= watch.pasteEnd).map(g => g[1] - g[0])")
        print("\n%s: longest gap %.0f ms after the paste, Cancel %s ms, %s" % (
            type(self).__name__, max(gaps), ", ".join("%.0f" % v for v in latencies),
            self.text_of("status")), file=sys.stderr)
        self.assertLessEqual(max(gaps), 150)
        # Clear brings back an empty, editable text area with the focus in it.
        self.driver.find_element(By.ID, "clear-input").click()
        self.wait_done()
        self.assertEqual(self.driver.execute_script(
            "const input = document.getElementById('input');"
            "return [input.value, input.readOnly, document.activeElement === input]"), ["", False, True])
        self.assert_shows("")

    def test_long_texts(self):
        # Each held by the page: the line count (a final line end ends the
        # last line), the first row's frequency cut at 40 bytes as the
        # messages cut a text, and the console's output.
        long_token = "0." + "0" * 10000000 + "1"
        cases = [
            ("1\n" * 12000, "12,000 lines", "1"),
            ("1\n" * 11999 + "1", "12,000 lines", "1"),
            ("1 " * 150000, "1 line", "1"),
            ("1 " * 150000 + "\n", "1 line", "1"),
            (long_token, "1 line", long_token[:40] + "..."),
            ("\r\n".join(["2"] * 12000), "12,000 lines", "2"),
        ]
        for text, lines, cell in cases:
            with self.subTest(size=len(text), lines=lines):
                self.enter("")
                self.paste(text)
                self.wait_done(120)
                self.assertIn("A long text: " + lines + ",", self.text_of("big-input-note"))
                first = self.driver.execute_script(
                    "return document.querySelector('#table-body td').textContent")
                self.assertEqual(first, cell)
                box = self.driver.execute_script(
                    "const box = document.querySelector('.table-box');"
                    "return [box.scrollWidth, box.clientWidth]")
                self.assertEqual(box[0], box[1])
                held = text.replace("\r\n", "\n")  # as a text area holds it
                out, err = native(held)
                if len(out) < 100000:
                    self.assert_shows(held)
                else:
                    self.assert_downloads(held)

    def test_typing_in_a_long_text(self):
        # The longest text the text area shows: each keystroke answered
        # without a long task, the run after a pause in the typing.
        text = "\n".join("%d.%d" % (i % 97, i) for i in range(9999))
        self.enter(text)
        self.assertEqual(self.driver.execute_script(
            "return document.getElementById('big-input').hidden"), True)
        self.driver.execute_script(
            "window.longest = 0;"
            "new PerformanceObserver(list => { for (const e of list.getEntries())"
            "  longest = Math.max(longest, e.duration); }).observe({type: 'longtask'});")
        box = self.driver.find_element(By.ID, "input")
        self.driver.execute_script(
            "const input = arguments[0]; input.focus(); input.setSelectionRange(input.value.length, input.value.length)",
            box)
        for key in " 12.5":
            box.send_keys(key)
        self.wait_for(lambda: self.state() == "done" and self.driver.execute_script(
            "return document.getElementById('input').value.endsWith(' 12.5')"), 30, "not typed")
        self.wait_done()
        time.sleep(0.5)
        self.assert_downloads(text + " 12.5")
        longest = self.driver.execute_script("return longest")
        print("\n%s: longest task while typing in 9,999 lines: %.0f ms" % (type(self).__name__, longest),
              file=sys.stderr)
        self.assertLessEqual(longest, 150)

    def test_status_said_once_per_run(self):
        self.enter("")
        self.driver.execute_script(
            "window.said = [];"
            "new MutationObserver(() => said.push(document.getElementById('status').textContent))"
            ".observe(document.getElementById('status'), {childList: true, characterData: true, subtree: true});")
        box = self.driver.find_element(By.ID, "input")
        for key, expected in [("5", ["1 value."]), ("0", []), (" ", []), ("1", ["2 values."])]:
            box.send_keys(key)
            self.wait_done()
            time.sleep(0.1)
            self.assertEqual(self.driver.execute_script("const s = said; window.said = []; return s"), expected)

    def test_focus_ring_contrast(self):
        def luminance(rgb):
            channels = [c / 255 for c in rgb]
            channels = [c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4 for c in channels]
            return 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2]

        def contrast(a, b):
            low, high = sorted([luminance(a), luminance(b)])
            return (high + 0.05) / (low + 0.05)

        colour = self.driver.execute_script(
            "const input = document.getElementById('input'); input.focus();"
            "return getComputedStyle(input).outlineColor")
        rgb = [int(v) for v in re.findall(r"\d+", colour)[:3]]
        for background in [(255, 255, 255), (0xf6, 0xf8, 0xfa)]:
            self.assertGreaterEqual(contrast(rgb, background), 3, colour)

    def text_boxes(self):
        return self.driver.execute_script(
            "return [...document.querySelectorAll('#curve text')].map(t => {"
            "  const r = t.getBoundingClientRect();"
            "  const size = parseFloat(getComputedStyle(t).fontSize) * t.ownerSVGElement.getScreenCTM().a;"
            "  return [t.textContent, r.left, r.top, r.right, r.bottom, size]; })")

    def assert_labels_apart(self):
        boxes = self.text_boxes()
        self.assertGreater(len(boxes), 10)
        for name, left, top, right, bottom, size in boxes:
            self.assertGreaterEqual(size, 12, name)
            self.assertGreaterEqual(bottom - top, 12, name)
        for i, a in enumerate(boxes):
            for b in boxes[i + 1:]:
                apart = a[3] <= b[1] or b[3] <= a[1] or a[4] <= b[2] or b[4] <= a[2]
                self.assertTrue(apart, "%r overlaps %r" % (a, b))

    def test_labels_and_phone_width(self):
        unlabelled = self.driver.execute_script(
            "return [...document.querySelectorAll('textarea, input, progress')]"
            ".filter(e => e.labels.length === 0).map(e => e.id)")
        self.assertEqual(unlabelled, [])
        with open(os.path.join(EXAMPLES, "sweep.txt"), encoding="ascii") as f:
            sweep = f.read()
        text = sweep + " 1.7976931348623157e308 0." + "0" * 60 + "1\n"
        self.enter(text)
        self.assert_labels_apart()
        try:
            self.driver.set_window_size(360, 800)
            self.wait_for(lambda: self.driver.execute_script(
                "return Number(document.getElementById('curve').getAttribute('width'))") < 400, 10,
                "the curve was not drawn again for the width")
            time.sleep(0.3)
            sizes = self.driver.execute_script(
                "const box = document.querySelector('.table-box'); const page = document.documentElement;"
                "return [box.scrollWidth, box.clientWidth, page.scrollWidth, page.clientWidth]")
            self.assertEqual(sizes[0], sizes[1], "the table is cut: %s" % sizes)
            self.assertLessEqual(sizes[2], sizes[3], "the page scrolls sideways: %s" % sizes)
            self.assert_labels_apart()
            # From the top of the page, typing: the result is in view.
            self.driver.execute_script("window.scrollTo(0, 0)")
            box = self.driver.find_element(By.ID, "input")
            box.click()
            box.send_keys(" 2")
            self.wait_done()
            in_view = self.driver.execute_script(
                "return ['status', 'to-table'].map(id => document.getElementById(id).getBoundingClientRect())"
                ".every(r => r.top >= 0 && r.bottom <= innerHeight)")
            self.assertTrue(in_view)
            if os.environ.get("FREQRESP_SCREENSHOT"):
                self.driver.save_screenshot(os.environ["FREQRESP_SCREENSHOT"].replace(".png", "-phone.png"))
        finally:
            self.driver.set_window_size(1000, 1400)


class Served(PageCases, unittest.TestCase):
    @classmethod
    def page_url(cls):
        cls.server, cls.asked = served_files()
        return "http://127.0.0.1:%d/index.html" % cls.server.server_port

    @classmethod
    def page_url_again(cls):
        return "http://127.0.0.1:%d/index.html" % cls.server.server_port

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.server.shutdown()

    def test_fetches_only_its_own_files(self):
        self.assertTrue(set(self.asked) <= SERVED_FILES, self.asked)

    def test_served_form_from_disk_says_what_to_open(self):
        try:
            self.driver.get("file://" + os.path.abspath(os.path.join(PAGE_DIR, "index.html")))
            self.wait_for(lambda: "could not be started" in self.text_of("status"), 20,
                          "no word on why the page cannot start")
            self.assertIn("freqresp.html", self.text_of("status"))
            self.assertEqual(self.state(), "failed")
            self.driver.get_log("browser")  # the refused worker, as expected
        finally:
            self.driver.get(self.page_url_again())
            self.wait_for(lambda: self.state() == "done", 60, "the page did not get ready")

    def test_screenshot(self):
        path = os.environ.get("FREQRESP_SCREENSHOT")
        if not path:
            self.skipTest("FREQRESP_SCREENSHOT not set")
        self.enter("0 0.1 0.2 0.5 0.9168 1\n1.5 2 5 10 100 1e3 kHz\n")
        # The top of the page: the input beside its message, the curve, the
        # table's first rows.
        self.driver.set_window_size(1000, 1500)
        self.driver.execute_script("window.scrollTo(0, 0)")
        try:
            self.assertTrue(self.driver.save_screenshot(path))
        finally:
            self.driver.set_window_size(1000, 1400)
        copy = os.environ.get("FREQRESP_SCREENSHOT_COPY")
        if copy:
            shutil.copyfile(path, copy)


class SingleFile(PageCases, unittest.TestCase):
    @classmethod
    def page_url(cls):
        return "file://" + os.path.abspath(PAGE)


if __name__ == "__main__":
    unittest.main()
