#!/usr/bin/env python3
"""What the screen programs send to the terminal, beside less and vim doing the same (a
tool, not a test: it builds nothing and asserts nothing):

    python3 bench/measure_terminal.py BUILD_DIR [--runs N] [--count-runs N]

One row a figure, in the form of bench/ratios (ours, then each peer with the ratio):

  first frame writes, PROGRAM  write() calls for the first frame of purslog, purshelp and
                               vellorix: less and vim, the same
  listing page writes          write() calls for a page of purslog list on a 300-record
                               ledger, turned by Space: less, Space
  guide page writes            the same for purshelp's section 3, Space to its 2nd page
  typed character writes       write() calls for a character of "47" typed at purslog's
                               first question: vim typing "47"
  char bytes, TERM             the bytes of that character under TERM xterm-256color,
                               xterm, linux, screen: vim under the same TERM
  frame bytes, TERM            the bytes of purslog's first frame under xterm-256color,
                               screen, tmux-256color: ours under xterm-256color
  last key to the end          ms from purshelp's q at its menu to the process's end:
                               less and its q
  peak memory at the form      purslog's VmHWM at its first question

Each program runs on a pseudo-terminal of 80 x 25, LANG=C.UTF-8, that this script plays the
terminal for: it reads all that the program writes, and answers the device attributes
question (ESC [ c) with ESC [ ? 1 ; 2 c, as xterm, tmux and screen do. write() calls are
counted by strace (-e trace=write, on file descriptor 1, the terminal), each within the
time from one key to the next; a read of the pty cannot count them, as the kernel joins
what it holds. Bytes are the sums of those calls. A typed character is the second of "47":
the first one also hides the cursor. Counts are medians of --count-runs runs, times
medians of --runs runs taken in turns with the peer. vim runs as vim -u NONE -i NONE -N on
a small file, typing in insert mode at the end of its line (A), as into an empty answer.
Needs strace, less and vim; standard library only.
"""

import argparse
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
QUESTION = b"\x1b[c"
ANSWER = b"\x1b[?1;2c"
QUIET = 0.3  # seconds without output after which a screen counts as drawn
WRITE = re.compile(r"^(?:\d+ +)?(\d+\.\d+) write\((\d+),")
RESUMED = re.compile(r"<\.\.\. write resumed>")


def ratio(ours, peer):
    """ours / peer as text; counts of 0 are shown as they are."""
    if peer == 0:
        return "1.00 (both 0)" if ours == 0 else "inf (peer 0)"
    return "%.2f" % (ours / peer)


def number(value):
    return str(value) if isinstance(value, int) else "%.2f" % value


def row(what, ours, unit, peers):
    """One figure of ours, then each (name, figure) of its peers with the ratio to it."""
    text = "  %-28s %8s %-2s" % (what, number(ours), unit)
    for name, peer in peers:
        text += " | %s %s: ratio %s" % (name, number(peer), ratio(ours, peer))
    print(text)


