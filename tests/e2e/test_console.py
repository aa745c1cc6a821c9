#!/usr/bin/env python3
"""End-to-end tests: the built freqresp on real pipes, files and devices.

Settings come from the environment (CTest sets them):
  FREQRESP            the program
  FREQRESP_REFERENCE  the independent reference table program
  FREQRESP_EMULATOR   a command to run both through (e.g. wine), optional
  FREQRESP_NEWLINE    "crlf" where text-mode output ends lines with CR LF
  FREQRESP_EXAMPLES   the examples folder
  FREQRESP_NATIVE     a native x87 build whose output must be the same, optional
"""
import os
import random
import re
import select
import shlex
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from random_frequency import random_number  # noqa: E402 (the tests folder, put on the path above)

EMULATOR = shlex.split(os.environ.get("FREQRESP_EMULATOR", ""))
PROGRAM = EMULATOR + [os.environ["FREQRESP"]]
REFERENCE = EMULATOR + [os.environ["FREQRESP_REFERENCE"]]
NEWLINE = b"\r\n" if os.environ.get("FREQRESP_NEWLINE") == "crlf" else b"\n"
EXAMPLES = os.environ.get("FREQRESP_EXAMPLES", "")
NATIVE = os.environ.get("FREQRESP_NATIVE", "")  # a native build to compare with, optional
WINDOWS = NEWLINE == b"\r\n"  # a Windows build, run through an emulator


UNDER_WINE = any(os.path.basename(word).startswith("wine") for word in EMULATOR)
# A WASI build, run by Node.js: a process that ignores SIGPIPE.
UNDER_NODE = any(os.path.basename(word) == "wasi-run" for word in EMULATOR)


def run(data, env=None, stdout=subprocess.PIPE, program=None, timeout=120, source="pipe"):
    """Runs the program on data, given on a pipe or, with source "file", in a
    file, which is read in whole reads of the reader's size."""
    full_env = dict(os.environ)
    full_env.pop("PRINTF_EXPONENT_DIGITS", None)
    full_env.update(env or {})

    def once():
        if source == "file":
            with tempfile.TemporaryFile() as f:
                f.write(data)
                f.seek(0)
                return subprocess.run(program or PROGRAM, stdin=f, stdout=stdout,
                                      stderr=subprocess.PIPE, env=full_env, timeout=timeout)
        return subprocess.run(program or PROGRAM, input=data, stdout=stdout,
                              stderr=subprocess.PIPE, env=full_env, timeout=timeout)

    r = once()
    # Under Wine, a failing run's standard error has been seen to come back
    # empty once in a loaded full run (and never in hundreds of runs of the same
    # case since): such a run is made once more. A program that really fails
    # without saying why fails the same way again.
    if UNDER_WINE and r.returncode != 0 and r.stderr == b"":
        sys.stderr.write("wine: %r ended %d with nothing on standard error; run again\n"
                         % ((data or b"")[:40], r.returncode))
        r = once()
    return r


def lines(*texts):
    return b"".join(t.encode() + NEWLINE for t in texts)


def read_line(stream, deadline):
    """One line of the stream; None when it does not come by the deadline or
    the stream ends first."""
    data = b""
    while not data.endswith(b"\n"):
        ready, _, _ = select.select([stream], [], [], max(0, deadline - time.monotonic()))
        byte = os.read(stream.fileno(), 1) if ready else b""
        if byte == b"":
            return None
        data += byte
    return data


# Writes each (text, count) of its argument, count times, to standard output.
GENERATOR = """
import ast, sys
for text, count in ast.literal_eval(sys.argv[1]):
    for _ in range(count):
        sys.stdout.buffer.write(text)
"""


def run_generated(parts):
    """Runs the program on the text of parts, (text, count) each, made as the
    program reads it rather than held in memory."""
    env = dict(os.environ)
    env.pop("PRINTF_EXPONENT_DIGITS", None)
    generator = subprocess.Popen([sys.executable, "-c", GENERATOR, repr(parts)],
                                 stdout=subprocess.PIPE)
    try:
        return subprocess.run(PROGRAM, stdin=generator.stdout, capture_output=True, env=env,
                              timeout=600)
    finally:
        generator.stdout.close()
        generator.kill()
        generator.wait()


def run_in_pieces(pieces):
    """Runs the program on a pipe written a piece at a time: each piece but
    the last ends with a number that the program answers on reading it, and
    the next is written only after its three lines, so that it comes in a
    read of its own."""
    env = dict(os.environ)
    env.pop("PRINTF_EXPONENT_DIGITS", None)
    p = subprocess.Popen(PROGRAM, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, env=env)
    answered = b""
    try:
        for piece in pieces[:-1]:
            p.stdin.write(piece)
            p.stdin.flush()
            deadline = time.monotonic() + 60
            for _ in range(3):
                line = read_line(p.stdout, deadline)
                if line is None:
                    raise AssertionError("no answer to %r; got %r" % (piece, answered))
                answered += line
        out, errors = p.communicate(pieces[-1], timeout=60)
    finally:
        p.kill()
        p.wait()
    return subprocess.CompletedProcess(PROGRAM, p.returncode, answered + out, errors)


