#!/usr/bin/python3
"""The page in a real browser: headless Chromium driven through chromedriver
by Debian's python3-selenium (run with the system /usr/bin/python3).

The served form (the page, its script, style sheet, worker and module in one
folder) is served from 127.0.0.1 by a server in this process, and the single
file is opened from file://. In both, what the page shows is compared byte
for byte with the native x87 build's output and messages for the same text.

  FREQRESP_PAGE_DIR   the served form's folder (build/wasi/site)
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
import math
import os
import random
import re
import runpy
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from xml.etree import ElementTree

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from random_frequency import random_number  # noqa: E402 (the tests folder, put on the path above)

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
PAGE_DIR = os.environ.get("FREQRESP_PAGE_DIR", "build/wasi/site")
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
from selenium.webdriver.common.actions import interaction  # noqa: E402
from selenium.webdriver.common.actions.action_builder import ActionBuilder  # noqa: E402
from selenium.webdriver.common.actions.pointer_input import PointerInput  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

SERVED_FILES = {"/index.html", "/style.css", "/main.js", "/worker.js", "/freqresp_module.wasm",
                "/manifest.webmanifest", "/icon.svg", "/service-worker.js", "/"}


def native(text, two_digits=False):
    """The native program's (stdout, stderr) for the text the page holds."""
    env = dict(os.environ)
    env.pop("PRINTF_EXPONENT_DIGITS", None)
    if two_digits:
        env["PRINTF_EXPONENT_DIGITS"] = "2"
    r = subprocess.run([NATIVE], input=text.encode("utf-8"), capture_output=True, env=env,
                       check=False)
    return r.stdout.decode("latin-1"), r.stderr.decode("latin-1")


# The console program for other component values (tests/circuit_program),
# beside the native program.
CIRCUIT = os.path.join(os.path.dirname(NATIVE), "tests", "circuit_program")


def circuit(text, r1, r2, l, c_farad):
    """The console program's stdout for the text, built for those values."""
    env = dict(os.environ)
    env.pop("PRINTF_EXPONENT_DIGITS", None)
    r = subprocess.run([CIRCUIT, r1, r2, l, c_farad], input=text.encode("utf-8"),
                       capture_output=True, env=env, check=False)
    return r.stdout.decode("latin-1")


def random_text(rng, count):
    """count random numbers with the program's separators between them."""
    parts = []
    for _ in range(count):
        parts.append(random_number(rng, within_double=True))
        parts.append(rng.choice([" ", "\t", "\n", "\v", "\f", "  \n\t"]))
    return "".join(parts)


