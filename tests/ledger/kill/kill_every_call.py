#!/usr/bin/env python3
"""The ledger's changes, each killed with SIGKILL at every one of its system calls in turn:
one run is traced (strace) to list its calls, then for each call of the list a run is killed
as it makes that call (strace's fault injection on the k-th call of that name: the call
never runs). After each kill, and the next run that takes the ledger's lock (which puts back
a change in place left half done and removes a killed run's temporary files):

- a save and a new year: the ledger is the old file or the new one, byte for byte, with
  its owner, group and mode; when it is the new year's, last year's copy holds the whole
  old file; nothing but the ledger and last year's copy is left in the directory;
- taking back the last record: the ledger holds all its lines or all but that one, every
  other byte kept (those after an end mark too); the undo file beside it is as it was or
  has the line (with CR LF) added, and has it whenever the ledger lost it; nothing else is
  left in the directory.

Both ways of changing a ledger are killed: by a replacement (the owner's run) and in place
(a ledger that a group shares, changed by another member; only when run as root, which can
make that member). Run as: kill_every_call.py, with PURS_LEDGER_OP the helper program."""

import concurrent.futures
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
UNDO = "purslog-undo.dat"
# Lines taken back before, the last without a line end.
TAKEN_BEFORE = b" Feb   1           2.00   b" + b" " * 54 + b"\r\n" + b" Feb   2           3.00   c" + b" " * 54
# The runs killed at once.
WORKERS = min(4, os.cpu_count() or 1)
CALL = re.compile(r"^(?:\d+ +)?([a-z_0-9]+)\(")
# The leak checker of a sanitizer build cannot run under strace.
TRACED = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")


def unlike(data, choices):
    """Where the bytes differ from each of the choices, briefly."""
    out = [f"{len(data)} bytes"]
    for n, choice in enumerate(choices, 1):
        at = next((i for i, (a, b) in enumerate(zip(data, choice)) if a != b), min(len(data), len(choice)))
        out.append(f"unlike choice {n} ({len(choice)} bytes) from byte {at}: {data[max(0, at - 16):at + 48]!r}")
    return "; ".join(out)


def with_line(undo, line):
    """The undo file once the line is added to it (None: there was none)."""
    undo = undo or b""
    return undo + (b"\r\n" if undo and not undo.endswith((b"\r", b"\n")) else b"") + line