class DesignTables(unittest.TestCase):
    ROWS = [
        ("0", "39648.8", "255348", "0.394047"),
        ("1", "11870.5", "657860", "0.134328"),
        ("-1", "11870.5", "657860", "0.134328"),
        ("2", "542113", "2.47897e+006", "0.467637"),
        ("10", "5.03463e+008", "5.46708e+008", "0.959635"),
        ("100", "5.11235e+012", "5.11666e+012", "0.999579"),
        ("1.7976931348623157e308", "5.34011e+1237", "5.34011e+1237", "1"),
        ("0.9168", "9446.61", "586814", "0.126878"),
        ("-0.5", "23117.1", "346389", "0.258336"),
        ("0.5", "23117.1", "346389", "0.258336"),
        ("5.", "3.00241e+007", "4.0997e+007", "0.855773"),
        ("1.5", "120955", "1.30481e+006", "0.304466"),
        ("1e-400", "39648.8", "255348", "0.394047"),
    ]

    def test_each_row(self):
        for f, *values in self.ROWS:
            with self.subTest(f=f):
                r = run(f.encode() + b"\n")
                self.assertEqual(r.stdout, lines(*values))
                self.assertEqual((r.returncode, r.stderr), (0, b""))

    def test_whole_table_in_one_run(self):
        data = "\n".join(row[0] for row in self.ROWS).encode()
        expected = b"".join(lines(*row[1:]) for row in self.ROWS)
        self.assertEqual(run(data).stdout, expected)

    def test_written_forms(self):
        same = [("+3 .5 5. 1e3 1E-2 000123", "3 0.5 5 1000 0.01 123"),
                ("1.2.3", "1.2 0.3"),
                ("\t\v\f\r\n\n  \n   10", "10"),
                ("1 2", "1\n2")]
        for given, plain in same:
            with self.subTest(given=given):
                self.assertEqual(run(given.encode()).stdout, run(plain.encode()).stdout)
        self.assertEqual(run(b"1 2").stdout, lines("11870.5", "657860", "0.134328",
                                                   "542113", "2.47897e+006", "0.467637"))

    def test_example_sweep(self):
        with open(os.path.join(EXAMPLES, "sweep.txt"), "rb") as f:
            data = f.read()
        with open(os.path.join(EXAMPLES, "sweep.out"), "rb") as f:
            expected = f.read().replace(b"\n", NEWLINE)
        self.assertEqual(run(data).stdout, expected)


class Environment(unittest.TestCase):
    def test_exponent_digits(self):
        three = lines("5.03463e+008", "5.46708e+008", "0.959635")
        two = lines("5.03463e+08", "5.46708e+08", "0.959635")
        for setting, expected in [(None, three), ("2", two), ("0", two), ("1", two),
                                  ("25", two), ("3", three), ("", three), ("9", three)]:
            with self.subTest(setting=setting):
                env = {} if setting is None else {"PRINTF_EXPONENT_DIGITS": setting}
                self.assertEqual(run(b"10\n", env=env).stdout, expected)
        big = run(b"1.7976931348623157e308", env={"PRINTF_EXPONENT_DIGITS": "2"}).stdout
        self.assertEqual(big, lines("5.34011e+1237", "5.34011e+1237", "1"))

    # The length of the argument before the last that fills the notice's
    # list to its end, with seven of 40 bytes before it and "b" after it.
    LAST_FILLER = 30 if WINDOWS else 40

    NOTICE = (b"freqresp: takes no arguments (ignored: %s); reading frequencies in kHz"
              b" from standard input, e.g. freqresp < FILE\n")

    def test_arguments_are_ignored_with_a_notice(self):
        for args, data, out, status, shown in [
                (["--help", "-x", "7"], b"1\n", lines("11870.5", "657860", "0.134328"), 0,
                 b'"--help" "-x" "7"'),
                (["sweep.txt"], b"", b"", 0, b'"sweep.txt"'),
                ([""], b"2", lines("542113", "2.47897e+006", "0.467637"), 0, b'""'),
                (["data.txt"], b"abc", b"", 1, b'"data.txt"'),
                (["\x1b[2J", "z" * 41], b"", b"", 0, b'"\\x1B[2J" "' + b"z" * 40 + b'"...'),
                (["a" * 40, "\x7f"], b"", b"", 0, b'"' + b"a" * 40 + b'" "\\x7F"'),
                # As many as leave room for the rest of the notice, its line
                # at a terminal included (the same list there): seven of ten.
                (["y" * 41] * 10, b"", b"", 0, b" ".join([b'"' + b"y" * 40 + b'"...'] * 7)
                 + b" ..."),
                # The last argument needs no room for the mark of a cut list:
                # it ends the list at the room's very end (the line on typing
                # is longer on Windows).
                (["a" * 40] * 7 + ["a" * Environment.LAST_FILLER, "b"], b"", b"", 0,
                 b" ".join([b'"' + b"a" * 40 + b'"'] * 7
                           + [b'"' + b"a" * Environment.LAST_FILLER + b'"'])
                 + b' "b"'),
                # A DEL is shown as four bytes, and counted so.
                (["y" * 40] * 7 + ["\x7f" * 40], b"", b"", 0,
                 b" ".join([b'"' + b"y" * 40 + b'"'] * 7) + b" ..."),
                # Arguments arrive as UTF-8 everywhere: on Windows the program's
                # manifest asks for the UTF-8 code page, which Wine honours (Wine
                # reads the command line in the locale's character set).
                (["é", "日本"], b"", b"", 0, b'"\\xC3\\xA9" "\\xE6\\x97\\xA5\\xE6\\x9C\\xAC"')]:
            with self.subTest(args=args, data=data):
                r = run(data, program=PROGRAM + args, env={"LC_ALL": "C.UTF-8"})
                self.assertEqual((r.returncode, r.stdout), (status, out))
                errors = r.stderr.replace(b"\r\n", b"\n")
                self.assertTrue(errors.startswith(self.NOTICE % shown), r.stderr)
                self.assertEqual(errors.count(b"\n"), 1 + status)
        r = run(b"1\n")
        self.assertEqual(r.stderr, b"")

    @unittest.skipIf(not hasattr(os, "openpty"), "needs a pseudo-terminal")
    @unittest.skipIf(WINDOWS, "under Wine a pseudo-terminal becomes Wine's own console, which "
                     "takes neither Ctrl+D nor Ctrl+Z Enter from it as the end of input")
    def test_arguments_at_a_terminal_say_how_to_type_and_end(self):
        for args, shown in [
                (["sweep.txt"], b'"sweep.txt"'),
                # Arguments of many bytes each shown as four: the list is cut,
                # never the line after it.
                (["\u00e9" * 20, "a" * 36, "\u00e9" * 21, "x.txt"],
                 b'"' + b"\\xC3\\xA9" * 20 + b'" "' + b"a" * 36 + b'" ...'),
                (["y" * 41] * 10, b" ".join([b'"' + b"y" * 40 + b'"...'] * 7) + b" ..."),
                (["a" * 40] * 8 + ["b"], b" ".join([b'"' + b"a" * 40 + b'"'] * 8) + b' "b"'),
                (["y" * 40] * 7 + ["\x7f" * 40], b" ".join([b'"' + b"y" * 40 + b'"'] * 7)
                 + b" ...")]:
            with self.subTest(args=args):
                # Standard input a terminal holding the line "1" and then the
                # end of input (Ctrl+D at the start of a line).
                master, slave = os.openpty()
                try:
                    os.write(master, b"1\n\x04")
                    r = subprocess.run(PROGRAM + args, stdin=slave, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, timeout=120)
                finally:
                    os.close(slave)
                    os.close(master)
                self.assertEqual((r.returncode, r.stdout),
                                 (0, lines("11870.5", "657860", "0.134328")))
                self.assertEqual(r.stderr, self.NOTICE % shown
                                 + b"freqresp: type frequencies in kHz; end with Ctrl+D\n")


