"""Measures a screen program on a pseudo-terminal (a tool, not a test): the time from
start to the first drawn screen, the bytes sent to the terminal for each typed
character once the screen is drawn, idle CPU while it waits for a key, and peak memory.

    python3 bench/measure_terminal.py build/recorder/purslog [--idle SECONDS] [--term TERM]

It runs the program in a fresh temporary directory (so purslog starts an empty ledger),
types "47" at the first question, and reports each figure. --show prints the bytes sent
for the first typed character.
"""

import argparse
import fcntl
import os
import pty
import select
import shutil
import struct
import tempfile
import termios
import time


def read_until(fd, predicate, timeout):
    """Reads until predicate(data) holds or timeout; returns (data, seconds)."""
    start = time.monotonic()
    data = b""
    while not predicate(data):
        left = timeout - (time.monotonic() - start)
        if left <= 0:
            break
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
    return data, time.monotonic() - start


def read_quiet(fd, quiet=0.3):
    data = b""
    while True:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            return data
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return data
        if not chunk:
            return data
        data += chunk


def status_field(pid, name):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split()[1] + " kB"
    return "?"


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def measure(program, args, term, idle, marker, runs):
    starts = []
    for run in range(runs):
        directory = tempfile.mkdtemp(prefix="purs-measure-")
        started = time.monotonic()
        pid, master = pty.fork()
        if pid == 0:
            os.chdir(directory)
            fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.execve(program, [program] + args,
                      {"TERM": term, "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"})
        first, _ = read_until(master, lambda d: marker in d, 10)
        if marker not in first:
            raise SystemExit("the program never drew %r; it sent: %r" % (marker, first[-300:]))
        starts.append((time.monotonic() - started) * 1000)
        first += read_quiet(master)
        if run == runs - 1:
            break
        os.kill(pid, 15)
        os.waitpid(pid, 0)
        os.close(master)
        shutil.rmtree(directory, ignore_errors=True)
    starts.sort()
    print("start to first drawn screen: median %.1f ms, best %.1f ms of %d runs (first screen %d bytes)"
          % (starts[len(starts) // 2], starts[0], runs, len(first)))

    typed = []
    for ch in b"47":
        os.write(master, bytes([ch]))
        typed.append(read_quiet(master))
    print("bytes per typed character: %s" % ", ".join(str(len(t)) for t in typed))

    before = cpu_ticks(pid)
    time.sleep(idle)
    ticks = cpu_ticks(pid) - before
    hz = os.sysconf("SC_CLK_TCK")
    print("idle CPU over %.0f s waiting for a key: %d ticks = %.3f%%" % (idle, ticks, 100.0 * ticks / hz / idle))
    print("peak memory (VmHWM): %s" % status_field(pid, "VmHWM"))
    os.kill(pid, 15)
    os.waitpid(pid, 0)
    shutil.rmtree(directory, ignore_errors=True)
    return typed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("args", nargs="*")
    parser.add_argument("--term", default="xterm-256color")
    parser.add_argument("--idle", type=float, default=10.0)
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--marker", default="Date was?")
    parser.add_argument("--show", action="store_true")
    a = parser.parse_args()
    typed = measure(os.path.abspath(a.program), a.args, a.term, a.idle, a.marker.encode(), a.runs)
    if a.show:
        for t in typed:
            print(repr(t))


if __name__ == "__main__":
    main()
