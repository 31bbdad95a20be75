#!/usr/bin/env python3
"""A save after an end mark and a new year, each killed with SIGKILL at every one of its
system calls in turn: one run is traced (strace) to list its calls, then for each call of
the list a run is killed as it makes that call (strace's fault injection on the k-th call of
that name: the call never runs). After each kill, and the next run that takes the ledger's
lock (which puts back a change in place left half done and removes a killed run's temporary
files):

- the ledger is the old file or the new one, byte for byte, with its owner, group and mode;
- when it is the new year's, last year's copy holds the whole old file;
- nothing but the ledger and last year's copy is left in the directory.

Both ways of changing a ledger are killed: by a replacement (the owner's run) and in place
(a ledger that a group shares, changed by another member; only when run as root, which can
make that member). Run as: kill_every_call.py, with PURS_LEDGER_OP the helper program."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

LEDGER_OP = os.environ.get("PURS_LEDGER_OP", "")
AS_ROOT = os.geteuid() == 0
OWNER, MEMBER, GROUP = 4321, 4322, 8765

HEADER = b"Cash expenses of 1991\r\n2\r\n3\r\n4\r\n5\r\n6\r\n"
RECORDS = b" Jan   2           1.00   a" + b" " * 54 + b"\r\n"
HIDDEN = b"\x1anotes kept after the end mark\r\n"
LINE = b" Mar   5          47.50   Corner Grocer              Food           Household   \r\n"
CALL = re.compile(r"^(?:\d+ +)?([a-z_0-9]+)\(")
# The leak checker of a sanitizer build cannot run under strace.
TRACED = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")


class KillEveryCall(unittest.TestCase):
    def setUp(self):
        self.assertTrue(LEDGER_OP and os.access(LEDGER_OP, os.X_OK), f"PURS_LEDGER_OP={LEDGER_OP!r}")
        self.strace = shutil.which("strace")
        self.assertIsNotNone(self.strace, "strace is not installed (Debian package strace): scripts/deps tests")
        self.root = tempfile.mkdtemp(prefix="kill-every-call-")
        os.chmod(self.root, 0o755)
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def fresh(self, before, shared):
        """A directory holding only the ledger; its path."""
        folder = tempfile.mkdtemp(dir=self.root)
        path = os.path.join(folder, "purslog.dat")
        with open(path, "wb") as f:
            f.write(before)
        if shared:
            os.chown(path, OWNER, GROUP)
            os.chown(folder, OWNER, GROUP)
            os.chmod(folder, 0o2775)
        os.chmod(path, 0o664)
        return path

    def command(self, args, shared):
        words = [LEDGER_OP] + args
        if shared:  # another member of the ledger's group
            words = ["setpriv", f"--reuid={MEMBER}", f"--regid={MEMBER}", f"--groups={GROUP}"] + words
        return words

    def calls(self, args, shared):
        """The system calls of one run, in order, each as (name, how many of that name so far),
        from the first that names the ledger's folder on (a kill before it touches nothing)."""
        trace = os.path.join(self.root, "trace")
        subprocess.run([self.strace, "-f", "-o", trace, "--"] + self.command(args, shared), capture_output=True,
                       timeout=60, check=True, env=TRACED)
        folder = os.path.dirname(args[1])
        seen, calls, started = {}, [], False
        with open(trace) as f:
            for line in f:
                match = CALL.match(line)
                if match:
                    name = match.group(1)
                    seen[name] = seen.get(name, 0) + 1
                    started = started or (folder in line and name != "execve")
                    if started:
                        calls.append((name, seen[name]))
        return calls

    def check(self, op, before, after, archived, shared):
        status = os.stat(self.fresh(before, shared))
        extra = ["1992"] if op == "new-year" else []
        calls = self.calls([op, self.fresh(before, shared)] + extra, shared)
        self.assertGreater(len(calls), 20)
        for n, (name, k) in enumerate(calls, 1):
            path = self.fresh(before, shared)
            subprocess.run([self.strace, "-f", "-o", "/dev/null", "-e", f"inject={name}:signal=KILL:when={k}", "--"] +
                           self.command([op, path] + extra, shared), capture_output=True, timeout=60, env=TRACED)
            tidied = subprocess.run(self.command(["tidy", path], shared), capture_output=True, timeout=60)
            where = f"{op}, {'shared' if shared else 'owned'}, killed at call {n} ({name} #{k})"
            self.assertEqual(tidied.returncode, 0, (where, tidied.stderr))
            folder = os.path.dirname(path)
            with open(path, "rb") as f:
                now = f.read()
            self.assertIn(now, (before, after), where)
            names = sorted(os.listdir(folder))
            if now == after and archived:
                self.assertIn("purslog-1991.dat", names, where)
            for other in names:
                if other != "purslog.dat":
                    self.assertEqual(other, "purslog-1991.dat", where)
                    with open(os.path.join(folder, other), "rb") as f:
                        self.assertEqual(f.read(), before, where)
            st = os.stat(path)
            self.assertEqual((st.st_uid, st.st_gid, st.st_mode), (status.st_uid, status.st_gid, status.st_mode), where)
        return len(calls)

    def both_ways(self, op, before, after, archived):
        for shared in (False, True):
            if shared and not AS_ROOT:
                print("  (the shared ledger is left out: only root can make another member)", file=sys.stderr)
                continue
            with self.subTest(shared=shared):
                calls = self.check(op, before, after, archived, shared)
                print(f"  {op}, {'shared' if shared else 'owned'}: killed at each of {calls} calls",
                      file=sys.stderr)

    def test_a_save_after_an_end_mark(self):
        self.both_ways("save", HEADER + RECORDS + HIDDEN, HEADER + RECORDS + LINE + HIDDEN, False)

    def test_a_new_year(self):
        self.both_ways("new-year", HEADER + RECORDS + HIDDEN,
                       b"Cash expenses of 1992\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