TYPING = b"freqresp: type frequencies in kHz; end with Ctrl+Z, then Enter"
CLOSING = b"freqresp: press Enter to close this window"


@unittest.skipUnless(UNDER_WINE and hasattr(os, "openpty"), "Wine's console on a pseudo-terminal")
class Console(unittest.TestCase):
    """Typing at a console: Wine makes a pseudo-terminal the console of the
    program it starts, held by that program alone, as Windows does for one
    started from Explorer; through cmd the console is shared, as at a command
    prompt. Standard input and error are the console, standard output a pipe.
    """

    def start(self, command):
        import fcntl
        import struct
        import termios
        master, slave = os.openpty()
        # Wide enough that no message is wrapped.
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 300, 0, 0))
        p = subprocess.Popen(command, stdin=slave, stdout=subprocess.PIPE, stderr=slave)
        os.close(slave)
        self.addCleanup(os.close, master)
        self.addCleanup(p.stdout.close)
        self.addCleanup(lambda: p.poll() is None and (p.kill(), p.wait()))
        return p, master

    @staticmethod
    def shown(data):
        """The console's text, without the terminal's control sequences."""
        return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\r", b"", data)

    def read_until(self, master, text, seen=b""):
        """What the console has shown, seen and what follows it up to and
        including text (as a line of its own)."""
        deadline = time.monotonic() + 60
        while text + b"\n" not in self.shown(seen):
            ready, _, _ = select.select([master], [], [], max(0, deadline - time.monotonic()))
            self.assertTrue(ready, "the console does not show %r; it shows %r" % (text, seen))
            seen += os.read(master, 4096)
        return seen

    def type(self, master, text):
        """Types text and Enter, once Wine's console has taken the terminal
        (raw, as a console reads its keys): a line typed before that goes
        through the terminal's own line editing, and Enter arrives as a line
        feed that the console takes for a plain character."""
        import termios
        deadline = time.monotonic() + 60
        while termios.tcgetattr(master)[3] & termios.ICANON:
            self.assertLess(time.monotonic(), deadline, "the console never took the terminal")
            time.sleep(0.01)
        os.write(master, text + b"\r")

    def read_lines(self, stream, count):
        data = b""
        deadline = time.monotonic() + 60
        while data.count(NEWLINE) < count:
            ready, _, _ = select.select([stream], [], [], max(0, deadline - time.monotonic()))
            self.assertTrue(ready, "no answer in time; got %r" % data)
            byte = os.read(stream.fileno(), 1)
            self.assertNotEqual(byte, b"", "output ended early: %r" % data)
            data += byte
        return data

    def test_own_console_says_what_to_type_and_waits_for_enter(self):
        for entered, status, message in [
                (b"abc", 1, b'freqresp: line 2: not a number: "abc"'),
                (b"1e400", 1, b'freqresp: line 2: out of range: "1e400"'),
                # A line typed ahead, in the same write as the failed one: it
                # is dropped, not taken for the Enter that closes the window.
                (b"abc\rmore", 1, b'freqresp: line 2: not a number: "abc"')]:
            with self.subTest(entered=entered):
                p, master = self.start(PROGRAM)
                seen = self.read_until(master, TYPING)
                self.type(master, b"1")
                self.assertEqual(self.read_lines(p.stdout, 3),
                                 lines("11870.5", "657860", "0.134328"))
                self.type(master, entered)
                shown = self.shown(self.read_until(master, CLOSING, seen))
                self.assertIn(message + b"\n" + CLOSING + b"\n", shown)
                self.assertEqual(shown.count(TYPING), 1)
                with self.assertRaises(subprocess.TimeoutExpired,
                                       msg="the window closed without waiting for Enter"):
                    p.wait(timeout=1)
                self.type(master, b"")
                self.assertEqual(p.wait(timeout=60), status)
                self.assertEqual(p.stdout.read(), b"", "standard output holds more")

    def test_own_console_with_arguments_gives_the_notice_alone(self):
        p, master = self.start(PROGRAM + ["sweep.txt"])
        seen = self.read_until(master, TYPING)
        self.assertIn(Environment.NOTICE % b'"sweep.txt"' + TYPING + b"\n", self.shown(seen))
        self.type(master, b"x")
        shown = self.shown(self.read_until(master, CLOSING, seen))
        self.assertEqual(shown.count(TYPING), 1)
        self.type(master, b"")
        self.assertEqual(p.wait(timeout=60), 1)

    def test_shared_console_is_left_as_it_is(self):
        # cmd /c shares its console with the program: no line before the
        # input, and the program ends at the failure without waiting.
        program = subprocess.run(["winepath", "-w", os.environ["FREQRESP"]], capture_output=True,
                                 check=True).stdout.strip().decode()
        p, master = self.start(EMULATOR + ["cmd", "/c", program])
        self.type(master, b"1")
        self.assertEqual(self.read_lines(p.stdout, 3), lines("11870.5", "657860", "0.134328"))
        self.type(master, b"abc")
        self.assertEqual(p.wait(timeout=60), 1)
        shown = self.shown(self.read_until(master, b'freqresp: line 2: not a number: "abc"'))
        self.assertNotIn(TYPING, shown)
        self.assertNotIn(CLOSING, shown)
        self.assertEqual(p.stdout.read(), b"")


