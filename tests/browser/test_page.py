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
        and waits for the result; the text the text area then holds."""
        value = self.driver.execute_script(
            "const input = document.getElementById('input');"
            "input.value = arguments[0];"
            "input.dispatchEvent(new Event('input', {bubbles: true}));"
            "return input.value;", text)
        self.wait_done()
        return value

    def wait_done(self, seconds=60):
        self.wait_for(lambda: self.state() == "done", seconds, "the page did not finish")

    def assert_shows(self, text, two_digits=False):
        """#output and #error as the native program prints them for text."""
        out, err = native(text, two_digits)
        self.assertEqual(self.text_of("output"), out)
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
        out = self.assert_shows(text)
        self.assertEqual(out.count("\n"), 60000)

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
        self.enter("0.1 0.5 1 2 1000")
        self.assertEqual(self.text_of("curve-minimum"), "minimum: 0.126878 at 0.9168 kHz (-17.93 dB)")
        self.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('#curve-entered circle').length"), 4)
        # The curve has a point for each of the sweep's frequencies.
        points = self.driver.execute_script(
            "return document.querySelector('#curve .response').getAttribute('d').split('L').length")
        self.assertEqual(points, 400)

    def test_big_paste_shows_progress_and_finishes(self):
        rng = random.Random(7)
        values = ["%.4f" % rng.uniform(0, 50) for _ in range(1000000 - 1)] + ["0.9168"]
        text = "\n".join(values) + "\n"
        # Progress is sampled from inside the page, so no slow poll misses it.
        self.driver.execute_script(
            "window.progressSeen = [];"
            "const bar = document.getElementById('progress');"
            "window.progressWatch = setInterval(() => {"
            "  if (!document.getElementById('progress-box').hidden) progressSeen.push(bar.value);"
            "}, 10);")
        # A paste as the clipboard gives it, into an empty text area.
        self.driver.execute_script(
            "const input = document.getElementById('input');"
            "input.value = '';"
            "const data = new DataTransfer();"
            "data.setData('text/plain', arguments[0]);"
            "input.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true,"
            "                                                 cancelable: true}));", text)
        self.wait_done(120)
        # The text is in the text area, held out of view.
        self.assertEqual(self.driver.execute_script(
            "const input = document.getElementById('input');"
            "return [input.value.length, input.hidden, document.getElementById('big-input').hidden]"),
            [len(text), True, False])
        seen = self.driver.execute_script("clearInterval(progressWatch); return progressSeen")
        self.assertTrue(any(0 < v < 1 for v in seen), "no progress shown: %s" % seen[:20])
        # The whole output, by its digest, and its last value as text.
        out, err = native(text)
        self.assertEqual(err, "")
        shown = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "const out = document.getElementById('output').textContent;"
            "crypto.subtle.digest('SHA-256', new TextEncoder().encode(out)).then(digest => done(["
            "  out.length, [...new Uint8Array(digest)].map(b => b.toString(16).padStart(2, '0')).join(''),"
            "  out.slice(out.lastIndexOf('\\n', out.length - 2) - 20)]));")
        self.assertEqual(shown[0], len(out))
        self.assertEqual(shown[1], hashlib.sha256(out.encode("latin-1")).hexdigest())
        self.assertEqual(shown[2], out[out.rindex("\n", 0, len(out) - 1) - 20:])
        self.assertTrue(out.endswith(native("0.9168")[0]))
        print("\n%s: %s" % (type(self).__name__, self.text_of("status")), file=sys.stderr)
        # Clear brings back an empty text area and an empty result.
        self.driver.find_element(By.ID, "clear-input").click()
        self.wait_done()
        self.assertEqual(self.driver.execute_script(
            "const input = document.getElementById('input');"
            "return [input.value, input.hidden, document.activeElement === input]"), ["", False, True])
        self.assert_shows("")

    def test_cancel(self):
        # Cancel is pressed (or Escape) from inside the page as soon as the
        # first progress is shown (an observer runs before the page takes its
        # next message), so that it comes while the run is busy however loaded
        # the machine is.
        for press in ["document.getElementById('cancel').click()",
                      "document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'}))"]:
            with self.subTest(press=press):
                self.driver.execute_script(
                    "const input = document.getElementById('input');"
                    "const status = document.getElementById('status');"
                    "const watch = new MutationObserver(() => {"
                    "  if (status.textContent.endsWith('so far')) {"
                    "    watch.disconnect();"
                    "    " + press + ";"
                    "  }"
                    "});"
                    "watch.observe(status, {childList: true, characterData: true, subtree: true});"
                    "input.value = Array(2000000).fill('1.5').join('\\n');"
                    "input.dispatchEvent(new Event('input', {bubbles: true}));")
                self.wait_for(lambda: self.state() == "cancelled", 60, "not cancelled")
                self.assertRegex(self.text_of("status"), r"^Cancelled after [0-9,]+ values\.$")
                time.sleep(0.5)  # a worker still running would still be sending
                self.assertEqual(self.state(), "cancelled")
                text = self.enter("2")
                self.assert_shows(text)

    def test_labels_and_phone_width(self):
        unlabelled = self.driver.execute_script(
            "return [...document.querySelectorAll('textarea, input, progress')]"
            ".filter(e => e.labels.length === 0).map(e => e.id)")
        self.assertEqual(unlabelled, [])
        self.enter("0 1 2")
        try:
            self.driver.set_window_size(360, 800)
            time.sleep(0.3)
            overflow = self.driver.execute_script(
                "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
            self.assertLessEqual(overflow, 0)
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
            self.assertEqual(self.state(), "loading")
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