def median(values):
    values = sorted(values)
    n = len(values)
    middle = values[n // 2] if n % 2 else (values[n // 2 - 1] + values[n // 2]) / 2
    return int(middle) if all(isinstance(v, int) for v in values) and middle == int(middle) else middle


class Terminal:
    """A program on a pty of its own, this side playing its terminal. With trace, strace
    records its write() calls with the time of each; marks are the times keys were sent."""

    def __init__(self, argv, cwd, term="xterm-256color", trace=False):
        self.log = None
        if trace:
            handle, self.log = tempfile.mkstemp(prefix="purs-strace-", dir=cwd)
            os.close(handle)
            argv = ["strace", "-f", "-qq", "-ttt", "-e", "trace=write", "-e", "signal=none",
                    "-o", self.log, "--"] + argv
        self.output = b""
        self.answered = 0
        self.marks = []
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(cwd)
                fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
                os.execve(argv[0] if os.sep in argv[0] else shutil.which(argv[0]), argv,
                          {"TERM": term, "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin", "HOME": cwd})
            finally:
                os._exit(127)
        self.started = time.time()
        self.pidfd = os.pidfd_open(self.pid)
        self.status = None

    def _read(self):
        try:
            chunk = os.read(self.master, 65536)
        except OSError:
            chunk = b""
        if chunk:
            self.output += chunk
            for _ in range(self.output.count(QUESTION) - self.answered):
                os.write(self.master, ANSWER)
                self.answered += 1
        return chunk

    def pump(self, until=None, timeout=20):
        """Reads until the output holds until (if given) and then falls quiet, or the
        program ends; returns what came. Fails when until never comes."""
        start = len(self.output)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], QUIET)
            if not ready:
                if until is None or until in self.output[start:]:
                    return self.output[start:]
                continue
            if not self._read():
                break
        if until is not None and until not in self.output[start:]:
            sys.exit("measure_terminal: the program never showed %r; it sent %r" % (until, self.output[-300:]))
        return self.output[start:]

    def key(self, keys, until=None):
        self.marks.append(time.time())
        os.write(self.master, keys)
        return self.pump(until)

    def time_to_end(self, keys):
        """Sends the keys and reads on until the process has ended; the seconds it took."""
        sent = time.monotonic()
        os.write(self.master, keys)
        while True:
            ready, _, _ = select.select([self.master, self.pidfd], [], [], 5)
            if not ready:
                sys.exit("measure_terminal: the program did not end")
            if self.pidfd in ready:
                ended = time.monotonic()
                _, self.status = os.waitpid(self.pid, 0)
                self.close()
                return ended - sent
            if not self._read():
                select.select([self.pidfd], [], [], 5)

    def finish(self):
        """Ends a traced program with SIGTERM, playing its terminal meanwhile: strace then
        ends of itself, its log whole."""
        try:
            with open("/proc/%d/task/%d/children" % (self.pid, self.pid)) as f:
                children = [int(p) for p in f.read().split()]
        except OSError:
            children = []
        self.marks.append(time.time())  # what comes from here on is the end, no stretch
        for child in children:
            os.kill(child, signal.SIGTERM)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.master, self.pidfd], [], [], 1)
            if self.pidfd in ready:
                break
            if self.master in ready and not self._read():
                select.select([self.pidfd], [], [], 5)
                break
        self.close()

    def writes(self):
        """The write() calls to the terminal (descriptor 1) in each stretch: before the
        first key, then after each key up to the next: (count, bytes) each."""
        self.finish()
        bounds = self.marks + [float("inf")]
        stretches = [[0, 0] for _ in bounds]
        pending = None
        with open(self.log) as f:
            for line in f:
                m = WRITE.match(line)
                if m and m.group(2) == "1":
                    when = float(m.group(1))
                    n = sum(1 for b in bounds if b <= when)
                    if "<unfinished" in line:
                        pending = n
                        continue
                    stretches[n][0] += 1
                    stretches[n][1] += max(0, int(line.rsplit("=", 1)[1].split()[0]))
                elif pending is not None and RESUMED.search(line):
                    stretches[pending][0] += 1
                    stretches[pending][1] += max(0, int(line.rsplit("=", 1)[1].split()[0]))
                    pending = None
        return [tuple(s) for s in stretches]

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            _, self.status = os.waitpid(self.pid, 0)
        if self.master is not None:
            os.close(self.master)
            os.close(self.pidfd)
            self.master = None


class Bench:
    def __init__(self, build, options):
        self.options = options
        self.build = os.path.abspath(build)
        self.work = tempfile.mkdtemp(prefix="purs-terminal-")
        self.text = os.path.join(self.work, "text.txt")
        with open(self.text, "w") as f:
            for n in range(1, 201):
                f.write("Line %d of a plain text file, shown by less\n" % n)
        self.ledger = os.path.join(self.work, "ledger")
        os.mkdir(self.ledger)
        with open(os.path.join(self.ledger, "purslog.dat"), "wb") as f:
            subprocess.run([sys.executable, os.path.join(HERE, "make_ledger.py"), "300"], stdout=f, check=True)
        for tool in ("strace", "less", "vim"):
            if shutil.which(tool) is None:
                sys.exit("measure_terminal: %s is not installed" % tool)

    def program(self, name):
        path = os.path.join(self.build, {"purslog": "recorder/purslog", "purshelp": "manual/purshelp",
                                         "vellorix": "catalogue/vellorix"}[name])
        if not os.access(path, os.X_OK):
            sys.exit("measure_terminal: %s is not built" % path)
        return path

    def directory(self):
        """A fresh directory, so that purslog starts an empty ledger there; with the small
        file vim edits (its swap file goes with it)."""
        directory = tempfile.mkdtemp(dir=self.work)
        with open(os.path.join(directory, "small.txt"), "w") as f:
            f.write("a small file\n")
        return directory

    def traced(self, argv, steps, cwd=None, term="xterm-256color"):
        """Runs argv under strace: waits for its first screen (steps[0], a text it shows),
        then sends each (keys, text shown after) of steps[1:]; the (writes, bytes) of the
        first frame and after each key, as medians of --count-runs runs."""
        runs = []
        for _ in range(self.options.count_runs):
            t = Terminal(argv, cwd or self.directory(), term, trace=True)
            t.pump(steps[0])
            for keys, until in steps[1:]:
                t.key(keys, until)
            runs.append(t.writes())
        return [(median([r[i][0] for r in runs]), median([r[i][1] for r in runs])) for i in range(len(steps))]

    def close(self):
        shutil.rmtree(self.work, ignore_errors=True)