class Streams(unittest.TestCase):
    def read_line(self, stream, deadline):
        line = read_line(stream, deadline)
        self.assertIsNotNone(line, "no answer in time, or the output ended early")
        return line

    def expect_answers_as_written(self, exchanges):
        """Writes each piece of input to one running program and expects its
        three lines before the next piece is written."""
        p = subprocess.Popen(PROGRAM, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        try:
            for piece, expected in exchanges:
                p.stdin.write(piece)
                p.stdin.flush()
                deadline = time.monotonic() + 30
                got = b"".join(self.read_line(p.stdout, deadline) for _ in range(3))
                self.assertEqual(got, expected)
            p.stdin.close()
            self.assertEqual(p.wait(timeout=30), 0)
        finally:
            p.kill()
            p.wait()
            p.stdout.close()
            p.stderr.close()

    def test_each_answer_arrives_before_the_next_value(self):
        self.expect_answers_as_written([
            (b"1\n", lines("11870.5", "657860", "0.134328")),
            (b"2\n", lines("542113", "2.47897e+006", "0.467637")),
            (b"0.9168\n", lines("9446.61", "586814", "0.126878"))])

    def test_answer_arrives_while_the_next_number_is_unfinished(self):
        # The next number's first digit arrives with this one: it may go on,
        # so this value's lines must not wait for it.
        self.expect_answers_as_written([
            (b"1\n2", lines("11870.5", "657860", "0.134328")),
            (b"5\n", lines("1.99239e+010", "2.01931e+010", "0.993313"))])

    def test_no_line_end_after_the_last_number(self):
        r = run(b"1\n10")
        self.assertEqual(r.stdout, lines("11870.5", "657860", "0.134328",
                                         "5.03463e+008", "5.46708e+008", "0.959635"))
        self.assertEqual((r.returncode, r.stderr), (0, b""))

    def test_end_of_input_with_nothing_or_white_space(self):
        for data in [b"", b"\n", b" \t\r\n\v\f  \n"]:
            with self.subTest(data=data):
                r = run(data)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))

    def test_crlf_input(self):
        r = run(b"1\r\n2\r\n")
        self.assertEqual(r.stdout, run(b"1\n2\n").stdout)
        self.assertEqual(r.returncode, 0)

    def test_no_stray_carriage_returns(self):
        out = run(b"1 2 3\n").stdout
        self.assertNotIn(b"\r\r", out)
        self.assertEqual(out.count(NEWLINE), 9)

    @unittest.skipUnless(WINDOWS, "Ctrl+Z ends the input on Windows only")
    def test_ctrl_z_ends_input(self):
        # The bytes before a Ctrl+Z are read, nothing after it: not even what
        # arrives in later reads (the long tails), from a pipe or a file.
        for data, good in [
                (b"1\n\x1a2\n", b"1"),
                (b"1\n2\x1a3\n", b"1 2"),
                (b"\x1a1\n", b""),
                (b"\x1a", b""),
                (b"7\x1a", b"7"),
                (b"1\r\r\n\x1a\r\n", b"1"),
                (b"1\n\x1a" + b"abc\n" * 100000, b"1"),
                (b"2\n" * 100000 + b"\x1a" + b"abc\n" * 100000, b"2\n" * 100000)]:
            for source in ["pipe", "file"]:
                with self.subTest(data=data[:12], size=len(data), source=source):
                    if source == "pipe":
                        r = run(data)
                    else:
                        with tempfile.TemporaryFile() as f:
                            f.write(data)
                            f.seek(0)
                            env = dict(os.environ)
                            env.pop("PRINTF_EXPONENT_DIGITS", None)
                            r = subprocess.run(PROGRAM, stdin=f, capture_output=True,
                                               env=env, timeout=120)
                    self.assertEqual((r.returncode, r.stderr), (0, b""))
                    self.assertEqual(r.stdout, run(good).stdout if good else b"")

    def test_full_disk(self):
        with open("/dev/full", "wb") as full:
            r = run(b"1\n2\n", stdout=full)
        self.assertEqual(r.returncode, 1)
        self.assertTrue(r.stderr.startswith(b"freqresp: cannot write output: "), r.stderr)
        self.assertEqual(r.stderr.count(b"\n"), 1)

    def test_reader_closing_the_pipe(self):
        p = subprocess.Popen(PROGRAM, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        p.stdout.close()
        try:
            p.stdin.write(b"1\n" * 100000)
            p.stdin.close()
        except BrokenPipeError:
            pass
        code = p.wait(timeout=60)
        errors = p.stderr.read()
        p.stderr.close()
        try:
            p.stdin.close()
        except BrokenPipeError:
            pass
        if WINDOWS or UNDER_NODE:
            # No signal there (Node.js ignores SIGPIPE, for the WASI program
            # it runs too): the write fails, and the message says why.
            self.assertEqual(code, 1)
            self.assertEqual(errors.replace(b"\r\n", b"\n"),
                             b"freqresp: cannot write output: Broken pipe\n")
        else:
            # The default action of SIGPIPE, as for any filter in a pipeline.
            self.assertEqual(code, -signal.SIGPIPE)
            self.assertEqual(errors, b"")

    @staticmethod
    def non_blocking(fd):
        import fcntl
        fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)

    @unittest.skipIf(WINDOWS, "O_NONBLOCK streams are a POSIX case")
    def test_non_blocking_output_read_late(self):
        values = 100_000
        data = b"".join(b"%d\n" % (i % 1000) for i in range(values))
        expected = run(data).stdout
        self.assertEqual(len(expected.split(NEWLINE)), 3 * values + 1)
        with tempfile.TemporaryFile() as source:
            source.write(data)
            source.seek(0)
            r, w = os.pipe()
            self.non_blocking(w)
            try:
                p = subprocess.Popen(PROGRAM, stdin=source, stdout=w, stderr=subprocess.PIPE)
            finally:
                os.close(w)
            time.sleep(1)  # the pipe fills and the program meets EAGAIN
            chunks = []
            with os.fdopen(r, "rb") as reader:
                while chunk := reader.read(1 << 16):
                    chunks.append(chunk)
            errors = p.stderr.read()
            p.stderr.close()
            self.assertEqual((p.wait(timeout=60), errors), (0, b""))
        self.assertEqual(b"".join(chunks), expected)

    @unittest.skipIf(WINDOWS, "O_NONBLOCK streams are a POSIX case")
    def test_non_blocking_input_arriving_late(self):
        r, w = os.pipe()
        self.non_blocking(r)
        try:
            p = subprocess.Popen(PROGRAM, stdin=r, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
        finally:
            os.close(r)
        try:
            with os.fdopen(w, "wb", buffering=0) as writer:
                for piece in [b"1", b"\n", b"2\n0.91", b"68"]:
                    time.sleep(0.3)  # the program finds nothing to read, again and again
                    writer.write(piece)
        except BrokenPipeError:
            pass  # the program has gone: the checks below say why
        out, errors = p.communicate(timeout=60)
        self.assertEqual((p.returncode, errors), (0, b""))
        self.assertEqual(out, lines("11870.5", "657860", "0.134328",
                                    "542113", "2.47897e+006", "0.467637",
                                    "9446.61", "586814", "0.126878"))


SAVE_AS = b"save it as UTF-8 (without a byte-order mark) or ANSI)"
UTF8_MARK = b" (the input starts with a UTF-8 byte-order mark; " + SAVE_AS
UTF16 = b" (the input looks like UTF-16 text; " + SAVE_AS


def comma(number):
    return (b" (the decimal mark is '.': the text before the ',' was read as the number "
            + number + b")")


SEPARATOR = (b" (values are separated by white space, not commas: from a CSV file, give only "
             b"its column of frequencies)")


class Failures(unittest.TestCase):
    CASES = [
        # input, the numbers read before the failure, message
        (b"abc", b"", b'line 1: not a number: "abc"'),
        (b"1\n2\n-", b"1 2", b'line 3: not a number: "-"'),
        (b".", b"", b'line 1: not a number: "."'),
        (b"1e", b"", b'line 1: not a number: "1e"'),
        (b"1e+x y", b"", b'line 1: not a number: "1e+x"'),
        (b"1.5kHz", b"1.5", b'line 1: not a number: "kHz"'),
        (b"1\n2\n1.5kHz\n", b"1 2 1.5", b'line 3: not a number: "kHz"'),
        (b"0x10", b"0", b'line 1: not a number: "x10"'),
        (b"7 \x00 8", b"7", b'line 1: not a number: "\\x00"'),
        (b"\xff\x1b[2J", b"", b'line 1: not a number: "\\xFF\\x1B[2J"'),
        (b"1 \x7f~", b"1", b'line 1: not a number: "\\x7F~"'),
        (b"1e400", b"", b'line 1: out of range: "1e400"'),
        (b"5\n\n-1e400", b"5", b'line 3: out of range: "-1e400"'),
        # Line ends: LF, CR LF and CR alone, in any mixture.
        (b"1\r2\r3\rabc\r", b"1 2 3", b'line 4: not a number: "abc"'),
        (b"1\r\n2\r\n\r\nabc", b"1 2", b'line 4: not a number: "abc"'),
        (b"1\r\n\n\r\rx", b"1", b'line 5: not a number: "x"'),
        (b"\n\r\n\r\n\rx", b"", b'line 5: not a number: "x"'),
        # CR CR LF (a CR LF text saved again through a text-mode stream) is a
        # lone CR and a CR LF: two line ends, on Windows as well.
        (b"\r\r\nx", b"", b'line 3: not a number: "x"'),
        (b"\r\r\r\nx", b"", b'line 4: not a number: "x"'),
        (b"1\r\r\n2\r\r\nx", b"1 2", b'line 5: not a number: "x"'),
        (b"1\r\r\n\n\rx", b"1", b'line 5: not a number: "x"'),
        (b"1\r\r\n\r\n\r\r\r\nabc", b"1", b'line 7: not a number: "abc"'),
        # A cut text says so.
        (b"z" * 100, b"", b'line 1: not a number: "' + b"z" * 40 + b'"...'),
        (b"z" * 41 + b" 1", b"", b'line 1: not a number: "' + b"z" * 40 + b'"...'),
        (b"z" * 40 + b" 1", b"", b'line 1: not a number: "' + b"z" * 40 + b'"'),
        (b"1e4" + b"0" * 40, b"", b'line 1: out of range: "1e4' + b"0" * 37 + b'"...'),
        # Text in another encoding, at the very start of the input.
        (b"\xef\xbb\xbf1\n2\n", b"",
         b'line 1: not a number: "\\xEF\\xBB\\xBF1"' + UTF8_MARK),
        ("1\r\n2\r\n".encode("utf-16"), b"",
         b'line 1: not a number: "\\xFF\\xFE1\\x00"' + UTF16),
        ("1\n".encode("utf-16-be"), b"", b'line 1: not a number: "\\x001\\x00"' + UTF16),
        ("12\n".encode("utf-16-le"), b"1", b'line 1: not a number: "\\x002\\x00"' + UTF16),
        ("7\n".encode("utf-16-le"), b"7", b'line 1: not a number: "\\x00"' + UTF16),
        # ... and not elsewhere.
        (b"1\n\xef\xbb\xbf2", b"1", b'line 2: not a number: "\\xEF\\xBB\\xBF2"'),
        (b" \xef\xbb\xbf2", b"", b'line 1: not a number: "\\xEF\\xBB\\xBF2"'),
        (b"12\x003\x00", b"12", b'line 1: not a number: "\\x003\\x00"'),
        (b"\xfe\xfe", b"", b'line 1: not a number: "\\xFE\\xFE"'),
        (b"1\x002", b"1", b'line 1: not a number: "\\x002"'),
        (b"1\x00\n", b"1", b'line 1: not a number: "\\x00"'),
        # The note is decided on the bytes read by the end of the failed
        # text: in one read, the whole pattern; the number alone first (the
        # failed text then starts a read that holds the pattern); the failed
        # text and the byte that ends it alone first, too few bytes for the
        # pattern: no note, and no wait for more (see OpenInput). From a
        # file, every case is one read.
        (b"1\x00\n\x002\x00\n\x00", b"1", b'line 1: not a number: "\\x00"' + UTF16),
        ((b"1\x00", b"2\x00\n\x00"), b"1", b'line 1: not a number: "\\x002\\x00"' + UTF16),
        ((b"1\x00\n", b"\x002\x00\n\x00"), b"1",
         {"pipe": b'line 1: not a number: "\\x00"',
          "file": b'line 1: not a number: "\\x00"' + UTF16}),
        ((b"1\x00\n", b""), b"1", b'line 1: not a number: "\\x00"'),
        # A decimal comma, or commas between values, after a number's last
        # digit or point; not after white space.
        (b"1,5", b"1", b'line 1: not a number: ",5"' + comma(b"1")),
        (b"1\n2\n3,25\n", b"1 2 3", b'line 3: not a number: ",25"' + comma(b"3")),
        (b"0.50,25", b"0.5", b'line 1: not a number: ",25"' + comma(b"0.5")),
        (b"2.,5", b"2", b'line 1: not a number: ",5"' + comma(b"2")),
        (b"1e3,5", b"1000", b'line 1: not a number: ",5"' + comma(b"1000")),
        (b"0.1,2,3", b"0.1", b'line 1: not a number: ",2,3"' + comma(b"0.1")),
        (b"7 ,5", b"7", b'line 1: not a number: ",5"'),
        (b"1,-5", b"1", b'line 1: not a number: ",-5"' + comma(b"1")),
        # A comma between values: the comma alone (white space or the end
        # after it) or another comma after it; after white space, no note.
        (b"1, 2", b"1", b'line 1: not a number: ","' + SEPARATOR),
        (b"1,\t2\n", b"1", b'line 1: not a number: ","' + SEPARATOR),
        (b"1 2 3,", b"1 2 3", b'line 1: not a number: ","' + SEPARATOR),
        (b"2.5,\n", b"2.5", b'line 1: not a number: ","' + SEPARATOR),
        (b"1,,2", b"1", b'line 1: not a number: ",,2"' + SEPARATOR),
        (b"1\n2\n3.,,", b"1 2 3", b'line 3: not a number: ",,"' + SEPARATOR),
        (b"1" + b"," * 50, b"1", b'line 1: not a number: "' + b"," * 40 + b'"...' + SEPARATOR),
        (b"0,5, 2", b"0", b'line 1: not a number: ",5,"' + comma(b"0")),
        (b"1 , 2", b"1", b'line 1: not a number: ","'),
        (b",", b"", b'line 1: not a number: ","'),
        (b" " * 16375 + b"1, 2", b"1", b'line 1: not a number: ","' + SEPARATOR),
        (b" " * 16374 + b"1,,\n", b"1", b'line 1: not a number: ",,"' + SEPARATOR),
        ((b"1,", b" 2\n"), b"1", b'line 1: not a number: ","' + SEPARATOR),
        ((b"1,", b",2\n"), b"1", b'line 1: not a number: ",,2"' + SEPARATOR),
        # Read from a file, a read holds 16,376 bytes: the comma as the first
        # byte of a read, the number's last digit the last byte of the read
        # before; the comma the last byte of a read; the failed text running
        # on into the next read.
        (b" " * 16375 + b"1,5", b"1", b'line 1: not a number: ",5"' + comma(b"1")),
        (b" " * 16374 + b"1,5\n", b"1", b'line 1: not a number: ",5"' + comma(b"1")),
        (b" " * 16373 + b"1,5\n", b"1", b'line 1: not a number: ",5"' + comma(b"1")),
        (b" " * 16374 + b"9 ,5\n", b"9", b'line 1: not a number: ",5"'),
        # A number answered, then its comma in a read of its own.
        ((b"1,", b"5\n"), b"1", b'line 1: not a number: ",5"' + comma(b"1")),
        ((b"2.5,", b"25"), b"2.5", b'line 1: not a number: ",25"' + comma(b"2.5")),
    ]

    def test_each_failure(self):
        # Each input on a pipe and from a file; one given as pieces comes on
        # a pipe a piece at a time (run_in_pieces).
        for data, good, message in self.CASES:
            for source in ["pipe", "file"]:
                with self.subTest(data=data[:40], size=len(data), source=source):
                    if isinstance(data, tuple):
                        r = run_in_pieces(data) if source == "pipe" else run(
                            b"".join(data), source="file")
                    else:
                        r = run(data, source=source)
                    expected = message[source] if isinstance(message, dict) else message
                    self.assertEqual(r.returncode, 1)
                    self.assertEqual(r.stderr.replace(b"\r\n", b"\n"),
                                     b"freqresp: " + expected + b"\n")
                    # All the output before the failure, byte for byte.
                    self.assertEqual(r.stdout, run(good).stdout if good else b"")
                    self.assertEqual(r.stdout.count(NEWLINE), 3 * len(good.split()))


class OpenInput(unittest.TestCase):
    """A failure is reported as soon as its text is known: a writer that keeps
    its end of the pipe (or the terminal) open gets the answers, the message
    and the exit at once, and the program never waits for more input."""

    CASES = [
        # pieces, written one after another with a pause between; numbers
        # answered before the failure; message
        ([b"1\x00\n"], b"1", b'line 1: not a number: "\\x00"'),
        ([b"1\x00\n\x00"], b"1", b'line 1: not a number: "\\x00"' + UTF16),
        ([b"\x00", b"1\n"], b"", b'line 1: not a number: "\\x001"'),
        ([b"1\n", b"2,", b" 3\n"], b"1 2", None),
    ]

    def finish(self, p, good, message, keep_open):
        try:
            status = p.wait(timeout=60)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
            self.fail("the program waits for more input after a complete failed text")
        finally:
            keep_open()
        out, errors = p.stdout.read(), p.stderr.read()
        self.assertEqual(status, 1)
        self.assertEqual(out, run(good).stdout if good else b"")
        if message is not None:
            self.assertEqual(errors.replace(b"\r\n", b"\n"), b"freqresp: " + message + b"\n")

    def test_pipe_kept_open(self):
        for pieces, good, message in self.CASES:
            with self.subTest(pieces=pieces):
                p = subprocess.Popen(PROGRAM, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
                for piece in pieces:
                    time.sleep(0.2)  # each piece in a read of its own
                    p.stdin.write(piece)
                    p.stdin.flush()
                self.finish(p, good, message, p.stdin.close)
                p.stdout.close()
                p.stderr.close()

    @unittest.skipIf(not hasattr(os, "openpty"), "needs a pseudo-terminal")
    @unittest.skipIf(WINDOWS, "under Wine a pseudo-terminal becomes Wine's own console")
    def test_terminal_kept_open(self):
        # "1", Ctrl+@ (a NUL) and Enter typed: the line is the failed text's
        # end, and nothing more is typed.
        master, slave = os.openpty()
        try:
            os.write(master, b"1\x00\n")
            p = subprocess.Popen(PROGRAM, stdin=slave, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
            self.finish(p, b"1", b'line 1: not a number: "\\x00"', lambda: None)
            p.stdout.close()
            p.stderr.close()
        finally:
            os.close(slave)
            os.close(master)


class Faults(unittest.TestCase):
    """Hostile input and broken streams: never a crash, a hang or a false success."""

    def test_long_tokens(self):
        # Each text made as it is read, by a generator writing to the
        # program's standard input: the longest is 100 MB.
        zeros = b"0" * 1000
        for parts, status, out, errors in [
                ([(b"1", 1), (zeros, 10_000)], 1, b"",
                 b'freqresp: line 1: out of range: "1' + b"0" * 39 + b'"...\n'),
                ([(b"0.", 1), (zeros, 10_000), (b"1 1", 1)], 0,
                 lines("39648.8", "255348", "0.394047", "11870.5", "657860", "0.134328"), b""),
                ([(b"1", 1), (zeros, 10_000), (b"e-10000000", 1)], 0,
                 lines("11870.5", "657860", "0.134328"), b""),
                # An exponent of 10^8, beyond any that a text of 10^7 digits
                # needs: its digits all count.
                ([(b"1", 1), (zeros, 100_000), (b"e-100000000", 1)], 0,
                 lines("11870.5", "657860", "0.134328"), b"")]:
            with self.subTest(size=sum(len(text) * count for text, count in parts),
                              ending=parts[-1][0]):
                r = run_generated(parts)
                self.assertEqual((r.returncode, r.stdout), (status, out))
                self.assertEqual(r.stderr.replace(b"\r\n", b"\n"), errors)

    def test_random_bytes(self):
        for seed in range(4):
            data = random.Random(seed).randbytes(1 << 20)
            with self.subTest(seed=seed):
                r = run(data)
                self.assertIn(r.returncode, (0, 1))  # never a signal
                if r.returncode == 1:
                    self.assertTrue(r.stderr.startswith(b"freqresp: line "), r.stderr[:80])
                    self.assertEqual(r.stderr.count(b"\n"), 1)
                self.assertEqual(r.stdout.count(NEWLINE) % 3, 0)

    def test_input_closed_in_the_middle_of_a_number(self):
        for data, status, out in [(b"12.5", 0, 3), (b"1 12e", 1, 3), (b"1 -", 1, 3)]:
            with self.subTest(data=data):
                p = subprocess.Popen(PROGRAM, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
                stdout, _ = p.communicate(data, timeout=60)
                self.assertEqual(p.returncode, status)
                self.assertEqual(stdout.count(NEWLINE), out)

    @unittest.skipIf("valgrind" in " ".join(EMULATOR), "valgrind needs standard error itself")
    def test_standard_error_closed(self):
        # With nowhere to report, the failure still shows in the status.
        for data, full in [(b"1 abc", False), (b"1 2", True)]:
            with self.subTest(data=data, full=full):
                out = open("/dev/full", "wb") if full else subprocess.PIPE
                try:
                    p = subprocess.Popen(PROGRAM, stdin=subprocess.PIPE, stdout=out,
                                         stderr=subprocess.DEVNULL,
                                         preexec_fn=lambda: os.close(2))
                    p.communicate(data, timeout=60)
                finally:
                    if full:
                        out.close()
                self.assertEqual(p.returncode, 1)


class ReadErrors(unittest.TestCase):
    @unittest.skipIf("valgrind" in " ".join(EMULATOR), "valgrind reads standard input itself")
    def test_unreadable_input(self):
        directory = os.open("/", os.O_RDONLY)
        try:
            r = subprocess.run(PROGRAM, stdin=directory, capture_output=True, timeout=60)
        finally:
            os.close(directory)
        self.assertEqual(r.returncode, 1)
        # Node.js gives a WASI program a directory as standard input without
        # the right to read it: the read fails with EBADF rather than EISDIR.
        cause = b"Bad file descriptor" if UNDER_NODE else b"Is a directory"
        self.assertEqual(r.stderr, b"freqresp: cannot read input: " + cause + NEWLINE)
        self.assertEqual(r.stdout, b"")

    @unittest.skipIf("valgrind" in " ".join(EMULATOR), "valgrind reads standard input itself")
    def test_closed_streams(self):
        # A closed standard input or output fails at the first read or write,
        # as any failing stream does; under Node.js as well (scripts/wasi-run
        # keeps Node.js from opening one on /dev/null).
        in_failure = b"freqresp: cannot read input: "
        out_failure = b"freqresp: cannot write output: "
        for closed, data, status, messages in [
                (0, b"1\n", 1, [in_failure + b"Bad file descriptor"]
                 # Wine hands a program whose standard input is closed a directory.
                 + ([in_failure + b"Is a directory"] if UNDER_WINE else [])),
                (1, b"1\n", 1, [out_failure + b"Bad file descriptor"]),
                (1, b"", 0, [b""]),  # nothing to write
                (1, b"x", 1, [b'freqresp: line 1: not a number: "x"'])]:
            with self.subTest(closed=closed, data=data):
                r = subprocess.run(PROGRAM, input=None if closed == 0 else data,
                                   stdin=subprocess.DEVNULL if closed == 0 else None,
                                   stdout=subprocess.DEVNULL if closed == 1 else subprocess.PIPE,
                                   stderr=subprocess.PIPE, timeout=60,
                                   preexec_fn=lambda fd=closed: os.close(fd))
                self.assertEqual(r.returncode, status)
                self.assertIn(r.stderr.replace(b"\r\n", b"\n").rstrip(b"\n"), messages)
                if closed == 0:
                    self.assertEqual(r.stdout, b"")


class Random(unittest.TestCase):
    def test_matches_reference_on_random_frequencies(self):
        rng = random.Random(20261220)
        values = [v for v in (random_number(rng) for _ in range(31000))
                  if abs(float(v)) < float("inf")][:30000]
        data = "".join(v + rng.choice([" ", "\n", "\t", "\r\n"]) for v in values).encode()
        expected = run(data, program=REFERENCE)
        if expected.returncode == 77:  # no binary128 arithmetic for the reference here
            self.skipTest("%s: the x87 build's output is the reference (test_matches_native_build)"
                          % expected.stderr.decode().strip())
        got = run(data)
        self.assertEqual(got.returncode, 0, got.stderr)
        self.assertEqual(expected.returncode, 0, expected.stderr)
        got_lines = got.stdout.split(NEWLINE)
        want_lines = expected.stdout.replace(b"\r\n", b"\n").split(b"\n")
        self.assertEqual(len(got_lines), 3 * len(values) + 1)
        mismatches = [i for i, (g, w) in enumerate(zip(got_lines, want_lines)) if g != w]
        if mismatches:
            i = mismatches[0]
            self.fail("%d lines differ; first for %s: %r, reference %r"
                      % (len(mismatches), values[i // 3], got_lines[i], want_lines[i]))
        self.assertEqual(len(got_lines), len(want_lines))


    @unittest.skipUnless(NATIVE, "no native build to compare with (FREQRESP_NATIVE)")
    def test_matches_native_build(self):
        # Once named, the native build must be there: a missing one fails
        # rather than passing unchecked.
        self.assertTrue(os.access(NATIVE, os.X_OK),
                        "FREQRESP_NATIVE names no program: %s (build the release preset first)"
                        % NATIVE)
        rng = random.Random(7)
        values = [v for v in (random_number(rng) for _ in range(21000))
                  if abs(float(v)) < float("inf")][:20000]
        # The extremes of double, subnormals and both zeros among them.
        values += ["4.9406564584124654e-324", "-2.2250738585072009e-308", "-0", "0.0e0",
                   "1.7976931348623157e308", "-1.7976931348623157E+308", "1e-400"]
        rng.shuffle(values)
        data = "".join(v + rng.choice([" ", "\n", "\t", "\r\n"]) for v in values).encode()
        got = run(data)
        native = run(data, program=[NATIVE])
        self.assertEqual(got.returncode, 0, got.stderr)
        self.assertEqual(native.returncode, 0, native.stderr)
        self.assertEqual(len(native.stdout.split(b"\n")), 3 * len(values) + 1)
        got_lines = got.stdout.split(NEWLINE)
        native_lines = native.stdout.split(b"\n")
        mismatches = [i for i, (g, n) in enumerate(zip(got_lines, native_lines)) if g != n]
        if mismatches:
            i = mismatches[0]
            self.fail("%d lines differ; first for %s: %r, native %r"
                      % (len(mismatches), values[i // 3], got_lines[i], native_lines[i]))
        self.assertEqual(got.stdout, native.stdout.replace(b"\n", NEWLINE))


if __name__ == "__main__":
    unittest.main()
