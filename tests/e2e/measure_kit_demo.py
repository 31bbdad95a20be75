"""Measures the screen kit's terminal backend with kit_demo (a tool, not a test):
idle CPU while it waits for a key, and the bytes sent to the terminal for one typed key
once the screen is drawn.

    python3 tests/e2e/measure_kit_demo.py build/tests/e2e/kit_demo [seconds]
"""

import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time


def read_for(fd, quiet):
    """Everything fd sends until it has been quiet for `quiet` seconds."""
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


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def main():
    program = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(sys.stdout.fileno(), termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.execve(program, [program], {"TERM": os.environ.get("TERM_TO_MEASURE", "xterm-256color"), "LANG": "C.UTF-8",
                                       "PATH": "/usr/bin:/bin"})
    first = read_for(master, 1.0)
    print("first screen: %d bytes" % len(first))

    for key in [b"a", b"b", b"\x1b[A", b"7"]:
        os.write(master, key)
        sent = read_for(master, 0.5)
        print("key %-10r -> %3d bytes: %r" % (key, len(sent), sent))

    clock = os.sysconf("SC_CLK_TCK")
    start_ticks, start = cpu_ticks(pid), time.monotonic()
    time.sleep(seconds)
    ticks, elapsed = cpu_ticks(pid) - start_ticks, time.monotonic() - start
    print("idle: %d ticks of 1/%d s in %.1f s = %.3f%% CPU" % (
        ticks, clock, elapsed, 100.0 * ticks / clock / elapsed))

    os.write(master, b"q")
    read_for(master, 0.5)
    os.waitpid(pid, 0)


if __name__ == "__main__":
    main()
