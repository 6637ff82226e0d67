#!/usr/bin/env python3
"""Times whole runs of vandrel against the least any writer of the same files can do.

The baseline is cat commands that read each history once into its new copy, copy each bulletin
from the copy it is made from, and rename the two copies over the histories; on a disk it then
flushes what any writer must that never leaves a file half written: each of the seven new files
once before its rename, and the folder once (sync FILE... ; mv; sync .). The baseline of earlier
versions (which also copied the copies back and took the RIP bulletin through a second file) is
shown beside it. Two modes: in memory (/dev/shm), where
flushing costs nothing and the baseline is the cat commands alone, and on a disk (BENCH_DISK_DIR,
else the build folder). For each history size it reports the medians of interleaved runs of
vandrel and of the baselines, the ratio to the mode's baseline, the run's peak resident memory,
its system calls, its flushes (fsync, fdatasync, sync_file_range) and the bytes it wrote (from
/proc/PID/io: passed to write calls, and sent to the disk); then, in memory, one bulletin drawn
from a template against the same in its own layout, a page and a feed over a call log of a
million lines against the same without the log, and a small run against /bin/true. BENCH_MODES="memory" or "disk" runs one mode only.
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BINARY = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-release/vandrel")
SIZES = [int(s) for s in os.environ.get("BENCH_SIZES", "10000 100000 1000000").split()]
REPEATS = int(os.environ.get("BENCH_REPEATS", "7"))
# In memory where the system has such a folder: the disk's own flush time is not the program's.
MEMORY = os.environ.get("BENCH_DIR") or ("/dev/shm" if os.path.isdir("/dev/shm") else None)
DISK = os.environ.get("BENCH_DISK_DIR") or os.path.dirname(BINARY)
MODES = os.environ.get("BENCH_MODES", "memory disk").split()

CONFIG = [
    "BBSNAME=Benchmark BBS",
    "OUTFILE=PLAIN.TXT",
    "OUTFILE=NODE.TXT /NODE",
    "OUTFILE=CODED.TXT /@CODE /@CLS /@PAUSE",
    "OUTFILE=CODEDN.TXT /@CODE /NODE",
    "OUTFILE=SCENE.RIP /NODE",
]
# Which working copy each bulletin is made from, in the order of the configuration.
BULLETIN_SOURCES = [("PLAIN.TXT", 1), ("NODE.TXT", 2), ("CODED.TXT", 1), ("CODEDN.TXT", 2),
                    ("SCENE.RIP", 2)]


def crlf(lines):
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


def door_sys():
    lines = ["0"] * 52
    lines[0], lines[3], lines[9], lines[10], lines[14] = "COM1:", "1", "New Caller", "Bench, BC", "50"
    return crlf(lines)


def write_histories(folder, entries):
    with open(os.path.join(folder, "KELVORIN.1"), "wb") as plain, \
         open(os.path.join(folder, "KELVORIN.2"), "wb") as node:
        for start in range(0, entries, 10000):
            count = min(10000, entries - start)
            names = [("Caller %d" % (start + i)).ljust(28) for i in range(count)]
            plain.write(crlf(n + "21:14   03-06  Somewhere, ST" for n in names))
            node.write(crlf(n + "21:14   03-06   1     Somewhere, ST" for n in names))


def make_folder(root, entries, config):
    folder = os.path.join(root, "run-%d" % entries)
    os.makedirs(folder)
    with open(os.path.join(folder, "KELVORIN.CFG"), "wb") as f:
        f.write(crlf(config))
    with open(os.path.join(folder, "DOOR.SYS"), "wb") as f:
        f.write(door_sys())
    write_histories(folder, entries)
    saved = os.path.join(root, "saved-%d" % entries)
    os.makedirs(saved)
    for name in ("KELVORIN.1", "KELVORIN.2"):
        shutil.copy(os.path.join(folder, name), saved)
    return folder, saved


def restore(folder, saved):
    for name in ("KELVORIN.1", "KELVORIN.2"):
        shutil.copy(os.path.join(saved, name), os.path.join(folder, name))


def timed(command, folder):
    """Seconds of one run, its final pause ended at once by a byte on standard input."""
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=folder, stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        process.stdin.write(b"x")
        process.stdin.close()
    except BrokenPipeError:
        pass  # /bin/true does not wait for it
    status = process.wait()
    seconds = time.perf_counter() - start
    if status != 0:
        raise SystemExit("%s failed" % command)
    return seconds


def peak_and_io(command, folder):
    """The run's peak resident memory in KiB and its bytes written, passed to write calls and
    sent to the disk, read from /proc during its final pause.

    The pause is left to run its second, so the figures of the whole run can be read while the
    process still exists (a forked child's own counters would start at this script's)."""
    process = subprocess.Popen(command, cwd=folder, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak, io = 0, {}
    while process.poll() is None:
        try:
            with open("/proc/%d/status" % process.pid) as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]))
            with open("/proc/%d/io" % process.pid) as counters:
                io = dict((k, int(v)) for k, v in (line.split(": ") for line in counters))
        except (OSError, ValueError):
            pass
        time.sleep(0.01)
    return peak, io.get("wchar", 0), io.get("write_bytes", 0)


HISTORIES = ["B.1", "B.2"]
BULLETINS = ["B-%s" % name for name, _ in BULLETIN_SOURCES]


def baseline_script():
    """The least any writer of these files can do, as cat commands: each history read once into
    its new copy, each bulletin copied from the copy it is made from, and the two copies renamed
    over the histories."""
    cats = ["cat KELVORIN.1 > B.TP1", "cat KELVORIN.2 > B.TP2"]
    for name, copy in BULLETIN_SOURCES:
        cats.append("cat B.TP%d > B-%s" % (copy, name))
    cats += ["mv B.TP1 B.1", "mv B.TP2 B.2"]
    return " && ".join(cats)


def old_baseline_script():
    """The baseline of earlier versions, which also copied each working copy back over its
    history and took the RIP bulletin through a second file."""
    cats = ["cat KELVORIN.1 > B.TP1", "cat KELVORIN.2 > B.TP2"]
    for name, copy in BULLETIN_SOURCES:
        cats.append("cat B.TP%d > B-%s" % (copy, name))
    cats.append("cat B-SCENE.RIP > B-TEMP.RIP")
    cats += ["cat B.TP1 > B.1", "cat B.TP2 > B.2"]
    return " && ".join(cats)


def durable_baseline_script():
    """The least flushing that keeps every file whole, on top: each of the seven new files flushed
    once before its rename (the two copies and the five bulletins), and the folder once."""
    cats = ["cat KELVORIN.1 > B.TP1", "cat KELVORIN.2 > B.TP2"]
    for name, copy in BULLETIN_SOURCES:
        cats.append("cat B.TP%d > B-%s" % (copy, name))
    cats.append("sync B.TP1 B.TP2 " + " ".join(BULLETINS))
    cats += ["mv B.TP1 B.1", "mv B.TP2 B.2", "sync ."]
    return " && ".join(cats)


FLUSHES = ("fsync", "fdatasync", "sync_file_range")


def syscalls(command, folder):
    """The run's system calls in all, and its calls of each kind of flush."""
    if not shutil.which("strace"):
        return None, {}
    out = subprocess.run(["strace", "-f", "-c", "-o", "/dev/stdout", *command], cwd=folder,
                         input=b"x", stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    total, flushes = None, dict.fromkeys(FLUSHES, 0)
    for line in out.decode().splitlines():
        fields = line.split()
        if line.strip().endswith("total"):
            total = int(fields[3])
        elif fields and fields[-1] in flushes:
            flushes[fields[-1]] = int(fields[3])
    return total, flushes


# An ANSI bulletin in its own layout, and the same drawn from a template of the same columns.
LAYOUT_CONFIG = ["BBSNAME=Benchmark BBS", "OUTFILE=LAYOUT.ANS /ANSI /NODE"]
TEMPLATE_CONFIG = ["BBSNAME=Benchmark BBS", "OUTFILE=DRAWN.ANS /ANSI /NODE",
                   "TEMPLATE=DRAWN.ANS drawn-template.ans"]
TEMPLATE = (b"\x1b[1;37;44m Last Callers to {{BBS}} \x1b[0m\r\n"
            b"\x1b[0;1;36;40m{{NAME:28}}{{TIME:8}}{{DATE:7}} {{NODE:6}}{{LOCATION}}\r\n")


def template_row(root):
    """A run whose bulletin is drawn from a template against the same run with the layout."""
    entries = max(SIZES)
    folder, saved = make_folder(root, entries, LAYOUT_CONFIG)
    with open(os.path.join(folder, "drawn-template.ans"), "wb") as f:
        f.write(TEMPLATE)
    with open(os.path.join(folder, "T.CFG"), "wb") as f:
        f.write(crlf(TEMPLATE_CONFIG))
    layouts, templates = [], []
    for _ in range(REPEATS):
        restore(folder, saved)
        layouts.append(timed([BINARY], folder))
        restore(folder, saved)
        templates.append(timed([BINARY, "T.CFG"], folder))
    layout, drawn = statistics.median(layouts), statistics.median(templates)
    print("one /ANSI /NODE bulletin of %d entries: its layout %.4f s, a template %.4f s, ratio %.2f"
          % (entries, layout, drawn, drawn / layout))
    shutil.rmtree(folder)
    shutil.rmtree(saved)


def write_call_log(path, lines):
    """A call log of so many lines, a call a minute back from the run's day."""
    with open(path, "wb") as log:
        for start in range(0, lines, 10000):
            chunk = []
            for i in range(start, min(lines, start + 10000)):
                day, minute = divmod(i, 1440)
                chunk.append('{"when":"2026-%02d-%02dT%02d:%02d:00+00:00","time":"%02d:%02d",'
                             '"date":"%02d-%02d","node":"1","name":"Caller %d","location":'
                             '"Somewhere, ST","format":"DOOR.SYS","call":"recorded"}\n' % (
                                 1 + day // 28 % 12, 1 + day % 28, minute // 60, minute % 60,
                                 minute // 60, minute % 60, 1 + day // 28 % 12, 1 + day % 28,
                                 i % 5000))
            log.write("".join(chunk).encode())


def call_log_row(root):
    """A page and a feed over a call log of a million lines, against the same without the log."""
    lines = 1000000
    config = ["BBSNAME=Benchmark BBS", "NUMKEEP=20", "OUTFILE=index.html /HTML /NODE",
              "OUTFILE=last.json /JSON /NODE"]
    folder, saved = make_folder(root, 20, config)
    write_call_log(os.path.join(saved, "KELVORIN.LOG"), lines)
    with open(os.path.join(folder, "NOLOG.CFG"), "wb") as f:
        f.write(crlf(config + ["CALLLOG=NO"]))

    def restore_log():
        restore(folder, saved)
        shutil.copy(os.path.join(saved, "KELVORIN.LOG"), os.path.join(folder, "KELVORIN.LOG"))

    logged, plain = [], []
    for _ in range(REPEATS):
        restore_log()
        logged.append(timed([BINARY], folder))
        restore_log()
        plain.append(timed([BINARY, "NOLOG.CFG"], folder))
    restore_log()
    peak, _, _ = peak_and_io([BINARY], folder)
    restore_log()
    plain_peak, _, _ = peak_and_io([BINARY, "NOLOG.CFG"], folder)
    print("a page and a feed over a call log of %d lines: %.4f s, peak %d KiB; "
          "without the log (CALLLOG=NO) %.4f s, peak %d KiB"
          % (lines, statistics.median(logged), peak, statistics.median(plain), plain_peak))
    shutil.rmtree(folder)
    shutil.rmtree(saved)


def measure(mode, where):
    durable = mode == "disk"
    root = tempfile.mkdtemp(prefix="vandrel-bench-", dir=where)
    try:
        print("%s: vandrel benchmark in %s (%d runs each, medians)" % (mode, root, REPEATS))
        print("%9s %9s %9s %11s %6s %9s %9s %8s %14s %12s %12s" % (
            "entries", "run s", "least s", "least+sync", "ratio", "old cat s", "peak KiB",
            "syscalls", "fsync/fdat/sfr", "written B", "to disk B"))
        results = {}
        for entries in SIZES:
            folder, saved = make_folder(root, entries, CONFIG)
            runs, copies, flushed, olds = [], [], [], []
            for _ in range(REPEATS):
                restore(folder, saved)
                runs.append(timed([BINARY], folder))
                restore(folder, saved)
                copies.append(timed(["sh", "-c", baseline_script()], folder))
                restore(folder, saved)
                olds.append(timed(["sh", "-c", old_baseline_script()], folder))
                if durable:
                    restore(folder, saved)
                    flushed.append(timed(["sh", "-c", durable_baseline_script()], folder))
            restore(folder, saved)
            peak, written, to_disk = peak_and_io([BINARY], folder)
            restore(folder, saved)
            calls, flushes = syscalls([BINARY], folder)
            run, copy = statistics.median(runs), statistics.median(copies)
            base = statistics.median(flushed) if durable else copy
            results[entries] = run
            print("%9d %9.4f %9.4f %11s %6.2f %9.4f %9d %8s %14s %12d %12d" % (
                entries, run, copy, "%.4f" % base if durable else "-", run / base,
                statistics.median(olds), peak,
                calls if calls is not None else "n/a",
                "/".join(str(flushes.get(name, 0)) for name in FLUSHES) if flushes else "n/a",
                written, to_disk))
            shutil.rmtree(folder)
            shutil.rmtree(saved)
        if 100000 in results and 1000000 in results:
            print("growth from 100 000 to 1 000 000 entries: %.2f times" %
                  (results[1000000] / results[100000]))
        if durable:
            return

        template_row(root)
        call_log_row(root)

        small, saved = make_folder(root, 20, ["BBSNAME=Small", "NUMKEEP=20", *CONFIG[1:5]])
        runs, trues = [], []
        for _ in range(max(REPEATS, 21)):
            restore(small, saved)
            runs.append(timed([BINARY], small))
            trues.append(timed(["/bin/true"], small))
        run, true = statistics.median(runs), statistics.median(trues)
        print("small run (NUMKEEP 20, four bulletins): %.5f s, /bin/true %.5f s, ratio %.2f" %
              (run, true, run / true))
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    for mode in MODES:
        measure(mode, MEMORY if mode == "memory" else DISK)


if __name__ == "__main__":
    main()
