#!/usr/bin/python3
"""The page's time per value in headless Chromium, beside a native program on
the same text in the same run.

Serves the page's served form from 127.0.0.1, enters N random frequencies
(the written forms of scripts/throughput) and times, inside the page, the
run from the input event to <body data-state="done"> (the text's copy into
the worker and the module, the computation, and the page's showing of the
result: its table, curve and output), and the run up to the result's
arrival from the worker, before it is shown. Rounds alternate with runs of the native program on the same text
(to /dev/null, wall time, pinned to one processor where the system allows).
Prints the best and the median ns per value of each.

  bench/page_speed.py [--values N] [--rounds R] [--page-dir DIR] [--native PROGRAM]
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "browser"))


def frequencies(count, seed=1):
    rng = random.Random(seed)
    out = []
    for i in range(count):
        kind = i % 3
        if kind == 0:
            out.append("%.6g" % 10 ** rng.uniform(-2, 3))
        elif kind == 1:
            out.append(repr(10 ** rng.uniform(-3, 6)))
        else:
            out.append("%.3f" % rng.uniform(0, 100))
    return "\n".join(out) + "\n"


def native_seconds(program, path, cpu):
    with open(path, "rb") as data, open(os.devnull, "wb") as sink:
        started = time.perf_counter()
        subprocess.run([program], stdin=data, stdout=sink, check=True,
                       preexec_fn=(lambda: os.sched_setaffinity(0, {cpu})) if cpu is not None else None)
        return time.perf_counter() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--values", type=int, default=200000)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--page-dir", default=os.path.join(HERE, "..", "build", "wasi", "site"))
    parser.add_argument("--native", help="a native program to time beside the page")
    parser.add_argument("--cpu", type=int, default=None, help="pin the native program here")
    args = parser.parse_args()
    os.environ["FREQRESP_PAGE_DIR"] = args.page_dir
    import test_page  # the browser tests' server and browser set-up

    text = frequencies(args.values)
    scratch = tempfile.mkdtemp(prefix="freqresp-page-speed-")
    path = os.path.join(scratch, "input.txt")
    with open(path, "w") as f:
        f.write(text)
    server, _ = test_page.served_files()
    driver = test_page.start_chromium(os.path.join(scratch, "profile"), scratch)
    try:
        driver.get("http://127.0.0.1:%d/index.html" % server.server_port)
        while driver.execute_script("return document.body.dataset.state") != "done":
            time.sleep(0.05)
        # The text goes into the text area once; each round starts a run over it.
        driver.execute_script("document.getElementById('input').value = arguments[0]", text)
        page, computed, native = [], [], []
        for _ in range(args.rounds):
            page.append(driver.execute_async_script(
                "const done = arguments[arguments.length - 1];"
                "const body = document.body;"
                "const watch = new MutationObserver(() => {"
                "  if (body.dataset.state === 'done') { watch.disconnect(); done(performance.now() - t0); }"
                "});"
                "watch.observe(body, {attributes: true});"
                "const t0 = performance.now();"
                "document.getElementById('input').dispatchEvent(new Event('input', {bubbles: true}));") / 1000)
            computed.append(driver.execute_script(
                "const runs = performance.getEntriesByName('freqresp run');"
                "return runs[runs.length - 1].duration") / 1000)
            if args.native:
                native.append(native_seconds(args.native, path, args.cpu))
        # The page shows the first lines; its status counts every value.
        shown = int(driver.execute_script(
            "return document.getElementById('status').textContent.split(' ')[0]").replace(",", ""))
    finally:
        driver.quit()
        server.shutdown()
    if args.native:
        with open(path, "rb") as data:
            expected = subprocess.run([args.native], stdin=data, capture_output=True).stdout.count(b"\n") // 3
        if expected != shown:
            sys.exit("page_speed: the page computed %d values, the native program %d" % (shown, expected))
    for name, times in (("page, shown", page), ("page, computed", computed), ("native", native)):
        if times:
            print("%-16s best %6.1f ns/value, median %6.1f ns/value (%d values, %d rounds)"
                  % (name, min(times) / args.values * 1e9, statistics.median(times) / args.values * 1e9,
                     args.values, len(times)))


if __name__ == "__main__":
    main()
