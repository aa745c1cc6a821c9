#!/usr/bin/env python3
"""The Debian changelog made from NEWS (cmake/DebianChangelog.cmake): one
entry per release in order, the right weekday for every date, the notes kept
as written, and a clear failure for a wrong version or date.

  changelog_test.py SOURCE_DIR
"""
import datetime
import email.utils
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = sys.argv.pop(1)
SCRIPT = os.path.join(SOURCE, "cmake", "DebianChangelog.cmake")
MAINTAINER = "Ann Example <ann@example.org>"


def make(news, version):
    """(status, changelog text or None, cmake's error output)"""
    with tempfile.TemporaryDirectory() as tmp:
        path, out = os.path.join(tmp, "NEWS"), os.path.join(tmp, "changelog")
        with open(path, "w", encoding="utf-8") as f:
            f.write(news)
        r = subprocess.run(["cmake", "-DNEWS=" + path, "-DOUTPUT=" + out, "-DPACKAGE=freqresp",
                            "-DVERSION=" + version, "-DMAINTAINER=" + MAINTAINER, "-P", SCRIPT],
                           capture_output=True, text=True)
        text = None
        if os.path.exists(out):
            with open(out, encoding="utf-8") as f:
                text = f.read()
        return r.returncode, text, r.stderr


def rfc5322(iso):
    day = datetime.datetime.fromisoformat(iso).replace(tzinfo=datetime.timezone.utc)
    return email.utils.format_datetime(day).replace("-0000", "+0000")


class Changelog(unittest.TestCase):
    def test_entries_in_order_with_notes_as_written(self):
        news = ("Release notes, newest first.\n\n"
                "Version 1.1.0, 2027-03-01\n\n"
                "  * Reads CR-only line ends; counts them in messages.\n"
                "    A second line of the same item.\n"
                "  * Another item.\n\n"
                "Version 1.0.0, 2026-12-20\n\n"
                "  * First release.\n")
        status, text, err = make(news, "1.1.0")
        self.assertEqual(status, 0, err)
        self.assertEqual(text, (
            "freqresp (1.1.0) unstable; urgency=medium\n\n"
            "  * Reads CR-only line ends; counts them in messages.\n"
            "    A second line of the same item.\n"
            "  * Another item.\n\n"
            " -- Ann Example <ann@example.org>  Mon, 01 Mar 2027 00:00:00 +0000\n\n"
            "freqresp (1.0.0) unstable; urgency=medium\n\n"
            "  * First release.\n\n"
            " -- Ann Example <ann@example.org>  Sun, 20 Dec 2026 00:00:00 +0000\n"))
        if shutil.which("dpkg-parsechangelog"):
            with tempfile.NamedTemporaryFile("w", suffix=".changelog") as f:
                f.write(text)
                f.flush()
                r = subprocess.run(["dpkg-parsechangelog", "-l", f.name, "--all", "--format", "rfc822"],
                                   capture_output=True, text=True)
            self.assertEqual((r.returncode, r.stderr), (0, ""))
            versions = [line.split()[1] for line in r.stdout.splitlines()
                        if line.startswith("Version: ")]
            self.assertEqual(versions, ["1.1.0", "1.0.0"])

    def test_weekday_of_every_kind_of_date(self):
        # Around the turn of the year and of February, leap years (2000 is
        # one, 2100 is not), month ends.
        dates = ["2024-01-01", "2024-02-28", "2024-02-29", "2024-03-01", "2025-12-31",
                 "2000-02-29", "2100-02-28", "2100-03-01", "1999-12-31", "2026-12-20",
                 "2031-07-04", "2038-01-19", "2027-10-31", "2026-09-09", "2026-11-30"]
        news = "".join("Version 0.%d, %s\n\n  * Note.\n\n" % (len(dates) - i, d)
                       for i, d in enumerate(dates))
        status, text, err = make(news, "0.%d" % len(dates))
        self.assertEqual(status, 0, err)
        signed = [line.split("  ", 1)[1] for line in text.splitlines() if line.startswith(" -- ")]
        self.assertEqual(signed, [rfc5322(d) for d in dates])

    def test_failures(self):
        cases = [
            ("Version 1.0.0, 2026-12-20\n\n  * Note.\n", "1.0.1",
             "the newest release is 1.0.0, but the project is 1.0.1"),
            ("Version 1.0.0, 20 Dec 2026\n\n  * Note.\n", "1.0.0", "not a date"),
            ("Version 1.0.0, 2026-13-01\n\n  * Note.\n", "1.0.0", "not a date"),
            ("Just notes.\n", "1.0.0", "no line \"Version X.Y.Z, YYYY-MM-DD\""),
        ]
        for news, version, message in cases:
            with self.subTest(news=news, version=version):
                status, text, err = make(news, version)
                self.assertNotEqual(status, 0)
                self.assertIsNone(text)
                self.assertIn(message, " ".join(err.split()))


if __name__ == "__main__":
    unittest.main()
