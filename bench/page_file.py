#!/usr/bin/python3
"""A big file of frequencies opened in the page, in headless Chromium: the
run's time and values per second beside the page's usual speed (a million
values typed into the text area, in the same browser), and the memory of
the browser's renderer (the page and its worker) before, at most during, and
after the run.

Writes a file of about --megabytes MB (the written forms of
bench/page_speed.py, in blocks of random lines) into a temporary folder,
opens it with the page's file chooser, and samples the resident memory of
the renderer processes every 0.1 s. With --download, then writes the whole
output through Download .txt into a file of the page's own storage (as the
save dialog would give it) and compares its size and ends with the native
program's output. The temporary folder is removed at the end.

  bench/page_file.py [--megabytes N] [--page-dir DIR] --native PROGRAM [--download]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "browser"))
sys.path.insert(0, HERE)


def write_file(path, size):
    """About size bytes of frequencies, from 16 blocks in a random order."""
    from page_speed import frequencies
    blocks = [frequencies(100000, seed=k).encode("ascii") for k in range(16)]
    rng = random.Random(37)
    written = 0
    with open(path, "wb") as f:
        while written < size:
            block = rng.choice(blocks)
            f.write(block)
            written += len(block)
    return written


def renderer_rss(profile):
    """The resident bytes of the renderer processes of the browser whose
    profile folder is profile."""
    total = 0
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if b"--type=renderer" not in f.read():
                    continue
            ancestor = pid
            for _ in range(6):
                with open("/proc/%s/stat" % ancestor) as f:
                    ancestor = f.read().rsplit(")", 1)[1].split()[1]
                with open("/proc/%s/cmdline" % ancestor, "rb") as f:
                    if profile.encode() in f.read():
                        break
            else:
                continue
            with open("/proc/%s/status" % pid) as f:
                total += 1024 * int(next(line.split()[1] for line in f if line.startswith("VmRSS:")))
        except (OSError, StopIteration, ValueError):
            continue
    return total


def native_output(program, path):
    """The native program's output size, values, first and last KB, and its
    time."""
    with open(path, "rb") as data:
        started = time.perf_counter()
        r = subprocess.Popen([program], stdin=data, stdout=subprocess.PIPE)
        size, lines, first, last = 0, 0, b"", b""
        while True:
            chunk = r.stdout.read(1 << 20)
            if not chunk:
                break
            first = (first + chunk)[:1024] if len(first) < 1024 else first
            last = (last + chunk)[-1024:]
            size += len(chunk)
            lines += chunk.count(b"\n")
        r.wait()
        return size, lines // 3, first, last, time.perf_counter() - started


def wait_state(driver, state, seconds):
    deadline = time.monotonic() + seconds
    while driver.execute_script("return document.body.dataset.state") != state:
        if time.monotonic() > deadline:
            sys.exit("page_file: the page did not reach %s" % state)
        time.sleep(0.05)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--megabytes", type=float, default=1000)
    parser.add_argument("--page-dir", default=os.path.join(HERE, "..", "build", "wasi", "site"))
    parser.add_argument("--native", required=True, help="the native program, for the values' count and output")
    parser.add_argument("--download", action="store_true", help="also write the output out through Download")
    args = parser.parse_args()
    os.environ["FREQRESP_PAGE_DIR"] = args.page_dir
    import test_page  # the browser tests' server and browser set-up
    from page_speed import frequencies

    scratch = tempfile.mkdtemp(prefix="freqresp-page-file-")
    path = os.path.join(scratch, "frequencies.txt")
    profile = os.path.join(scratch, "profile")
    server, _ = test_page.served_files()
    driver = None
    try:
        size = write_file(path, int(args.megabytes * 1e6))
        # The native program's output, beside the page's run.
        native = {}
        native_thread = threading.Thread(
            target=lambda: native.update(zip(("size", "values", "first", "last", "seconds"),
                                             native_output(args.native, path))))
        native_thread.start()
        values = None
        driver = test_page.start_chromium(profile, scratch)
        driver.get("http://127.0.0.1:%d/index.html" % server.server_port)
        wait_state(driver, "done", 60)
        # The usual speed: a million values through the text area's run.
        usual = frequencies(1000000)
        driver.execute_script("const input = document.getElementById('input'); input.value = arguments[0];"
                              "input.dispatchEvent(new Event('input', {bubbles: true}))", usual)
        wait_state(driver, "done", 120)
        usual_s = driver.execute_script("const runs = performance.getEntriesByName('freqresp run');"
                                        "return runs[runs.length - 1].duration") / 1000
        driver.execute_script("document.getElementById('clear-input').click()")
        wait_state(driver, "done", 60)
        before = renderer_rss(profile)
        most = [before]
        stop = threading.Event()

        def sample():
            while not stop.wait(0.1):
                most[0] = max(most[0], renderer_rss(profile))
        sampler = threading.Thread(target=sample)
        sampler.start()
        try:
            driver.find_element(test_page.By.ID, "open-file").send_keys(path)
            wait_state(driver, "busy", 60)
            wait_state(driver, "done", 3600)
        finally:
            stop.set()
            sampler.join()
        run_s = driver.execute_script("const runs = performance.getEntriesByName('freqresp run');"
                                      "return runs[runs.length - 1].duration") / 1000
        values = int(driver.execute_script(
            "return document.getElementById('status').textContent.split(' ')[0]").replace(",", ""))
        time.sleep(2)
        after = renderer_rss(profile)
        native_thread.join()
        out_size, native_values, out_first, out_last, native_s = (
            native[k] for k in ("size", "values", "first", "last", "seconds"))
        if values != native_values:
            sys.exit("page_file: the page computed %d values, the native program %d" % (values, native_values))
        print("file: %.1f MB, %d values, as many as the native program's" % (size / 1e6, values))
        print("page, the file's run: %.1f s, %.2f M values/s (%.0f ns/value)"
              % (run_s, values / run_s / 1e6, run_s / values * 1e9))
        print("page, usual speed (1,000,000 values in the text area): %.2f s, %.2f M values/s (%.0f ns/value)"
              % (usual_s, 1e6 / usual_s / 1e6, usual_s / 1e6 * 1e9))
        print("renderer RSS: %.0f MB before, at most %.0f MB during the run, %.0f MB after"
              % (before / 1e6, most[0] / 1e6, after / 1e6))
        if args.download:
            driver.execute_script(
                "window.showSaveFilePicker = async () => {"
                "  const root = await navigator.storage.getDirectory();"
                "  return root.getFileHandle('saved.txt', {create: true});"
                "}")
            most = [renderer_rss(profile)]
            stop.clear()
            sampler = threading.Thread(target=sample)
            sampler.start()
            started = time.monotonic()
            try:
                driver.find_element(test_page.By.ID, "download-txt").click()
                while not driver.execute_script(
                        "return document.getElementById('copy-status').textContent.startsWith('Saved')"):
                    if time.monotonic() - started > 3600:
                        sys.exit("page_file: not saved")
                    time.sleep(0.2)
            finally:
                stop.set()
                sampler.join()
            download_s = time.monotonic() - started
            got = driver.execute_async_script(
                "const done = arguments[arguments.length - 1];"
                "(async () => {"
                "  const root = await navigator.storage.getDirectory();"
                "  const file = await (await root.getFileHandle('saved.txt')).getFile();"
                "  const text = async (blob) => [...new Uint8Array(await blob.arrayBuffer())];"
                "  const ends = [file.size, await text(file.slice(0, 1024)), await text(file.slice(-1024))];"
                "  await root.removeEntry('saved.txt');"
                "  return ends;"
                "})().then(done, e => done(String(e)))")
            same = got == [out_size, list(out_first), list(out_last)]
            print("download: %.1f MB in %.1f s (%.1f MB/s), renderer RSS at most %.0f MB; size and ends %s"
                  % (out_size / 1e6, download_s, out_size / 1e6 / download_s, most[0] / 1e6,
                     "as the native program's" if same else "DIFFERENT from the native program's"))
            if not same:
                sys.exit(1)
    finally:
        if driver is not None:
            driver.quit()
        server.shutdown()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