def first_frames(bench):
    counts = {}
    for name, marker in (("purslog", b"Date was?"), ("purshelp", b"section desired"),
                         ("vellorix", b"Press any key")):
        counts[name] = bench.traced([bench.program(name)], [marker])[0][0]
    less = bench.traced(["less", bench.text], [b"Line 1 of"])[0][0]
    vim = bench.traced(["vim", "-u", "NONE", "-i", "NONE", "-N", "small.txt"], [b"a small file"])[0][0]
    for name, count in counts.items():
        row("first frame writes, " + name, count, "", [("less", less), ("vim", vim)])


def pages(bench):
    # The prompt stays as it is from page to page, and so is not sent again.
    page = bench.traced([bench.program("purslog"), "list"], [b"Press any key", (b" ", None)], cwd=bench.ledger)[1][0]
    guide = bench.traced([bench.program("purshelp")], [b"section desired", (b"3", b"Press any key"),
                                                        (b" ", b"next section")])[2][0]
    less = bench.traced(["less", bench.text], [b"Line 1 of", (b" ", b"Line 30 of")])[1][0]
    row("listing page writes", page, "", [("less", less)])
    row("guide page writes", guide, "", [("less", less)])


def typed(bench):
    vim_argv = ["vim", "-u", "NONE", "-i", "NONE", "-N", "small.txt"]
    vim_steps = [b"a small file", (b"A", b"INSERT"), (b"4", None), (b"7", None)]  # typed at the end of its line
    ours_steps = [b"Date was?", (b"4", None), (b"7", None)]
    purslog = [bench.program("purslog")]
    for term in ("xterm-256color", "xterm", "linux", "screen"):
        ours = bench.traced(purslog, ours_steps, term=term)[2]
        vim = bench.traced(vim_argv, vim_steps, term=term)[3]
        if term == "xterm-256color":
            row("typed character writes", ours[0], "", [("vim", vim[0])])
        row("char bytes, " + term, ours[1], "B", [("vim", vim[1])])


def frame_bytes(bench):
    purslog = [bench.program("purslog")]
    sizes = {term: bench.traced(purslog, [b"Date was?"], term=term)[0][1]
             for term in ("xterm-256color", "screen", "tmux-256color")}
    row("frame bytes, xterm-256color", sizes["xterm-256color"], "B", [])
    for term in ("screen", "tmux-256color"):
        row("frame bytes, " + term, sizes[term], "B", [("xterm-256color", sizes["xterm-256color"])])


def leaving(bench):
    ours, less = [], []
    purshelp = bench.program("purshelp")
    for _ in range(bench.options.runs):  # in turns, so that a busy moment falls on both alike
        t = Terminal([purshelp], bench.directory())
        t.pump(b"section desired")
        ours.append(t.time_to_end(b"q") * 1000)
        t = Terminal(["less", bench.text], bench.directory())
        t.pump(b"Line 1 of")
        less.append(t.time_to_end(b"q") * 1000)
    row("last key to the end", median(ours), "ms", [("less", median(less))])


def memory(bench):
    t = Terminal([bench.program("purslog")], bench.directory())
    t.pump(b"Date was?")
    with open("/proc/%d/status" % t.pid) as f:
        peak = next((int(line.split()[1]) for line in f if line.startswith("VmHWM:")), 0)
    t.close()
    row("peak memory at the form", peak, "kB", [])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=21, help="runs of each timed program")
    parser.add_argument("--count-runs", type=int, default=3, help="runs of each counted program")
    options = parser.parse_args()
    bench = Bench(options.build, options)
    try:
        for section in (first_frames, pages, typed, frame_bytes, leaving, memory):
            section(bench)
            sys.stdout.flush()
    finally:
        bench.close()


if __name__ == "__main__":
    main()