class KillEveryCall(unittest.TestCase):
    def setUp(self):
        self.assertTrue(LEDGER_OP and os.access(LEDGER_OP, os.X_OK), f"PURS_LEDGER_OP={LEDGER_OP!r}")
        self.strace = shutil.which("strace")
        self.assertIsNotNone(self.strace, "strace is not installed (Debian package strace): scripts/deps tests")
        self.root = tempfile.mkdtemp(prefix="kill-every-call-")
        os.chmod(self.root, 0o755)
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def fresh(self, files, shared):
        """A directory holding only the files (name: bytes); the ledger's path in it."""
        folder = tempfile.mkdtemp(dir=self.root)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
            if shared:
                os.chown(os.path.join(folder, name), OWNER, GROUP)
            os.chmod(os.path.join(folder, name), 0o664)
        if shared:
            os.chown(folder, OWNER, GROUP)
            os.chmod(folder, 0o2775)
        return os.path.join(folder, "purslog.dat")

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

    def killed(self, op, files, shared, extra, call):
        """A run on a fresh directory of the files killed at the call, then the tidy run: the
        tidy run, the directory's files (name: bytes) and the ledger's status after."""
        name, k = call
        path = self.fresh(files, shared)
        subprocess.run([self.strace, "-f", "-o", "/dev/null", "-e", f"inject={name}:signal=KILL:when={k}", "--"] +
                       self.command([op, path] + extra, shared), capture_output=True, timeout=60, env=TRACED)
        tidied = subprocess.run(self.command(["tidy", path], shared), capture_output=True, timeout=60)
        folder = os.path.dirname(path)
        now = {}
        for other in os.listdir(folder):
            with open(os.path.join(folder, other), "rb") as f:
                now[other] = f.read()
        return tidied, now, os.stat(path)

    def check(self, op, files, judge, shared, extra=()):
        """Kills `ledger_op op` at each of its calls, a few runs at a time; judge is given
        the directory's files after each kill and tidy."""
        extra = list(extra)
        status = os.stat(self.fresh(files, shared))
        calls = self.calls([op, self.fresh(files, shared)] + extra, shared)
        self.assertGreater(len(calls), 20)
        with concurrent.futures.ThreadPoolExecutor(max_workers=WORKERS) as pool:
            runs = pool.map(lambda call: self.killed(op, files, shared, extra, call), calls)
            for n, ((name, k), (tidied, now, st)) in enumerate(zip(calls, runs), 1):
                where = f"{op}, {'shared' if shared else 'owned'}, killed at call {n} ({name} #{k})"
                self.assertEqual(tidied.returncode, 0, (where, tidied.stderr))
                judge(now, where)
                self.assertEqual((st.st_uid, st.st_gid, st.st_mode), (status.st_uid, status.st_gid, status.st_mode),
                                 where)
        return len(calls)

    def both_ways(self, op, files, judge, extra=()):
        for shared in (False, True):
            if shared and not AS_ROOT:
                print("  (the shared ledger is left out: only root can make another member)", file=sys.stderr)
                continue
            with self.subTest(op=op, shared=shared):
                calls = self.check(op, files, judge, shared, extra)
                print(f"  {op}, {'shared' if shared else 'owned'}: killed at each of {calls} calls",
                      file=sys.stderr)

    def assertOneOf(self, data, choices, where):
        if data in choices:
            return
        self.fail(f"{where}: missing" if data is None else f"{where}: {unlike(data, [c for c in choices if c])}")

    def old_or_new(self, before, after, archived=False):
        """The judge of a change of the whole ledger: the old file or the new one."""
        def judge(now, where):
            ledger = now.pop("purslog.dat")
            self.assertOneOf(ledger, (before, after), where)
            if ledger == after and archived:
                self.assertIn("purslog-1991.dat", now, where)
            for other, data in now.items():
                self.assertEqual(other, "purslog-1991.dat", where)
                self.assertOneOf(data, (before,), where + ": last year's copy")
        return judge

    def test_a_save_after_an_end_mark(self):
        before = HEADER + RECORDS + HIDDEN
        self.both_ways("save", {"purslog.dat": before}, self.old_or_new(before, HEADER + RECORDS + LINE + HIDDEN))

    def test_a_new_year(self):
        before = HEADER + RECORDS + HIDDEN
        self.both_ways("new-year", {"purslog.dat": before},
                       self.old_or_new(before, b"Cash expenses of 1992\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", True), ["1992"])

    def test_taking_back_the_last_record(self):
        # (what the ledger holds before, after; the undo file before, None for none)
        cases = [
            ("text after an end mark, no undo file yet",
             HEADER + RECORDS + LINE + b"  \r\n" + HIDDEN, HEADER + RECORDS + b"  \r\n" + HIDDEN, None),
            ("a last line without a line end, an undo file holding lines already",
             HEADER + RECORDS + LINE[:-2], HEADER + RECORDS, TAKEN_BEFORE),
        ]
        for what, before, after, undo in cases:
            files = {"purslog.dat": before}
            if undo is not None:
                files[UNDO] = undo
            taken = with_line(undo, LINE)

            def judge(now, where, before=before, after=after, undo=undo, taken=taken, what=what):
                where = f"{what}: {where}"
                ledger = now.pop("purslog.dat")
                self.assertOneOf(ledger, (before, after), where)
                kept = now.pop(UNDO, None)
                if ledger == after:
                    self.assertOneOf(kept, (taken,), where + ": the line the ledger lost is not in the undo file")
                else:
                    # Killed before the ledger lost it: the undo file may hold it already (or,
                    # when it is new, be there empty).
                    self.assertOneOf(kept, (undo, taken) + ((b"",) if undo is None else ()), where + ": the undo file")
                self.assertEqual(sorted(now), [], where + ": files left")

            with self.subTest(what):
                self.both_ways("undo", files, judge)


if __name__ == "__main__":
    unittest.main(verbosity=2)