def served_files(folder=PAGE_DIR):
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
        ("127.0.0.1", 0), functools.partial(Handler, directory=folder))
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

    def choose(self, select_id, value):
        """Sets a select as a person's choice does, with its change event."""
        self.driver.execute_script(
            "const s = document.getElementById(arguments[0]); s.value = arguments[1];"
            "s.dispatchEvent(new Event('change'));", select_id, value)

    def enter_on_log_axis(self, text):
        """The curve of text on a logarithmic axis over the entered range."""
        self.choose("freq-scale", "log")
        self.choose("freq-range", "entered")
        self.enter(text)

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

    def open_page(self, url, what="the page did not get ready"):
        """Opens url and waits until the page has computed its text."""
        self.driver.get(url)
        self.wait_for(lambda: self.state() == "done", 60, what)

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
        self.assertEqual([row[:4] for row in rows],
                         [[f] + lines[3 * i:3 * i + 3] for i, f in enumerate(sweep.split())])
        # Then the gain in dB and the phase, in double.
        for row in rows:
            self.assert_db_and_phase(row[0], row[3], row[4], row[5])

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
        self.assertEqual([row[:4] for row in rows],
                         [[f] + lines[3 * i:3 * i + 3] for i, f in enumerate(text.split()) if i >= 2990][:10])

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
        self.driver.execute_script("document.activeElement.blur()")
        for text in self.FAILURES:
            with self.subTest(text=text):
                text = self.enter(text)
                self.assert_shows(text)
                self.assertNotEqual(self.text_of("error"), "")
                self.assert_failure_placed(text)

    def assert_failure_placed(self, text):
        """The failed text selected in the text area (the focus is not in it
        here), at the console's line, and the line and column given."""
        _, err = native(text)
        line, quoted = re.match(r'freqresp: line (\d+): [a-z ]+: "(.*?)"(\.\.\.)?', err).group(1, 2)
        start, end = self.driver.execute_script(
            "const input = document.getElementById('input');"
            "return [input.selectionStart, input.selectionEnd]")
        before = text[:start]
        self.assertEqual(before.count("\n") + 1, int(line))
        if "\\" not in quoted:  # a quote with escapes is not the text's own characters
            self.assertTrue(text[start:end].startswith(quoted), (text[start:end], quoted))
        self.assertEqual(self.text_of("error-where"), "Line %s, column %d of the text."
                         % (line, start - (before.rfind("\n") + 1) + 1))

    def test_failure_after_crlf_is_placed(self):
        # A real paste of CR LF lines: the text area makes them LF, and the
        # place is found in its text. The focus is in the text area, so the
        # failure is selected only on Ctrl+Enter.
        self.enter("")
        self.paste("1\r\n2 0.5\r\n  abc 3\r\n")
        self.wait_done()
        text = self.driver.find_element(By.ID, "input").get_property("value")
        self.assertEqual(text, "1\n2 0.5\n  abc 3\n")
        self.assertEqual(self.text_of("error"), native(text)[1])
        self.assertEqual(self.text_of("error-where"), "Line 3, column 3 of the text.")
        selection = "const input = document.getElementById('input'); return [input.selectionStart, input.selectionEnd]"
        self.assertEqual(self.driver.execute_script(selection), [len(text), len(text)])
        self.keys(Keys.CONTROL, Keys.ENTER)
        self.wait_done()
        self.assertEqual(self.driver.execute_script(selection), [10, 13])
        self.assert_failure_placed(text)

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
        self.assertEqual(rows[0], ["f_kHz", "num_mag_sq", "den_mag_sq", "gain", "gain_dB_in_double",
                                   "phase_deg_in_double"])
        lines = out.split("\n")
        self.assertEqual([row[:4] for row in rows[1:]],
                         [[f] + lines[3 * i:3 * i + 3] for i, f in enumerate(text.split())])
        for row in rows[1:]:
            self.assert_db_and_phase(*row[:1], row[3], row[4], row[5])
        # The table's headings name them too.
        headings = self.driver.execute_script(
            "return [...document.querySelectorAll('#table thead th')].map(th => th.textContent)")
        self.assertIn("dB", headings[4])
        self.assertIn("phase", headings[5])
        self.assertIn("in double", headings[5])

    def assert_db_and_phase(self, frequency, gain, db, phase, values=(199.12, 306.2, 0.1044, 2.7553e-7)):
        """A row's dB, 20 log10 of its printed gain, and its phase, against
        an independent evaluation of H(j omega) in complex double
        arithmetic: to their six printed digits."""
        want_db = 20 * math.log10(float(gain))
        self.assertLessEqual(abs(float(db) - want_db), 1e-5 * max(1.0, abs(want_db)), (frequency, gain, db))
        if frequency.endswith("..."):
            return  # a long text cut in its cell
        w = 2 * math.pi * float(frequency) * 1000
        r1, r2, l, c = values
        if abs(w) < 1e-200 or math.isinf(w * w * l * c):
            self.assertLess(abs(float(phase)), 1e-3, (frequency, phase))
            return
        branch = complex(r2, w * l)
        cap = 1 / complex(0, w * c)
        h = r1 / (r1 + branch * cap / (branch + cap))
        want = math.degrees(math.atan2(h.imag, h.real))
        self.assertLessEqual(abs(float(phase) - want), 1e-5 * max(1.0, abs(want)) + 1e-9,
                             (frequency, phase, want))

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
        # The page finds the same minimum as the script, by its own search.
        self.assertEqual(self.text_of("curve-minimum"), "minimum: %s at %s kHz (%.2f dB)"
                         % (gain, frequency, 20 * math.log10(float(gain))))
        # The axis follows the entered frequencies: 1000 kHz is drawn too.
        self.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('#curve-entered circle').length"), 6)
        # The entered 0.9168's dot is drawn above the minimum's marker.
        above = self.driver.execute_script(
            "const r = document.querySelector('#curve .minimum').getBoundingClientRect();"
            "const top = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);"
            "return [top.getAttribute('class'), top.querySelector('title').textContent]")
        self.assertEqual(above, ["entered", "0.9168 kHz: gain 0.126878"])
        # The curve has a point for each of the sweep's frequencies, and more
        # where it bends.
        points = self.driver.execute_script(
            "return document.querySelector('#curve .response').getAttribute('d').split('L').length")
        self.assertGreater(points, 400)

    def curve_points(self):
        """The curve's line as (x, y) points, and the minimum's marker."""
        d, marker = self.driver.execute_script(
            "const m = document.querySelector('#curve circle.minimum');"
            "return [document.querySelector('#curve path.response').getAttribute('d'),"
            " m && [Number(m.getAttribute('cx')), Number(m.getAttribute('cy'))]]")
        return [tuple(float(v) for v in p.strip().lstrip("ML").split()) for p in re.split(r"(?=[ML])", d)
                if p.strip()], marker

    def test_curve_passes_through_its_minimum(self):
        # At any span of the axis, the line's lowest point is the minimum's
        # marker (the lowest gain is the largest y), and the line bends
        # through it rather than stepping over the notch.
        for text in ["0 1e-300 1e308", "1e-300 1e300", "1e-5 1e5", "0.9 0.95", ""]:
            with self.subTest(text=text):
                self.enter(text)
                points, marker = self.curve_points()
                self.assertIsNotNone(marker)
                nearest = min(points, key=lambda p: abs(p[0] - marker[0]) + abs(p[1] - marker[1]))
                self.assertLess(abs(nearest[0] - marker[0]) + abs(nearest[1] - marker[1]), 0.1, (nearest, marker))
                self.assertLess(max(y for _, y in points), marker[1] + 0.1)
                # No step of the line falls or rises more than a sixth of the plot's height.
                top, bottom = self.driver.execute_script(
                    "const r = document.querySelector('#curve rect.axis');"
                    "return [Number(r.getAttribute('y')), Number(r.getAttribute('y')) + Number(r.getAttribute('height'))]")
                steps = [abs(b[1] - a[1]) for a, b in zip(points, points[1:])]
                self.assertLess(max(steps), (bottom - top) / 6, text)

    # The defects a person meets, each as a person meets it.
    def type_slowly(self, box, keys, pause=0.08):
        """Real keys, one at a time, with the pause of a typist between them."""
        for key in keys:
            box.send_keys(key)
            time.sleep(pause)

    def caret_at_end(self):
        box = self.driver.find_element(By.ID, "input")
        self.driver.execute_script(
            "const input = arguments[0]; input.focus(); input.setSelectionRange(input.value.length, input.value.length)",
            box)
        return box

    def test_message_waits_for_a_pause_in_the_typing(self):
        self.enter("")
        self.driver.execute_script(
            "window.said = [];"
            "new MutationObserver(() => said.push(document.getElementById('error').textContent))"
            ".observe(document.getElementById('error'), {childList: true, characterData: true, subtree: true});")
        box = self.caret_at_end()
        # "1e" and "1e-" on the way to "1e-3", "-" on the way to "-2": never said.
        self.type_slowly(box, "1e-3 -2")
        self.wait_done()
        time.sleep(0.7)
        self.assertEqual(self.driver.execute_script("return said"), [])
        self.assertEqual(self.text_of("error"), "")
        # A failure left standing is said once, after the pause.
        self.type_slowly(box, " x")
        self.wait_done()
        time.sleep(0.7)
        err = native("1e-3 -2 x")[1]
        self.assertNotEqual(err, "")
        self.assertEqual(self.driver.execute_script("return said"), [err])
        self.assertEqual(self.text_of("error-where"), "Line 1, column 9 of the text.")

    def test_table_link_and_back_keep_the_text(self):
        self.enter("")
        box = self.caret_at_end()
        box.send_keys("1 2 3")
        self.wait_done()
        self.wait_for(lambda: "text=1+2+3" in self.driver.current_url, 5, "the link was not written")
        # The page's own Table link: the view and the focus move, the address stays.
        self.click_at("to-table")
        time.sleep(0.4)
        self.assertIn("text=1+2+3", self.driver.current_url)
        self.assertNotIn("table-section", self.driver.current_url)
        self.assertEqual(self.driver.execute_script("return document.activeElement.id"), "table-box")
        # A link to the table from elsewhere (a new place in the history),
        # more typed, then Back: the text stays as typed.
        self.driver.execute_script("location.hash = '#table-section'")
        time.sleep(0.2)
        box = self.caret_at_end()
        box.send_keys(" 4 5")
        self.wait_done()
        self.wait_for(lambda: "text=1+2+3+4+5" in self.driver.current_url, 5, "the link was not written")
        self.driver.back()
        time.sleep(0.5)
        self.assertEqual(box.get_property("value"), "1 2 3 4 5")
        self.assertIn("text=1+2+3+4+5", self.driver.current_url)
        self.driver.forward()
        time.sleep(0.5)
        self.assertEqual(box.get_property("value"), "1 2 3 4 5")
        # A held text, the gain linear: Back keeps both.
        self.driver.execute_script("const s = document.getElementById('gain-scale'); s.value = 'linear';"
                                   "s.dispatchEvent(new Event('change'));")
        self.enter("")
        self.paste("1\n" * 20000)
        self.wait_done()
        self.driver.execute_script("location.hash = '#table-section'")
        time.sleep(0.5)
        self.driver.back()
        time.sleep(0.5)
        self.wait_done()
        self.assertIn("A long text: 20,000 lines,", self.text_of("big-input-note"))
        self.assertTrue(self.text_of("status").startswith("20,000 values"), self.text_of("status"))
        self.assertEqual(self.driver.execute_script("return document.getElementById('gain-scale').value"), "linear")
        self.driver.execute_script("const s = document.getElementById('gain-scale'); s.value = 'db';"
                                   "s.dispatchEvent(new Event('change'));")
        self.driver.find_element(By.ID, "clear-input").click()
        self.wait_done()

    def printed(self, script):
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        try:
            time.sleep(0.3)
            return self.driver.execute_script(script)
        finally:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})

    def test_printing_shows_every_row(self):
        self.fill_sweep("0.01", "100", "1000", "log")
        self.wait_for(lambda: self.driver.find_element(By.ID, "input").get_property("value").count("\n") == 1000,
                      20, "the sweep was not filled")
        self.wait_done()
        count = "return document.querySelectorAll('#table-body tr').length"
        self.assertEqual(self.driver.execute_script(count), 200)
        rows, note, output, entry = self.printed(
            "const out = document.getElementById('output');"
            "return [document.querySelectorAll('#table-body tr').length,"
            " document.getElementById('table-note').textContent,"
            " [out.scrollHeight <= out.clientHeight + 1, getComputedStyle(out).overflowY],"
            " document.getElementById('entry').getClientRects().length]")
        self.assertEqual((rows, note), (1000, "1,000 values."))
        self.assertEqual(output, [True, "visible"])
        self.assertEqual(entry, 0, "an empty Frequencies section printed")
        # More values than the table holds: it says so, and that the downloads have them all.
        self.enter(random_text(random.Random(12), 5000))
        rows, note = self.printed("return [document.querySelectorAll('#table-body tr').length,"
                                  " document.getElementById('table-note').textContent]")
        self.assertEqual(rows, 3000)
        self.assertEqual(note, "The first 3,000 values of 5,000; Copy and Download hold all of them.")

    def test_cancel_leaves_no_earlier_result(self):
        self.enter("")
        box = self.caret_at_end()
        box.send_keys("1 2 3")
        self.wait_done()
        self.assertNotEqual(self.text_of("output"), "")
        self.fill_sweep("0.01", "100", "1000000", "log")
        self.wait_for(lambda: self.progress() >= 0, 30, "no progress")
        ActionChains(self.driver).send_keys(Keys.ESCAPE).perform()
        self.wait_for(lambda: self.state() in ("cancelled", "done"), 10, "not cancelled")
        if self.state() == "cancelled":
            time.sleep(0.3)
            self.assertRegex(self.text_of("status"), r"^Cancelled after [0-9,]+ values\.$")
            shown = self.driver.execute_script(
                "const $ = (id) => document.getElementById(id);"
                "return [$('output').textContent, $('table-body').children.length,"
                " $('copy').disabled, $('download-txt').disabled, $('download-csv').disabled,"
                " document.querySelectorAll('#curve-entered circle').length]")
            self.assertEqual(shown, ["", 0, True, True, True, 0])
            self.assertIn("Cancelled", self.text_of("table-note"))
        self.fill_sweep("0.01", "100", "61", "log")
        self.wait_done()

    def test_no_error_on_resize(self):
        self.enter("0.1 1 10")
        self.driver.execute_script(
            "window.faults = []; window.addEventListener('error', e => faults.push(String(e.message)));")
        try:
            for width in (900, 700, 520, 360, 800, 1000, 640):
                self.driver.set_window_size(width, 1400)
                time.sleep(0.15)
            time.sleep(0.3)
        finally:
            self.driver.set_window_size(1000, 1400)
        time.sleep(0.3)
        self.assertEqual(self.driver.execute_script("return faults"), [])

    def test_copy_of_a_long_output_keeps_the_page_going(self):
        self.driver.execute_cdp_cmd("Browser.grantPermissions",
                                    {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        rng = random.Random(31)
        text = "\n".join("%.4f" % rng.uniform(0, 50) for _ in range(100000)) + "\n"
        self.enter("")
        self.paste(text)
        self.wait_done(120)
        self.driver.execute_script(self.WATCH)
        self.driver.execute_script("document.getElementById('copy').scrollIntoView({block: 'center'});"
                                   "watch.pasteEnd = performance.now()")
        self.click_at("copy")
        self.wait_for(lambda: self.text_of("copy-status") == "Copied 100,000 values.", 30, "not copied")
        time.sleep(0.3)
        gaps = self.driver.execute_script(
            "clearInterval(watch.timer);"
            "return watch.gaps.filter(g => g[0] >= watch.pasteEnd).map(g => g[1] - g[0])")
        print("\n%s: longest gap through Copy of 100,000 values: %.0f ms" % (type(self).__name__, max(gaps)),
              file=sys.stderr)
        copied = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.clipboard.readText().then(t => done([t.length, t.slice(0, 40), t.slice(-40)]),"
            " e => done(String(e)))")
        out = native(text)[0]
        self.assertEqual(copied, [len(out), out[:40], out[-40:]])
        self.driver.find_element(By.ID, "clear-input").click()
        self.wait_done()

    def test_results_in_view_as_one_types(self):
        # On a desktop the curve and the message beside the text area; on a
        # phone the message right under it.
        try:
            for width, height in ((1280, 800), (360, 800)):
                self.driver.set_window_size(width, height)
                time.sleep(0.3)
                self.enter("")
                self.driver.execute_script("window.scrollTo(0, 0)")
                box = self.caret_at_end()
                self.type_slowly(box, "0.5 1 2 x", 0.02)
                self.wait_done()
                time.sleep(0.3)
                boxes = self.driver.execute_script(
                    "const r = (id) => document.getElementById(id).getBoundingClientRect();"
                    "return {input: r('input').bottom, error: [r('error').top, r('error').bottom],"
                    " status: r('status').bottom, curve: r('curve').top, height: innerHeight}")
                self.assertNotEqual(self.text_of("error"), "")
                self.assertLessEqual(boxes["error"][1], boxes["height"], boxes)
                self.assertLessEqual(boxes["status"], boxes["height"], boxes)
                if width >= 1000:
                    self.assertLess(boxes["curve"] + 100, boxes["height"], boxes)
                else:
                    self.assertLess(boxes["error"][0] - boxes["input"], 80, boxes)
        finally:
            self.driver.set_window_size(1000, 1400)

    def test_controls_are_large_enough(self):
        small = self.driver.execute_script(
            "return [...document.querySelectorAll('button, select, input, textarea')]"
            ".filter(e => e.getClientRects().length > 0)"
            ".map(e => [e.id, e.getBoundingClientRect()])"
            ".filter(([, r]) => r.width < 24 || r.height < 24).map(([id, r]) => [id, r.width, r.height])")
        self.assertEqual(small, [])

    def test_a_pasted_byte_order_mark_is_told_in_the_pages_words(self):
        self.enter("")
        self.paste("\ufeff1 2\n")
        self.wait_done()
        message = self.text_of("error")
        self.assertTrue(message.startswith('freqresp: line 1: not a number: "\\xEF\\xBB\\xBF1"'), message)
        self.assertIn("pasted text starts with an invisible byte-order mark", message)
        self.assertNotIn("save it", message)
        self.enter("")

    def test_show_the_line_marks_the_failed_text(self):
        self.enter("")
        self.paste("1\n" * 11999 + "2 kHz 3\n" + "4\n" * 10)
        self.wait_done()
        self.assertIn("A long text: 12,010 lines", self.text_of("big-input-note"))
        self.assertEqual(self.text_of("error-where"), "Line 12,000, column 3 of the text.")
        self.driver.find_element(By.ID, "select-failure").click()
        self.wait_for(lambda: self.text_of("view-range").startswith("Lines 11,997"), 10, "no view at the line")
        numbers, lines, marked = self.driver.execute_script(
            "const $ = (id) => document.getElementById(id);"
            "return [$('view-numbers').textContent.split('\\n').slice(0, 5),"
            " $('view-lines').textContent.split('\\n').slice(0, 5),"
            " [...$('view-lines').querySelectorAll('mark')].map(m => m.textContent)]")
        self.assertEqual(numbers, ["11,997", "11,998", "11,999", "12,000", "12,001"])
        self.assertEqual(lines, ["1", "1", "1", "2 kHz 3", "4"])
        self.assertEqual(marked, ["kHz"])
        # Each number beside its line.
        tops = self.driver.execute_script(
            "const m = document.querySelector('#view-lines mark').getBoundingClientRect();"
            "const n = document.getElementById('view-numbers'); const r = document.createRange();"
            "const text = n.firstChild.textContent; const at = text.indexOf('12,000');"
            "r.setStart(n.firstChild, at); r.setEnd(n.firstChild, at + 6);"
            "return [m.top, r.getBoundingClientRect().top]")
        self.assertAlmostEqual(tops[0], tops[1], delta=3)
        self.driver.find_element(By.ID, "clear-input").click()
        self.wait_done()

    def test_fill_and_compute_can_be_undone(self):
        self.enter("")
        box = self.caret_at_end()
        box.send_keys("1 2 3")
        self.wait_done()
        self.fill_sweep("0.1", "10", "5", "log")
        self.wait_for(lambda: box.get_property("value").count("\n") == 5, 20, "the sweep was not filled")
        self.wait_done()
        # Ctrl+Z in the text area brings back the typed text.
        box = self.caret_at_end()
        self.keys(Keys.CONTROL, "z")
        self.wait_for(lambda: box.get_property("value") == "1 2 3", 10, "Ctrl+Z did not bring the text back")
        self.wait_done()
        self.assert_shows("1 2 3")
        # So does the button.
        self.fill_sweep("0.1", "10", "5", "log")
        self.wait_for(lambda: box.get_property("value").count("\n") == 5, 20, "the sweep was not filled")
        self.wait_done()
        self.driver.find_element(By.ID, "restore-text").click()
        self.wait_for(lambda: box.get_property("value") == "1 2 3", 10, "the button did not bring the text back")
        self.wait_done()
        self.assert_shows("1 2 3")
        self.assertTrue(self.driver.find_element(By.ID, "restore-box").get_property("hidden"))

    def test_a_linear_sweep_draws_on_a_linear_axis(self):
        self.fill_sweep("0", "2.5", "6", "linear")
        self.wait_for(lambda: self.driver.find_element(By.ID, "input").get_property("value")
                      == "0\n0.5\n1\n1.5\n2\n2.5\n", 20, "the linear sweep was not filled")
        self.wait_done()
        self.assertEqual(self.driver.execute_script("return document.getElementById('freq-scale').value"), "linear")
        self.assertTrue(self.text_of("curve-caption").startswith("Gain of the divider, 0 to 3 kHz;"),
                        self.text_of("curve-caption"))
        self.assertEqual(self.labels("x-label")[:4], ["0", "0.5", "1", "1.5"])
        # Every value drawn, 0 too, evenly spaced across.
        dots = self.driver.execute_script(
            "return [...document.querySelectorAll('#curve-entered circle')].map(c => Number(c.getAttribute('cx')))")
        self.assertEqual(len(dots), 6)
        gaps = [b - a for a, b in zip(dots, dots[1:])]
        self.assertLess(max(gaps) - min(gaps), 0.05, gaps)
        self.assertTrue(self.driver.find_element(By.ID, "curve-off-box").get_property("hidden"))
        points, marker = self.curve_points()
        nearest = min(points, key=lambda p: abs(p[0] - marker[0]) + abs(p[1] - marker[1]))
        self.assertLess(abs(nearest[0] - marker[0]) + abs(nearest[1] - marker[1]), 0.1)
        # The read-out names frequencies of the linear axis.
        self.driver.execute_script("document.getElementById('curve').scrollIntoView({block: 'center'})")
        before = self.text_of("readout")
        self.point_at(0.5)
        frequency, gain, _ = self.readout(before)
        self.assertAlmostEqual(float(frequency), 1.5, delta=0.05)
        self.assertEqual(gain, native(frequency)[0].split("\n")[2])
        # A log sweep: a log axis again, 0 listed beside it.
        self.fill_sweep("0.1", "10", "5", "log")
        self.wait_for(lambda: self.driver.find_element(By.ID, "input").get_property("value").startswith("0.1\n"),
                      20, "the log sweep was not filled")
        self.wait_done()
        self.assertEqual(self.driver.execute_script("return document.getElementById('freq-scale').value"), "log")
        self.assertEqual(self.labels("x-label"), ["0.1", "1", "10"])

    # The sweep: typed into its fields with the keyboard, filled by its button.
    def fill_sweep(self, start, stop, points, scale):
        for field, value in (("sweep-from", start), ("sweep-to", stop), ("sweep-points", points)):
            box = self.driver.find_element(By.ID, field)
            box.send_keys(Keys.CONTROL, "a")
            box.send_keys(Keys.DELETE)
            box.send_keys(value)
        self.driver.execute_script("document.getElementById('sweep-scale').value = arguments[0]", scale)
        self.driver.find_element(By.ID, "sweep-fill").click()

    def test_sweeps(self):
        self.fill_sweep("0.01", "100", "61", "log")
        self.wait_for(lambda: self.driver.find_element(By.ID, "input").get_property("value").count("\n") == 61,
                      20, "the sweep was not filled")
        self.wait_done()
        text = self.driver.find_element(By.ID, "input").get_property("value")
        lines = text.splitlines()
        values = [float(line) for line in lines]
        self.assertEqual((len(values), lines[0], lines[-1]), (61, "0.01", "100"))
        # Log-spaced: each point within 0.1 % of its step from the exact
        # point, in few digits (a row fits a phone's width).
        for i in range(1, 60):
            exact, before = 10 ** (-2 + 4 * i / 60), 10 ** (-2 + 4 * (i - 1) / 60)
            self.assertLessEqual(abs(values[i] - exact), 0.001 * (exact - before), lines[i])
            self.assertLessEqual(len(lines[i].replace(".", "").lstrip("0")), 5, lines[i])
        self.assertEqual(lines[15], "0.1")
        self.assertEqual(sorted(set(values)), values)
        self.assert_shows(text)
        self.fill_sweep("0", "2.5", "6", "linear")
        self.wait_for(lambda: self.driver.find_element(By.ID, "input").get_property("value")
                      == "0\n0.5\n1\n1.5\n2\n2.5\n", 20, "the linear sweep was not filled")
        self.wait_done()
        self.assert_shows("0\n0.5\n1\n1.5\n2\n2.5\n")
        # Refused, with a word beside the fields, and the input as it was.
        for start, stop, points, scale in [("abc", "100", "61", "log"), ("0.01", "1,5", "61", "log"),
                                           ("0.01", "1e999", "61", "log"), ("0.01", "100", "1", "log"),
                                           ("0.01", "100", "1000001", "log"), ("0.01", "100", "2.5", "log"),
                                           ("5", "5", "10", "linear"), ("5", "1", "10", "linear"),
                                           ("0", "100", "10", "log"), ("-1", "100", "10", "log")]:
            with self.subTest(sweep=(start, stop, points, scale)):
                self.fill_sweep(start, stop, points, scale)
                self.wait_for(lambda: self.text_of("sweep-message") != "", 5, "no word on the refusal")
                self.assertEqual(self.driver.find_element(By.ID, "input").get_property("value"),
                                 "0\n0.5\n1\n1.5\n2\n2.5\n")
                self.assertEqual(self.state(), "done")

    def test_long_sweep_is_held(self):
        # 20,000 points: held by the worker as a long paste is, each point
        # the whole number it is within 0.1 % of a step of.
        self.fill_sweep("1", "20000", "20000", "linear")
        self.wait_for(lambda: "20,000 lines" in self.text_of("big-input-note"), 30, "the sweep was not held")
        self.wait_done()
        self.assert_downloads("".join("%d\n" % i for i in range(1, 20001)))
        self.assertEqual(self.driver.find_element(By.ID, "input").get_property("value"), "")
        self.driver.find_element(By.ID, "clear-input").click()
        self.wait_done()

    # The read-out, at a place on the curve's plot (0 its left end, 1 its
    # right), through the browser's own mouse.
    def point_at(self, fraction, kind="mouseMoved"):
        x, y = self.driver.execute_script(
            "const curve = document.getElementById('curve'); const r = curve.getBoundingClientRect();"
            "const scale = r.width / Number(curve.getAttribute('width'));"
            "const width = Number(curve.getAttribute('width'));"
            "return [r.left + (58 + arguments[0] * (width - 18 - 58)) * scale, (r.top + r.bottom) / 2]",
            fraction)
        if kind is not None:
            self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "none"})
        return x, y

    def readout(self, before):
        self.wait_for(lambda: self.text_of("readout") != before and "kHz: gain" in self.text_of("readout"),
                      10, "no read-out")
        return re.fullmatch(r"(\S+) kHz: gain (\S+) \((-?\d+\.\d\d) dB\)(?:, phase \S+° \(in double\))?",
                            self.text_of("readout")).groups()

    def test_phase_under_the_gain(self):
        self.enter("0.1 1 10")
        self.driver.execute_script("document.getElementById('curve').scrollIntoView({block: 'center'})")
        # The phase drawn on the same frequency axis as the gain: a point for
        # each of the curve's, at the same x.
        gain_path, phase_path = self.driver.execute_script(
            "return [document.querySelector('#curve path.response').getAttribute('d'),"
            " document.querySelector('svg#phase path.phase').getAttribute('d')]")
        xs = lambda d: [float(p.split()[0]) for p in re.split(r"[ML]", d) if p.strip()]
        self.assertEqual(xs(gain_path), xs(phase_path))
        self.assertIn("in double", self.text_of("phase"))
        # The read-out names the phase beside the gain, as an independent
        # evaluation in double gives it.
        before = self.text_of("readout")
        for fraction in (0.2, 0.47, 0.9):
            self.point_at(fraction)
            frequency, gain, _ = before = self.readout(before)
            phase = float(re.search(r"phase (\S+)° \(in double\)", self.text_of("readout")).group(1))
            w = 2 * math.pi * float(frequency) * 1000
            branch = complex(306.2, w * 0.1044)
            cap = 1 / complex(0, w * 2.7553e-7)
            h = 199.12 / (199.12 + branch * cap / (branch + cap))
            self.assertAlmostEqual(phase, math.degrees(math.atan2(h.imag, h.real)), places=3)
            before = self.text_of("readout")

    def test_readout_is_the_programs_gain(self):
        self.enter("1")
        self.driver.execute_script("document.getElementById('curve').scrollIntoView({block: 'center'})")
        seen = set()
        before = self.text_of("readout")
        for fraction in (0.1, 0.49, 0.83):
            self.point_at(fraction)
            frequency, gain, db = before = self.readout(before)
            self.assertEqual(gain, native(frequency)[0].split("\n")[2])
            self.assertAlmostEqual(float(db), 20 * math.log10(float(gain)), places=2)
            seen.add(frequency)
        self.assertEqual(len(seen), 3)
        # The cross-hair stands at the frequency named.
        self.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('#curve-cursor line').length"), 2)
        # A click adds that frequency to the input.
        x, y = self.point_at(0.83)
        for kind in ("mousePressed", "mouseReleased"):
            self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})
        self.wait_for(lambda: self.driver.find_element(By.ID, "input").get_property("value") == "1\n" + frequency + "\n",
                      10, "the click added nothing")
        self.wait_done()
        self.assert_shows("1\n" + frequency + "\n")
        # The keys: focus, an arrow, Enter.
        self.driver.execute_script("document.getElementById('curve').focus()")
        before = self.text_of("readout")
        ActionChains(self.driver).send_keys(Keys.ARROW_LEFT).perform()
        frequency, gain, _ = self.readout(before)
        self.assertEqual(gain, native(frequency)[0].split("\n")[2])
        ActionChains(self.driver).send_keys(Keys.ENTER).perform()
        self.wait_for(lambda: self.driver.find_element(By.ID, "input").get_property("value").endswith(
            "\n" + frequency + "\n"), 10, "Enter added nothing")
        self.wait_done()
        # A finger: a tap names a frequency and adds it.
        x, y = self.point_at(0.3, kind=None)
        before = self.text_of("readout")
        finger = ActionBuilder(self.driver, mouse=PointerInput(interaction.POINTER_TOUCH, "finger"))
        finger.pointer_action.move_to_location(int(x), int(y)).pointer_down().pointer_up()
        finger.perform()
        self.wait_for(lambda: self.text_of("readout").endswith("added to the input."), 10, "the tap added nothing")
        frequency, gain = re.match(r"(\S+) kHz: gain (\S+) ", self.text_of("readout")).groups()
        self.assertNotEqual(self.text_of("readout"), before)
        self.assertEqual(gain, native(frequency)[0].split("\n")[2])
        self.assertTrue(self.driver.find_element(By.ID, "input").get_property("value").endswith(
            "\n" + frequency + "\n"))
        self.wait_done()

    def labels(self, kind):
        return self.driver.execute_script(
            "return [...document.querySelectorAll('#curve .' + arguments[0])].map(t => t.textContent)", kind)

    def test_axes_follow_the_entered_frequencies(self):
        self.enter("1000 5000")
        self.assertTrue(self.text_of("curve-caption").startswith("Gain of the divider, 500 to 10000 kHz;"))
        self.assertEqual(self.labels("x-label"), ["1000", "10000"])
        self.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('#curve-entered circle').length"), 2)
        # 0 and the largest double are listed with their gains, not drawn.
        text = self.enter("0 1 1.7976931348623157e308")
        out = native(text)[0].split("\n")
        self.assertEqual(self.driver.execute_script(
            "return [...document.querySelectorAll('#curve-off li')].map(li => li.textContent)"),
            ["0 kHz: gain " + out[2], "1.7976931348623157e308 kHz: gain " + out[8]])
        # Ten are listed, and a count of the rest.
        text = self.enter("0 " * 12 + "1")
        off = self.driver.execute_script(
            "return [...document.querySelectorAll('#curve-off li')].map(li => li.textContent)")
        self.assertEqual(off, ["0 kHz: gain " + native(text)[0].split("\n")[2]] * 10 + ["and 2 more"])
        self.assertTrue(self.text_of("curve-caption").startswith("Gain of the divider, 0.5 to 2 kHz;"))
        # Less than two decades: 2 and 5 times them are labelled too.
        self.assertEqual(self.labels("x-label"), ["0.5", "1", "2"])
        # Frequencies near the top of a double's range are drawn.
        self.enter("1e300 2e307")
        self.assertTrue(self.text_of("curve-caption").startswith("Gain of the divider, 5e299 to 5e307 kHz;"))
        self.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('#curve-entered circle').length"), 2)
        self.enter("0 1 1.7976931348623157e308")
        # Back to the default range; the gain linear; the table unchanged.
        table = self.text_of("table-body")
        select = "const s = document.getElementById(arguments[0]); s.value = arguments[1];" \
                 "s.dispatchEvent(new Event('change'));"
        self.driver.execute_script(select, "freq-range", "default")
        self.wait_for(lambda: self.text_of("curve-caption").startswith("Gain of the divider, 0.01 to 100 kHz;"),
                      10, "not back to the default range")
        self.driver.execute_script(select, "gain-scale", "linear")
        self.wait_for(lambda: "gain" in self.driver.execute_script(
            "return [...document.querySelectorAll('#curve text[transform]')].map(t => t.textContent)"),
            10, "the gain is not linear")
        labels = self.labels("y-label")
        self.assertIn("1.0", labels)
        self.assertIn("0.4", labels)
        self.assertEqual(self.text_of("table-body"), table)
        self.driver.execute_script(select, "gain-scale", "db")
        self.driver.execute_script(select, "freq-range", "entered")
        self.wait_done()

    def test_link_keeps_the_input(self):
        text = self.enter("1e300 0 1e-300 1\n2 x")
        self.driver.find_element(By.ID, "two-digit-exponents").click()
        self.wait_done()
        self.driver.execute_script("const s = document.getElementById('gain-scale'); s.value = 'linear';"
                                   "s.dispatchEvent(new Event('change'));")
        self.wait_for(lambda: "gain=linear" in self.driver.current_url, 5, "the link was not written")
        link = self.driver.current_url
        try:
            other = start_chromium(os.path.join(self.scratch, "profile-2"), self.downloads)
            try:
                other.get(link)
                deadline = time.monotonic() + 60
                while other.execute_script("return document.body.dataset.state") != "done":
                    self.assertLess(time.monotonic(), deadline, "the link's page did not finish")
                    time.sleep(0.05)
                out, err = native(text, two_digits=True)
                self.assertEqual(other.execute_script(
                    "const $ = (id) => document.getElementById(id);"
                    "return [$('input').value, $('two-digit-exponents').checked, $('gain-scale').value,"
                    " $('output').textContent, $('error').textContent]"), [text, True, "linear", out, err])
            finally:
                other.quit()
            # A link to a place in the page leaves the text and the address as they are.
            self.click_at("to-table")
            time.sleep(0.2)
            self.assertEqual(self.driver.current_url, link)
            self.assertEqual(self.driver.find_element(By.ID, "input").get_property("value"), text)
            self.driver.execute_script("window.scrollTo(0, 0)")
            # A text over 2,000 characters: the link keeps the settings only.
            self.enter("1 " * 1001)
            self.wait_for(lambda: "settings only" in self.text_of("link-note"), 5, "no word on the link")
            self.assertNotIn("text=", self.driver.current_url)
        finally:
            self.driver.find_element(By.ID, "two-digit-exponents").click()
            self.driver.execute_script("const s = document.getElementById('gain-scale'); s.value = 'db';"
                                       "s.dispatchEvent(new Event('change'));")
            self.wait_done()

    def set_field(self, element_id, text):
        """Types text into a field, as a person does: its old text selected
        and typed over."""
        field = self.driver.find_element(By.ID, element_id)
        field.click()
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(text)
        return field

    def test_component_values(self):
        text = self.enter("0 0.5 0.9168 1 2 10 1e3 " + random_text(random.Random(37), 300))
        design_out, _ = native(text)
        self.assertTrue(self.driver.find_element(By.ID, "circuit-note").get_property("hidden"))
        # A gain read out for the design's circuit, at the place read out
        # again below.
        self.driver.execute_script("document.getElementById('curve').scrollIntoView({block: 'center'})")
        before = self.text_of("readout")
        self.point_at(0.45)
        design_frequency, design_gain, _ = self.readout(before)
        self.assertEqual(design_gain, native(design_frequency)[0].split("\n")[2])
        try:
            self.set_field("component-r1", "100")
            self.set_field("component-c", "330")
            want = circuit(text, "100", "306.2", "0.1044", "330e-9")
            self.assertNotEqual(want, design_out)
            self.wait_for(lambda: self.state() == "done" and self.text_of("output") == want, 20,
                          "the output is not the program's for R1 = 100, C = 330 nF")
            # The read-out names that circuit's gain, not one known before.
            self.driver.execute_script("document.getElementById('curve').scrollIntoView({block: 'center'})")
            self.point_at(0.5)
            time.sleep(0.3)
            before = self.text_of("readout")
            self.point_at(0.45)
            frequency, gain, _ = self.readout(before)
            self.assertEqual(frequency, design_frequency)
            self.assertEqual(gain, circuit(frequency, "100", "306.2", "0.1044", "330e-9").split("\n")[2])
            self.assertNotEqual(gain, design_gain)
            # The table's phase is that circuit's.
            rows = self.driver.execute_script(
                "return [...document.querySelectorAll('#table-body tr')]"
                ".map(row => [...row.cells].map(cell => cell.textContent))")
            self.assertEqual(len(rows), 200)  # the first rows; more come as the box is scrolled
            for row in rows:
                self.assert_db_and_phase(row[0], row[3], row[4], row[5], (100, 306.2, 0.1044, 330e-9))
            note = self.text_of("circuit-note")
            self.assertIn("R1 = 100 Ω", note)
            self.assertIn("C = 330 nF", note)
            self.assertIn("not the design's circuit", note)
            self.assertFalse(self.driver.find_element(By.ID, "circuit-note").get_property("hidden"))
            self.assertEqual(self.downloaded("download-txt", "freqresp-R1_100-R2_306.2-L_0.1044-C_330nF.txt"),
                             want)
            # A refused value: said beside its field, the field as typed, the
            # circuit and the output as they were.
            field = self.set_field("component-r2", "0")
            self.wait_for(lambda: "must be above 0" in self.text_of("component-r2-message"), 10,
                          "R2 = 0 was not refused")
            self.assertEqual(field.get_property("value"), "0")
            self.assertEqual(field.get_attribute("aria-invalid"), "true")
            self.assertEqual(self.text_of("output"), want)
            self.set_field("component-r2", "1e400")
            self.wait_for(lambda: "too large" in self.text_of("component-r2-message"), 10,
                          "R2 = 1e400 was not refused")
            self.set_field("component-r2", "306.2")
            self.wait_for(lambda: self.text_of("component-r2-message") == "", 10, "the refusal stayed")
            # The link keeps the values: opened again, the same circuit.
            self.wait_for(lambda: "r1=100" in self.driver.current_url and "c=330" in self.driver.current_url,
                          5, "the link does not keep the values")
            self.open_page(self.driver.current_url)
            self.wait_for(lambda: self.text_of("output") == want, 20, "the link's page is not for its values")
            self.assertEqual(self.driver.find_element(By.ID, "component-r1").get_property("value"), "100")
            # The design's values typed in: the design's output, no note.
            self.set_field("component-c", "275.53")
            self.set_field("component-r1", "199.12")
            self.wait_for(lambda: self.state() == "done" and self.text_of("output") == design_out, 20,
                          "275.53 nF and 199.12 ohm are not the design's output")
            self.assertTrue(self.driver.find_element(By.ID, "circuit-note").get_property("hidden"))
        finally:
            self.driver.find_element(By.ID, "design-values").click()
            self.wait_for(lambda: self.state() == "done" and self.text_of("output") == design_out, 20,
                          "Design values did not bring back the design's output")
            self.assertEqual(self.driver.find_element(By.ID, "component-c").get_property("value"), "275.53")
            self.assertTrue(self.driver.find_element(By.ID, "circuit-note").get_property("hidden"))

    def path_points(self, selector):
        """A drawn line's (x, y) points."""
        d = self.driver.execute_script(
            "const p = document.querySelector(arguments[0]); return p && p.getAttribute('d')", selector)
        if d is None:
            return None
        return [tuple(float(v) for v in p.strip().lstrip("ML").split()) for p in re.split(r"(?=[ML])", d)
                if p.strip()]

    def test_design_curve_beside_other_values(self):
        self.enter("0.5 2")
        self.driver.execute_script("document.getElementById('curve').scrollIntoView({block: 'center'})")
        # The design's own lines, before any value is changed: no faint one.
        design_gain = self.path_points("#curve path.response")
        design_phase = self.path_points("#phase path.phase")
        self.assertIsNone(self.path_points("#curve path.design"))
        self.assertIsNone(self.path_points("#phase path.design"))
        design_table = self.text_of("table-body")
        try:
            # R1 typed over with the keyboard: the faint line is the design's,
            # sampled at the very frequencies its own line was, behind the new one.
            self.set_field("component-r1", "60")
            self.wait_for(lambda: self.state() == "done" and "R1 = 60 Ω" in self.text_of("circuit-note")
                          and self.path_points("#curve path.design") is not None, 20, "no design's curve")
            faint = self.path_points("#curve path.design")
            faint_phase = self.path_points("#phase path.design")
            now = self.path_points("#curve path.response")
            self.assertEqual([x for x, _ in faint], [x for x, _ in design_gain])
            self.assertEqual([x for x, _ in faint_phase], [x for x, _ in design_phase])
            self.assertNotEqual([y for _, y in now], [y for _, y in faint][:len(now)])
            # The design's notch stays where it was: its lowest point (the
            # largest y) at the same frequency as before.
            lowest = lambda points: max(points, key=lambda p: p[1])[0]
            self.assertEqual(lowest(faint), lowest(design_gain))
            # Behind the new line, and faint: drawn first, in a pale dashed stroke.
            order = self.driver.execute_script(
                "return [...document.querySelectorAll('#curve path')].map(p => p.getAttribute('class'))")
            self.assertLess(order.index("design"), order.index("response"))
            look = self.driver.execute_script(
                "const s = getComputedStyle(document.querySelector('#curve path.design'));"
                "return [s.fill, s.strokeDasharray]")
            self.assertEqual(look[0], "none")
            self.assertNotEqual(look[1], "none")
            self.assertIn("faint: the design's circuit", self.text_of("curve-caption"))
            # Not in the table, the output or the downloads: they are R1 = 60's.
            want = circuit("0.5 2", "60", "306.2", "0.1044", "275.53e-9")
            self.assertEqual(self.text_of("output"), want)
            self.assertNotEqual(self.text_of("table-body"), design_table)
            if os.environ.get("FREQRESP_SCREENSHOT"):
                self.driver.save_screenshot(os.environ["FREQRESP_SCREENSHOT"].replace(".png", "-design.png"))
            # A zoomed view keeps it, over the zoomed range.
            whole = self.shown_range()
            self.driver.execute_script("document.getElementById('curve').focus()")
            ActionChains(self.driver).send_keys("+").perform()
            self.wait_for(lambda: self.shown_range() != whole, 10, "no zoom")
            self.wait_for(lambda: self.path_points("#curve path.design") is not None
                          and self.path_points("#curve path.design") != faint, 10, "no zoomed design's curve")
            self.driver.find_element(By.ID, "whole-range").click()
            self.wait_for(lambda: self.shown_range() == whole, 10, "not back to the whole range")
            self.wait_for(lambda: self.path_points("#curve path.design") == faint, 10, "not the same design's curve")
            # The link opened again: the same circuit, and the design's curve beside it.
            self.wait_for(lambda: "r1=60" in self.driver.current_url, 5, "the link does not keep R1")
            self.open_page(self.driver.current_url)
            self.wait_for(lambda: self.text_of("output") == want and
                          self.path_points("#curve path.design") == faint, 20, "no design's curve from the link")
        finally:
            # "Design values": the faint line is gone, the design's own line back.
            self.driver.find_element(By.ID, "design-values").click()
            self.wait_for(lambda: self.state() == "done" and self.text_of("table-body") == design_table, 20,
                          "Design values did not bring back the design's table")
        self.wait_for(lambda: self.path_points("#curve path.design") is None, 10, "the design's curve stayed")
        self.assertIsNone(self.path_points("#phase path.design"))
        self.assertEqual(self.path_points("#curve path.response"), design_gain)
        self.assertNotIn("faint", self.text_of("curve-caption"))

    def crossings(self):
        """The crossings the key figures list: (low, high) frequency texts."""
        return re.findall(r"between (\S+) kHz \(gain \S+, below\) and (\S+) kHz \(gain \S+, above\)"
                          r"|between (\S+) kHz \(gain \S+, above\) and (\S+) kHz \(gain \S+, below\)",
                          self.text_of("figures"))

    def test_key_figures(self):
        self.wait_for(lambda: "Crossing of -3 dB" in self.text_of("figures"), 20, "no key figures")
        figures = self.text_of("figures")
        self.assertIn("Gain at 0 Hz0.394047", figures)
        self.assertIn("R1/(R1+R2) = 0.394047", figures)
        self.assertIn("→ 1", figures)
        self.assertIn("0.126878", figures)  # the minimum, as the program prints it
        self.assertIn("Tank's natural frequency0.938", figures)
        self.assertIn("Tank's Q2.01", figures)
        level = 10 ** (-3 / 20)
        found = self.crossings()
        self.assertEqual(len(found), 1, figures)
        low, high = found[0][:2]
        # Two neighbouring doubles, near 3.215 kHz, whose gains the program
        # prints at the level's sixth digit.
        self.assertEqual(struct.unpack("<q", struct.pack("<d", float(high)))[0] -
                         struct.unpack("<q", struct.pack("<d", float(low)))[0], 1)
        self.assertAlmostEqual(float(low), 3.215, places=2)
        out, _ = native(low + " " + high)
        gains = [float(g) for g in out.split("\n")[2:6:3]]
        for gain in gains:
            self.assertLess(abs(gain - level), 1e-6)
        # A level of -10 dB is crossed on both sides of the minimum.
        try:
            self.set_field("crossing-level", "-10")
            self.wait_for(lambda: len(self.crossings()) == 2, 20, "no two crossings of -10 dB")
            down, up = self.crossings()
            self.assertTrue(down[2] and up[0], (down, up))  # falling through it, then rising
            self.assertLess(float(down[3]), 0.9168)
            self.assertGreater(float(up[0]), 0.9168)
        finally:
            self.set_field("crossing-level", "-3")
            self.wait_for(lambda: "Crossing of -3 dB" in self.text_of("figures"), 20, "the level not back")
        # The figures follow the component values.
        try:
            self.set_field("component-r1", "100")
            self.wait_for(lambda: "Gain at 0 Hz0.246184" in self.text_of("figures"), 20,
                          "the figures did not follow R1")
        finally:
            self.driver.find_element(By.ID, "design-values").click()
            self.wait_for(lambda: "Gain at 0 Hz0.394047" in self.text_of("figures"), 20,
                          "the figures did not come back")

    def shown_range(self):
        caption = self.text_of("curve-caption")
        m = re.match(r"Gain of the divider, (\S+) to (\S+) kHz", caption)
        return float(m.group(1)), float(m.group(2))

    def test_zoom_and_pan(self):
        self.enter_on_log_axis("0.01 100")
        self.driver.execute_script("document.getElementById('curve').scrollIntoView({block: 'center'})")
        whole = self.shown_range()
        # The wheel, as a person turns it over the curve's middle: narrower,
        # about the pointer.
        x, y = self.point_at(0.5)
        for _ in range(3):
            self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": "mouseWheel", "x": x, "y": y, "deltaX": 0, "deltaY": -100})
            time.sleep(0.3)
        self.wait_for(lambda: self.shown_range() != whole, 10, "the wheel did not zoom")
        low, high = self.shown_range()
        self.assertGreater(low, whole[0])
        self.assertLess(high, whole[1])
        self.assertAlmostEqual(math.log10(low) + math.log10(high), math.log10(whole[0]) + math.log10(whole[1]),
                               places=1)
        # The read-out still names the program's gain.
        before = self.text_of("readout")
        self.point_at(0.3)
        frequency, gain, _ = self.readout(before)
        self.assertEqual(gain, native(frequency)[0].split("\n")[2])
        self.assertGreaterEqual(float(frequency), low * 0.999)
        # Keys on the focused curve: Page Up pans towards high frequencies,
        # - zooms out.
        self.driver.execute_script("document.getElementById('curve').focus()")
        zoomed = self.shown_range()
        ActionChains(self.driver).send_keys(Keys.PAGE_UP).perform()
        self.wait_for(lambda: self.shown_range()[0] > zoomed[0], 10, "Page Up did not pan")
        panned = self.shown_range()
        self.assertAlmostEqual(panned[1] / panned[0], zoomed[1] / zoomed[0], places=2)
        ActionChains(self.driver).send_keys("-").perform()
        self.wait_for(lambda: self.shown_range()[1] / self.shown_range()[0] > panned[1] / panned[0], 10,
                      "- did not zoom out")
        # The link keeps the zoom.
        self.wait_for(lambda: "zoom=" in self.driver.current_url, 5, "the link does not keep the zoom")
        kept = self.shown_range()
        self.open_page(self.driver.current_url)
        self.wait_for(lambda: self.shown_range() == kept, 10, "the link's page is not zoomed as it was")
        # Whole range goes back.
        self.driver.find_element(By.ID, "whole-range").click()
        self.wait_for(lambda: self.shown_range() == whole, 10, "Whole range did not go back")
        self.wait_for(lambda: "zoom=" not in self.driver.current_url, 5, "the link keeps a zoom")

    def test_two_cursors(self):
        self.enter("1")
        self.driver.execute_script("document.getElementById('curve').scrollIntoView({block: 'center'})")
        before = self.text_of("readout")
        x, y = self.point_at(0.3)
        b_frequency, b_gain, _ = self.readout(before)
        # Shift+click: the second cursor there, the input unchanged.
        for kind in ("mousePressed", "mouseReleased"):
            self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": kind, "x": x, "y": y, "button": "left", "clickCount": 1, "modifiers": 8})
        self.wait_for(lambda: self.text_of("readout-b").startswith("Second cursor: " + b_frequency + " kHz"), 10,
                      "Shift+click set no second cursor")
        self.assertEqual(self.driver.find_element(By.ID, "input").get_property("value"), "1")
        before = self.text_of("readout")
        self.point_at(0.75)
        a_frequency, a_gain, _ = self.readout(before)
        self.wait_for(lambda: "From the first to it" in self.text_of("readout-b"), 10, "no difference")
        m = re.search(r"frequency ratio (\S+), Δ gain (\S+), Δ dB (\S+), Δ phase (\S+)°",
                      self.text_of("readout-b"))
        ratio, d_gain, d_db, _ = (float(v) for v in m.groups())
        self.assertAlmostEqual(ratio, float(b_frequency) / float(a_frequency), places=4)
        ga, gb = (float(native(f)[0].split("\n")[2]) for f in (a_frequency, b_frequency))
        self.assertAlmostEqual(d_gain, gb - ga, places=5)
        self.assertAlmostEqual(d_db, 20 * math.log10(gb / ga), places=3)
        self.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('#curve-cursor line.cursor-b').length"), 1)

    def plot_x(self, fraction):
        """The page's x, in whole CSS pixels, of a fraction across the curve's
        plot, and its y in the plot's middle."""
        return self.driver.execute_script(
            "const curve = document.getElementById('curve'); const r = curve.getBoundingClientRect();"
            "const width = Number(curve.getAttribute('width')); const scale = r.width / width;"
            "return [Math.round(r.left + (58 + arguments[0] * (width - 28 - 58)) * scale),"
            " Math.round((r.top + r.bottom) / 2)]", fraction)

    def plot_fraction(self, x):
        """Where a page's x lies across the plot (the inverse of plot_x)."""
        return self.driver.execute_script(
            "const curve = document.getElementById('curve'); const r = curve.getBoundingClientRect();"
            "const width = Number(curve.getAttribute('width'));"
            "return ((arguments[0] - r.left) * width / r.width - 58) / (width - 28 - 58)", x)

    def mouse(self, kind, x, y, modifiers=0, clicks=1):
        self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
            "type": kind, "x": x, "y": y, "button": "left", "buttons": 1 if kind == "mouseMoved" else 0,
            "clickCount": clicks, "modifiers": modifiers})

    def drag(self, x0, x1, y, modifiers=0, check_band=None):
        """A mouse pressed at x0, moved in steps to x1 and released there."""
        self.mouse("mousePressed", x0, y, modifiers)
        for k in range(1, 9):
            self.mouse("mouseMoved", x0 + (x1 - x0) * k // 8, y, modifiers)
            time.sleep(0.03)
        if check_band is not None:
            check_band()
        self.mouse("mouseReleased", x1, y, modifiers)

    def assert_range(self, got, low, high, decades):
        """The range shown within a pixel's worth of the one expected (on a
        log axis of so many decades over the plot's width)."""
        across = self.driver.execute_script(
            "return Number(document.getElementById('curve').getAttribute('width')) - 86")
        for g, e in zip(got, (low, high)):
            self.assertLess(abs(math.log10(g) - math.log10(e)), 1.5 * decades / across, (got, low, high))

    def log_between(self, range_, fraction):
        low, high = (math.log10(v) for v in range_)
        return 10 ** (low + fraction * (high - low))

    def assert_readout_is_the_programs(self, fraction):
        before = self.text_of("readout")
        self.point_at(fraction)
        frequency, gain, _ = self.readout(before)
        self.assertEqual(gain, native(frequency)[0].split("\n")[2])
        return float(frequency)

    def input_value(self):
        return self.driver.find_element(By.ID, "input").get_property("value")

    def test_drag_shift_drag_and_double_click(self):
        self.enter_on_log_axis("0.01 100")
        self.driver.execute_script("document.getElementById('curve').scrollIntoView({block: 'center'})")
        whole = self.shown_range()
        decades = math.log10(whole[1] / whole[0])
        # A drag across the curve, the band shown on both boxes while it
        # lasts: the curve zooms to the stretch between press and release.
        x0, y = self.plot_x(0.25)
        x1, _ = self.plot_x(0.6)

        def band_spans():
            band = self.driver.execute_script(
                "const b = document.querySelector('#curve rect.zoom-band');"
                "return b && [Number(b.getAttribute('x')), Number(b.getAttribute('width'))]")
            self.assertIsNotNone(band, "no band while dragging")
            across = self.driver.execute_script(
                "return Number(document.getElementById('curve').getAttribute('width')) - 86")
            self.assertAlmostEqual(band[1], (self.plot_fraction(x1) - self.plot_fraction(x0)) * across, delta=1.5)
            self.assertIsNotNone(self.driver.execute_script("return document.querySelector('#phase rect.zoom-band')"))
            # Dragging selects none of the curve's lettering.
            self.assertEqual(self.driver.execute_script("return String(getSelection())"), "")

        self.drag(x1, x0, y, check_band=band_spans)  # right to left: the same stretch
        self.wait_for(lambda: self.shown_range() != whole, 10, "the drag did not zoom")
        zoomed = self.shown_range()
        self.assert_range(zoomed, self.log_between(whole, self.plot_fraction(x0)),
                          self.log_between(whole, self.plot_fraction(x1)), decades)
        self.assertEqual(self.driver.execute_script("return document.querySelectorAll('rect.zoom-band').length"), 0)
        # The zoom's field for the link stays out of sight with its label.
        self.assertEqual(self.driver.execute_script(
            "return document.querySelector('label[for=zoom-range]').getClientRects().length"), 0)
        # The release added nothing to the input, and the read-out names the
        # program's gain within the new range.
        time.sleep(0.5)
        self.assertEqual(self.input_value(), "0.01 100")
        frequency = self.assert_readout_is_the_programs(0.5)
        self.assertTrue(zoomed[0] <= frequency <= zoomed[1])
        # The link keeps the drag's zoom.
        self.wait_for(lambda: "zoom=" in self.driver.current_url, 5, "the link does not keep the zoom")
        self.open_page(self.driver.current_url)
        self.wait_for(lambda: self.shown_range() == zoomed, 10, "the link's page is not zoomed as it was")
        self.driver.execute_script("document.getElementById('curve').scrollIntoView({block: 'center'})")
        # Shift and a drag to the right by a fifth of the plot: lower
        # frequencies by a fifth of the range, its width kept.
        x0, y = self.plot_x(0.4)
        x1, _ = self.plot_x(0.6)
        moved = self.plot_fraction(x1) - self.plot_fraction(x0)
        self.drag(x0, x1, y, modifiers=8)
        self.wait_for(lambda: self.shown_range()[0] < zoomed[0], 10, "Shift and a drag did not pan")
        time.sleep(0.3)
        panned = self.shown_range()
        self.assert_range(panned, self.log_between(zoomed, -moved), self.log_between(zoomed, 1 - moved), decades)
        self.assertEqual(self.input_value(), "0.01 100")
        self.assertEqual(self.text_of("readout-b"), "")  # no second cursor from Shift's release
        self.assert_readout_is_the_programs(0.7)
        # A click without moving still adds its frequency, once.
        x, y = self.plot_x(0.5)
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y)
        self.mouse("mouseReleased", x, y)
        self.wait_for(lambda: self.input_value().count("\n") == 2, 10, "the click added nothing")
        self.wait_done()
        added = self.input_value()
        # A double-click goes back to the whole range and adds nothing.
        self.mouse("mousePressed", x, y, clicks=1)
        self.mouse("mouseReleased", x, y, clicks=1)
        self.mouse("mousePressed", x, y, clicks=2)
        self.mouse("mouseReleased", x, y, clicks=2)
        self.wait_for(lambda: self.shown_range() == whole, 10, "the double-click did not go back")
        time.sleep(0.6)
        self.assertEqual(self.input_value(), added)
        self.wait_for(lambda: "zoom=" not in self.driver.current_url, 5, "the link keeps a zoom")

    def touch(self, kind, points):
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})

    def fingers_move(self, start, end, steps=8):
        """Two fingers down at start, one after the other, moved together in
        steps to end, and lifted."""
        self.touch("touchStart", start[:1])
        self.touch("touchStart", start)
        for k in range(1, steps + 1):
            self.touch("touchMove", [(a[0] + (b[0] - a[0]) * k / steps, a[1] + (b[1] - a[1]) * k / steps)
                                     for a, b in zip(start, end)])
            time.sleep(0.03)
        self.touch("touchEnd", [])

    def test_pinch_and_two_finger_pan(self):
        self.enter_on_log_axis("0.01 100")
        self.driver.execute_script("document.getElementById('curve').scrollIntoView({block: 'center'})")
        whole = self.shown_range()
        decades = math.log10(whole[1] / whole[0])
        # Spread apart from 100 to 300 px about the plot's middle: a third of
        # the decades shown, about the frequency under the fingers' centre.
        xm, y = self.plot_x(0.5)
        f = self.plot_fraction(xm)
        centre = self.log_between(whole, f)
        self.fingers_move([(xm - 50, y), (xm + 50, y)], [(xm - 150, y), (xm + 150, y)])
        self.wait_for(lambda: self.shown_range() != whole, 10, "the pinch did not zoom")
        time.sleep(0.3)
        spread = self.shown_range()
        width = decades / 3
        self.assert_range(spread, 10 ** (math.log10(centre) - f * width),
                          10 ** (math.log10(centre) + (1 - f) * width), decades)
        # Two fingers moved together a quarter of the plot to the left, their
        # spread kept: higher frequencies by a quarter of the range.
        xa, _ = self.plot_x(0.6)
        xb, _ = self.plot_x(0.35)
        shift = self.plot_fraction(xa) - self.plot_fraction(xb)
        self.fingers_move([(xa - 60, y), (xa + 60, y)], [(xb - 60, y), (xb + 60, y)])
        self.wait_for(lambda: self.shown_range()[0] > spread[0], 10, "two fingers did not pan")
        time.sleep(0.3)
        panned = self.shown_range()
        self.assert_range(panned, self.log_between(spread, shift), self.log_between(spread, 1 + shift), decades)
        # Pinched together: wider again, at most the whole.
        self.fingers_move([(xm - 200, y), (xm + 200, y)], [(xm - 20, y), (xm + 20, y)])
        self.wait_for(lambda: self.shown_range() == whole, 10, "pinching did not zoom out to the whole")
        # Nothing was added to the input, and the read-out names the
        # program's gain.
        time.sleep(0.5)
        self.assertEqual(self.input_value(), "0.01 100")
        self.assert_readout_is_the_programs(0.4)
        # The link round trip keeps a pinch's zoom.
        self.fingers_move([(xm - 50, y), (xm + 50, y)], [(xm - 100, y), (xm + 100, y)])
        self.wait_for(lambda: self.shown_range() != whole, 10, "the pinch did not zoom")
        self.wait_for(lambda: "zoom=" in self.driver.current_url, 5, "the link does not keep the zoom")
        time.sleep(0.4)
        kept = self.shown_range()
        self.open_page(self.driver.current_url)
        self.wait_for(lambda: self.shown_range() == kept, 10, "the link's page is not zoomed as it was")
        # A double tap, as a double-click, goes back to the whole range and
        # adds nothing.
        self.driver.execute_script("document.getElementById('curve').scrollIntoView({block: 'center'})")
        xm, y = self.plot_x(0.5)
        for _ in range(2):
            self.touch("touchStart", [(xm, y)])
            self.touch("touchEnd", [])
            time.sleep(0.05)
        self.wait_for(lambda: self.shown_range() == whole, 10, "the double tap did not go back")
        self.wait_for(lambda: "zoom=" not in self.driver.current_url, 5, "the link keeps a zoom")
        time.sleep(0.5)
        self.assertEqual(self.input_value(), "0.01 100")

    def swipe(self, start, end, steps=10):
        """One finger down at start, moved in steps to end, and lifted."""
        self.touch("touchStart", [start])
        for k in range(1, steps + 1):
            self.touch("touchMove", [(start[0] + (end[0] - start[0]) * k / steps,
                                      start[1] + (end[1] - start[1]) * k / steps)])
            time.sleep(0.02)
        self.touch("touchEnd", [])

    def scroll_y(self):
        return self.driver.execute_script("return window.scrollY")

    def test_a_phone_scrolls_past_the_curve(self):
        self.enter_on_log_axis("0.01 100")
        centre_of = "const r = document.getElementById(arguments[0]).getBoundingClientRect();" \
                    "return [Math.round((r.left + r.right) / 2), Math.round((r.top + r.bottom) / 2)]"
        into_view = "document.getElementById(arguments[0]).scrollIntoView({block: 'center'})"
        try:
            self.driver.set_window_size(360, 800)
            self.wait_for(lambda: self.driver.execute_script(
                "return Number(document.getElementById('curve').getAttribute('width'))") < 400, 10,
                "the curve was not drawn again for the width")
            time.sleep(0.3)
            whole = self.shown_range()
            # A finger swiped up over the curve, and over the phase, scrolls
            # the page down, and one swiped down scrolls it back up; the zoom
            # and the input are left alone.
            for box in ("curve", "phase"):
                for rise in (150, -150):
                    self.driver.execute_script(into_view, box)
                    time.sleep(0.2)
                    top = self.scroll_y()
                    x, y = self.driver.execute_script(centre_of, box)
                    self.swipe((x, y + rise // 2), (x, y - rise // 2))
                    self.wait_for(lambda: (self.scroll_y() - top) * rise >= 0.5 * rise * rise, 10,
                                  "a swipe over the %s did not scroll the page (%s)" % (box, rise))
                    time.sleep(0.4)
                    self.assertEqual(self.shown_range(), whole)
                    self.assertEqual(self.input_value(), "0.01 100")
                    self.assertNotIn("zoom=", self.driver.current_url)
            # One finger moved across the curve moves the read-out along with
            # it, scrolls nothing and zooms nothing.
            self.driver.execute_script(into_view, "curve")
            time.sleep(0.2)
            top = self.scroll_y()
            xa, y = self.plot_x(0.2)
            xb, _ = self.plot_x(0.8)
            before = self.text_of("readout")
            self.swipe((xa, y), (xb, y))
            self.wait_for(lambda: self.text_of("readout") != before, 10, "no read-out")
            time.sleep(0.4)
            frequency, gain, _ = self.readout(before)
            decades = math.log10(whole[1] / whole[0])
            across = self.driver.execute_script(
                "return Number(document.getElementById('curve').getAttribute('width')) - 86")
            expected = self.log_between(whole, self.plot_fraction(xb))
            self.assertLess(abs(math.log10(float(frequency)) - math.log10(expected)), 1.5 * decades / across,
                            (frequency, expected))
            self.assertEqual(gain, native(frequency)[0].split("\n")[2])
            self.assertEqual(self.scroll_y(), top)
            self.assertEqual(self.shown_range(), whole)
            self.assertEqual(self.input_value(), "0.01 100")
            # Two fingers still zoom at a phone's width, and scroll nothing.
            xm, y = self.plot_x(0.5)
            self.fingers_move([(xm - 30, y), (xm + 30, y)], [(xm - 90, y), (xm + 90, y)])
            self.wait_for(lambda: self.shown_range() != whole, 10, "the pinch did not zoom")
            time.sleep(0.4)
            spread = self.shown_range()
            self.assertLess(math.log10(spread[1] / spread[0]), decades / 2)
            self.assertEqual(self.scroll_y(), top)
            self.assertEqual(self.input_value(), "0.01 100")
            # One finger comes down on a line of the grid, which is drawn
            # again as two zoom, the other on the box itself, and both are
            # lifted off the curve, above it: they are the curve's to the end,
            # and one finger moved across it afterwards zooms nothing.
            on_line, plain = self.driver.execute_script(
                "const curve = document.getElementById('curve');"
                "for (const line of curve.querySelectorAll('line.grid')) {"
                "  const r = line.getBoundingClientRect(); const y = (r.top + r.bottom) / 2;"
                "  if (r.height >= 2 || document.elementFromPoint(arguments[0], y) !== line) continue;"
                "  for (let d = 3; d < 20; d++)"
                "    if (document.elementFromPoint(arguments[1], y + d) === curve) return [y, y + d];"
                "} return [null, null]", xm - 40, xm + 40)
            self.assertIsNotNone(on_line)
            above = self.driver.execute_script(
                "return Math.round(document.getElementById('curve').getBoundingClientRect().top) - 30")
            self.fingers_move([(xm - 40, on_line), (xm + 40, plain)], [(xm - 70, above), (xm + 70, above)])
            time.sleep(0.4)
            spread = self.shown_range()
            self.assertNotEqual(spread, whole)
            self.assertEqual(self.scroll_y(), top)
            before = self.text_of("readout")
            self.swipe((xa, y), (xb, y))
            self.wait_for(lambda: self.text_of("readout") != before, 10, "no read-out")
            time.sleep(0.4)
            self.assertEqual(self.shown_range(), spread)
            # A swipe over the zoomed curve scrolls and keeps that zoom.
            x, y = self.driver.execute_script(centre_of, "curve")
            self.swipe((x, y + 75), (x, y - 75))
            self.wait_for(lambda: self.scroll_y() >= top + 75, 10, "a swipe over the zoomed curve did not scroll")
            time.sleep(0.4)
            self.assertEqual(self.shown_range(), spread)
        finally:
            self.driver.set_window_size(1000, 1400)
            self.driver.execute_script("document.getElementById('whole-range').click()")

    def test_open_a_file(self):
        with open(os.path.join(EXAMPLES, "sweep.txt"), encoding="ascii") as f:
            sweep = f.read()
        self.enter("1")
        # The file chooser, given a file as a person picks one.
        self.driver.find_element(By.ID, "open-file").send_keys(os.path.join(EXAMPLES, "sweep.txt"))
        self.wait_for(lambda: self.driver.find_element(By.ID, "input").get_property("value") == sweep, 10,
                      "the file was not opened")
        self.wait_done()
        self.assert_shows(sweep)
        self.assertIn("Opened sweep.txt", self.text_of("open-file-note"))
        # A long file dropped on the text area through DevTools: held, as a
        # long paste is, and computed.
        long_file = os.path.join(self.scratch, "long.txt")
        text = "\n".join(random_text(random.Random(77), 3000).split()) + "\n"  # 3,000 lines
        with open(long_file, "w", encoding="ascii", newline="") as f:
            f.write(text)
        self.enter("")
        box = self.driver.find_element(By.ID, "input")
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", box)
        r = self.driver.execute_script("const r = arguments[0].getBoundingClientRect();"
                                       "return [r.left + r.width / 2, r.top + r.height / 2]", box)
        data = {"items": [], "files": [long_file], "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.driver.execute_cdp_cmd("Input.dispatchDragEvent",
                                        {"type": kind, "x": r[0], "y": r[1], "data": data})
        self.wait_for(lambda: "The file long.txt: 3,000 lines" in self.text_of("big-input-note"), 20,
                      "the dropped file was not held")
        self.wait_done()
        self.assert_downloads(text)
        self.assertIn("Opened long.txt", self.text_of("open-file-note"))
        self.enter("1")

    # A file read in slices (the worker's reads are of 4 MiB).
    SLICE = 1 << 22

    def big_file(self, path, size, rng):
        """A file of about size bytes of frequencies: lines of one to three
        values, CR LF or LF ended, a CR LF astride the first slice's end; its
        last line, begun in the slice before the last, fails on a word.
        Written from 64 blocks of random lines in a random order."""
        blocks = []
        for _ in range(64):
            lines = []
            for _ in range(size // 64 // 24 + 1):
                values = [random_number(rng, within_double=True) for _ in range(rng.randint(1, 3))]
                lines.append(rng.choice([" ", "\t", "  "]).join(values) + rng.choice(["\r\n", "\n"]))
            blocks.append("".join(lines).encode("ascii"))
        with open(path, "wb") as f:
            head = b"".join(blocks[:4])
            cut = head.rfind(b"\n", 0, self.SLICE - 2) + 1
            f.write(head[:cut] + b" " * (self.SLICE - 1 - cut) + b"\r\n")
            written = self.SLICE + 1
            while written < size:
                block = rng.choice(blocks)
                f.write(block)
                written += len(block)
            # The last line starts 4 bytes before a slice's end.
            fill = (-written - 4) % self.SLICE
            f.write(b"\n" * fill + b"1 2 3 4.5kHz\r\n")
            return written + fill + 14

    def native_file(self, path):
        """The native program's (stdout, stderr) bytes for a file."""
        env = dict(os.environ)
        env.pop("PRINTF_EXPONENT_DIGITS", None)
        with open(path, "rb") as f:
            r = subprocess.run([NATIVE], stdin=f, capture_output=True, env=env, check=False)
        return r.stdout, r.stderr

    def renderer_rss(self):
        """The resident bytes of the browser's renderer processes (the page
        and its worker)."""
        total = 0
        for pid in os.listdir("/proc"):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    if b"--type=renderer" not in f.read() or self.scratch.encode() not in self.user_data(pid):
                        continue
                with open("/proc/%s/status" % pid) as f:
                    total += 1024 * int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))
            except (OSError, AttributeError, ValueError):
                continue
        return total

    def user_data(self, pid):
        """The profile folder of the browser a process belongs to, from its
        ancestors' command lines."""
        for _ in range(6):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    line = f.read()
                if b"--user-data-dir=" in line:
                    return line
                with open("/proc/%s/stat" % pid) as f:
                    pid = f.read().rsplit(")", 1)[1].split()[1]
            except OSError:
                return b""
        return b""

    def open_by_chooser(self, path):
        self.enter("")
        self.driver.find_element(By.ID, "open-file").send_keys(path)

    def test_a_big_file_in_slices(self):
        rng = random.Random(3737)
        path = os.path.join(self.scratch, "big.txt")
        try:
            size = self.big_file(path, 100 * 1000 * 1000, rng)
            out, err = self.native_file(path)
            values = out.count(b"\n") // 3
            self.assertIn(b"kHz", err)
            before = self.renderer_rss()
            most = [before]
            sampling = threading.Event()

            def sample():
                while not sampling.wait(0.1):
                    most[0] = max(most[0], self.renderer_rss())
            sampler = threading.Thread(target=sample)
            sampler.start()
            started = time.monotonic()
            try:
                self.open_by_chooser(path)
                self.wait_for(lambda: self.state() == "busy", 20, "the file's run did not start")
                self.wait_done(600)
            finally:
                sampling.set()
                sampler.join()
            seconds = time.monotonic() - started
            print("\n%s: a file of %.1f MB, %d values in %.1f s (%.2f M values/s); renderer RSS %.0f MB before,"
                  " at most %.0f MB during the run" % (type(self).__name__, size / 1e6, values, seconds,
                                                      values / seconds / 1e6, before / 1e6, most[0] / 1e6),
                  file=sys.stderr)
            # What the page shows, the native program's: the first values'
            # lines, the table's rows, the message, where it stands.
            shown = self.text_of("output").encode("latin-1")
            self.assertEqual(shown, out[:len(shown)])
            self.assertEqual(shown.count(b"\n"), 3000)
            self.assertEqual(self.text_of("error").encode("latin-1"), err)
            self.assertIn("%s values before the failure" % format(values, ","), self.text_of("status"))
            lines = out.split(b"\n")
            rows = self.driver.execute_script(
                "return [...document.querySelectorAll('#table-body tr')].slice(0, 200)"
                ".map(tr => [...tr.cells].slice(1, 4).map(td => td.textContent))")
            self.assertEqual(rows, [[x.decode() for x in lines[3 * i:3 * i + 3]] for i in range(200)])
            note = self.text_of("big-input-note")
            self.assertIn("The file big.txt: ", note)
            self.assertIn("%.1f MB" % (size / 1e6), note)
            self.assertIn("too big to hold here", self.text_of("output-note"))
            # The failed text's line, begun a slice before it, in the view.
            total = self.driver.execute_script("return document.getElementById('big-input-note').textContent")
            line = int(re.search(rb"line (\d+):", err).group(1))
            self.assertIn("%s lines" % format(line, ","), total)
            self.assertEqual(self.text_of("error-where"), "Line %s, column 10 of the text." % format(line, ","))
            self.driver.find_element(By.ID, "select-failure").click()
            self.wait_for(lambda: "of %s" % format(line, ",") in self.text_of("view-range"), 20, "no view at the line")
            shown_lines, marked = self.driver.execute_script(
                "const $ = (id) => document.getElementById(id);"
                "return [$('view-lines').textContent.split('\\n'),"
                " [...$('view-lines').querySelectorAll('mark')].map(m => m.textContent)]")
            self.assertEqual(shown_lines[-1], "1 2 3 4.5kHz")
            self.assertEqual(marked, ["kHz"])
            # The page held neither the file nor the output.
            self.assertLess(most[0] - before, 250e6)
            # Copy: too big; Download where there is no save dialog: what it
            # would take, and the console program.
            self.driver.find_element(By.ID, "copy").click()
            self.wait_for(lambda: "too big to copy" in self.text_of("copy-status"), 10, "Copy said nothing")
            self.driver.execute_script("window.keptPicker = window.showSaveFilePicker;"
                                       "window.showSaveFilePicker = undefined")
            self.driver.find_element(By.ID, "download-txt").click()
            said = self.text_of("copy-status")
            self.assertIn("The output is %.1f MB" % (len(out) / 1e6), said)
            self.assertIn("The console program is the tool for it: freqresp < big.txt > freqresp.txt", said)
            self.stream_download(out)
        finally:
            if os.path.exists(path):
                os.remove(path)

    def stream_download(self, out):
        """Download .txt of an output too big to hold, into a file chosen
        through the save dialog (a file of the page's own storage, which a
        test can pick): the native program's bytes."""
        usable = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.storage.getDirectory().then(() => done(true), () => done(false))")
        if not usable:
            return  # no storage of its own (a page from file://)
        self.driver.execute_script(
            "window.showSaveFilePicker = async (options) => {"
            "  window.suggested = options.suggestedName;"
            "  const root = await navigator.storage.getDirectory();"
            "  return root.getFileHandle('saved.txt', {create: true});"
            "}")
        self.driver.find_element(By.ID, "download-txt").click()
        self.wait_for(lambda: self.text_of("copy-status").startswith("Saved"), 300, "not saved")
        self.assertEqual(self.text_of("copy-status"), "Saved %.1f MB into saved.txt." % (len(out) / 1e6))
        digest = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "(async () => {"
            "  const root = await navigator.storage.getDirectory();"
            "  const file = await (await root.getFileHandle('saved.txt')).getFile();"
            "  const hash = await crypto.subtle.digest('SHA-256', await file.arrayBuffer());"
            "  await root.removeEntry('saved.txt');"
            "  return [file.size, [...new Uint8Array(hash)].map(b => b.toString(16).padStart(2, '0')).join('')];"
            "})().then(done, e => done(String(e)))")
        self.assertEqual(digest, [len(out), hashlib.sha256(out).hexdigest()])
        self.assertEqual(self.driver.execute_script("return window.suggested"), "freqresp.txt")
        self.driver.execute_script("window.showSaveFilePicker = window.keptPicker")

    def test_a_file_beyond_the_modules_offsets(self):
        # A sparse file of 4.4 GB (no disk used): refused in plain words.
        path = os.path.join(self.scratch, "huge.txt")
        with open(path, "wb") as f:
            f.truncate(4400 * 1000 * 1000)
        try:
            self.open_by_chooser(path)
            self.wait_for(lambda: self.state() == "failed", 20, "the huge file was not refused")
            self.assertEqual(self.text_of("status"),
                             "The page could not compute this text: the file is 4.4 GB, and the page reads files of"
                             " up to 4.2 GB; the console program reads any (freqresp < huge.txt > freqresp.txt)")
        finally:
            os.remove(path)
        self.enter("1")

    def test_a_file_cut_inside_a_character(self):
        # A failed text whose UTF-8 character is astride the first slice's
        # end, on a line begun before it.
        path = os.path.join(self.scratch, "cut.txt")
        head = b"0.5\n" * ((self.SLICE - 8) // 4)
        spaces = self.SLICE - 4 - len(head)
        text = head + b" " * spaces + b"1 5\xc2\xb5s 2\n"
        self.assertEqual(text[self.SLICE - 1:self.SLICE + 1], "\u00b5".encode())
        with open(path, "wb") as f:
            f.write(text)
        try:
            out, err = self.native_file(path)
            self.open_by_chooser(path)
            self.wait_for(lambda: "The file cut.txt" in self.text_of("big-input-note"), 20, "not held")
            self.wait_done()
            self.assertEqual(self.text_of("error"), err.decode("utf-8"))
            self.assertIn(r'"\xC2\xB5s"', self.text_of("error"))
            self.assertEqual(self.text_of("error-where"), "Line %s, column %d of the text." %
                             (format(len(head) // 4 + 1, ","), spaces + 4))
            self.assertEqual(self.downloaded("download-txt", "freqresp.txt").encode("latin-1"), out)
            # The CSV, made from the file again: a row a value, the native lines.
            rows = self.downloaded("download-csv", "freqresp.csv").split("\n")
            lines = out.decode("ascii").split("\n")
            self.assertEqual(len(rows) - 2, len(lines) // 3)
            texts = text.split()
            texts[len(rows) - 3] = b"5"  # read from "5\xc2\xb5s", before its failed text
            for i in (0, 1, len(rows) - 3):
                self.assertEqual(rows[i + 1].split(",")[:4], [texts[i].decode()] + lines[3 * i:3 * i + 3])
        finally:
            os.remove(path)
        self.enter("1")

    def saved(self, button_id, name):
        path = os.path.join(self.downloads, name)
        if os.path.exists(path):
            os.remove(path)
        self.driver.find_element(By.ID, button_id).click()
        self.wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 20, "no %s saved" % name)
        time.sleep(0.2)
        with open(path, "rb") as f:
            return f.read()

    def test_curve_export_and_print(self):
        self.enter("0.1 1 10")
        root = ElementTree.fromstring(self.saved("save-svg", "freqresp-gain.svg"))
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
        texts = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
        for label in ("0.1", "1", "10", "frequency (kHz)", "gain (dB)",
                      "minimum: 0.126878 at 0.9168 kHz (-17.93 dB)", "Gain of the divider, 0.05 to 20 kHz"):
            self.assertIn(label, texts)
        # The look in attributes, the colours resolved: the file stands alone.
        path = root.find(".//{http://www.w3.org/2000/svg}path")
        self.assertEqual(path.get("fill"), "none")
        self.assertRegex(path.get("stroke"), r"^rgb\(")
        self.assertNotIn("var(", ElementTree.tostring(root, encoding="unicode"))
        png = self.saved("save-png", "freqresp-gain.png")
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        # Twice the curve's size, and its title above it.
        size = list(struct.unpack(">II", png[16:24]))
        self.assertEqual(size, self.driver.execute_script(
            "const c = document.getElementById('curve');"
            "return [2 * Number(c.getAttribute('width')), 2 * (Number(c.getAttribute('height')) + 32)]"))
        # On paper: no controls and no text area; the curve and the table.
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        try:
            shown = self.driver.execute_script(
                "return Object.fromEntries(arguments[0].map(id =>"
                " [id, document.getElementById(id).getClientRects().length > 0]))",
                ["input", "sweep-fill", "copy", "save-svg", "freq-range", "curve", "table", "output"])
            self.assertEqual(shown, {"input": False, "sweep-fill": False, "copy": False, "save-svg": False,
                                     "freq-range": False, "curve": True, "table": True, "output": True})
        finally:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})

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
        # More than the clipboard takes without holding up the page: said, and Download offered.
        self.driver.find_element(By.ID, "copy").click()
        self.wait_for(lambda: "Download .txt holds it" in self.text_of("copy-status"), 10, "no word on Copy")
        self.assertEqual(self.driver.execute_script("return document.activeElement.id"), "download-txt")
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
        self.assertLessEqual(max(gaps), 100)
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
        text = "\n".join("%d.%d" % (i % 97, i) for i in range(1000))
        self.enter(text)
        self.assertEqual(self.driver.execute_script(
            "return document.getElementById('big-input').hidden"), True)
        # The longest task, and each key's time from the key to the paint
        # that shows it (the browser's event timing, 8 ms granular).
        self.driver.execute_script(
            "window.longest = 0; window.keyToPaint = 0;"
            "new PerformanceObserver(list => { for (const e of list.getEntries())"
            "  longest = Math.max(longest, e.duration); }).observe({type: 'longtask'});"
            "new PerformanceObserver(list => { for (const e of list.getEntries())"
            "  if (e.name.startsWith('key')) keyToPaint = Math.max(keyToPaint, e.duration); })"
            ".observe({type: 'event', durationThreshold: 16});")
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
        longest, key_to_paint = self.driver.execute_script("return [longest, keyToPaint]")
        print("\n%s: longest task while typing in 1,000 lines: %.0f ms, longest key to paint %.0f ms"
              % (type(self).__name__, longest, key_to_paint), file=sys.stderr)
        self.assertLessEqual(longest, 150)
        # Typing past the limit: every key kept, the caret after them, the
        # text still in the text area and editable.
        for key in (Keys.ENTER, "7", Keys.ENTER, "8"):
            box.send_keys(key)
            time.sleep(0.05)
        typed = text + " 12.5\n7\n8"
        self.wait_for(lambda: box.get_property("value") == typed, 10, "keys lost past the limit")
        self.wait_done()
        self.assertEqual(self.driver.execute_script(
            "const input = document.getElementById('input');"
            "return [input.selectionStart, input.readOnly, document.getElementById('big-input').hidden,"
            " document.activeElement === input]"), [len(typed), False, True, True])
        self.assert_downloads(typed)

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

    def assert_labels_apart(self, least=10):
        boxes = self.text_boxes()
        self.assertGreater(len(boxes), least, boxes)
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
        range_to = "const s = document.getElementById('freq-range'); s.value = arguments[0];" \
                   "s.dispatchEvent(new Event('change'));"
        self.driver.execute_script(range_to, "default")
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
            # The axis over 60 decades, for 1e-61: fewer labels, still apart.
            self.driver.execute_script(range_to, "entered")
            self.wait_for(lambda: self.text_of("curve-caption").startswith("Gain of the divider, 5e-62 to"), 10,
                          "the axis did not follow")
            time.sleep(0.3)
            self.assert_labels_apart(least=6)
            # 600 decades, and labels as wide as "1e-300".
            self.enter("0.01 0.5 0.9168 1e-300 1e300 2")
            time.sleep(0.3)
            self.assert_labels_apart(least=5)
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

    def open_with_its_worker(self, url):
        """Opens the served form at url and waits for its service worker."""
        self.open_page(url)
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.serviceWorker.ready.then(() => done(''))")

    def test_a_new_build_replaces_the_kept_files(self):
        # The served form copied with its files' times, opened, then "built
        # again": a changed script and a service worker with a new cache. A
        # reload or two later the page runs the new script, not copies of
        # the old build's that the browser's own cache still held.
        folder = os.path.join(self.scratch, "rebuilt")
        shutil.copytree(PAGE_DIR, folder)
        server, _ = served_files(folder)
        url = "http://127.0.0.1:%d/index.html" % server.server_port
        try:
            self.open_with_its_worker(url)
            self.open_page(url)
            with open(os.path.join(folder, "main.js"), "a", encoding="utf-8") as f:
                f.write("\nwindow.freqrespBuild = 'second';\n")
            worker = os.path.join(folder, "service-worker.js")
            with open(worker, encoding="utf-8") as f:
                text = f.read()
            with open(worker, "w", encoding="utf-8") as f:
                f.write(re.sub(r'freqresp-[0-9a-f]+', "freqresp-0000000000000002", text))
            # The browser's check for a new service worker, asked for now; the
            # new one active once the old build's cache is gone.
            self.driver.execute_async_script(
                "const done = arguments[arguments.length - 1];"
                "navigator.serviceWorker.getRegistration().then(r => r.update()).then(done, done)")
            keys = "const done = arguments[arguments.length - 1]; caches.keys().then(done)"
            self.wait_for(lambda: self.driver.execute_async_script(keys) == ["freqresp-0000000000000002"], 20,
                          "the new build's service worker did not take over")
            self.open_page(url)
            self.assertEqual(self.driver.execute_script("return window.freqrespBuild"), "second")
        finally:
            server.shutdown()
            server.server_close()
            self.open_page(self.page_url_again())

    def test_works_offline_once_opened(self):
        # A server of its own, stopped after the first visit, and the
        # network switched off: the reload still computes.
        server, _ = served_files()
        url = "http://127.0.0.1:%d/index.html" % server.server_port
        try:
            self.open_with_its_worker(url)
            manifest = self.driver.execute_cdp_cmd("Page.getAppManifest", {})
            self.assertEqual(manifest["errors"], [])
            self.assertIn('"short_name": "freqresp"', manifest["data"])
            self.assertEqual(self.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {}),
                             {"installabilityErrors": []})
            server.shutdown()
            server.server_close()
            self.driver.execute_cdp_cmd("Network.enable", {})
            self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
            self.open_page(url, "the page did not get ready offline")
            text = self.enter("0.5 1 2")
            self.assert_shows(text)
        finally:
            self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
            self.open_page(self.page_url_again())
            self.driver.get_log("browser")  # the refused fetches while offline, as expected

    def test_served_form_from_disk_says_what_to_open(self):
        try:
            self.driver.get("file://" + os.path.abspath(os.path.join(PAGE_DIR, "index.html")))
            self.wait_for(lambda: "could not be started" in self.text_of("status"), 20,
                          "no word on why the page cannot start")
            self.assertIn("freqresp.html", self.text_of("status"))
            self.assertEqual(self.state(), "failed")
            self.driver.get_log("browser")  # the refused worker, as expected
        finally:
            self.open_page(self.page_url_again())

    def test_screenshot(self):
        path = os.environ.get("FREQRESP_SCREENSHOT")
        if not path:
            self.skipTest("FREQRESP_SCREENSHOT not set")
        # A log sweep of 21 points, and the read-out near the minimum.
        self.fill_sweep("0.1", "10", "21", "log")
        self.wait_for(lambda: self.driver.find_element(By.ID, "input").get_property("value").count("\n") == 21,
                      20, "the sweep was not filled")
        self.wait_done()
        self.driver.set_window_size(1000, 1700)
        self.driver.execute_script("window.scrollTo(0, 0)")
        self.driver.execute_script("document.activeElement.blur()")
        before = self.text_of("readout")
        self.point_at(0.47)
        self.readout(before)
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
