#!/usr/bin/env python3
"""pursadd killed with SIGKILL at random moments, where no handler can tidy up: taking back
the last transaction (--undo-last) and adding a batch (-b), on a ledger of some megabytes
with text after an end mark, so that the change takes a while. After each kill, and a dry
run of --undo-last (which takes the ledger's lock and so tidies what a killed run left):

- --undo-last: the ledger holds all its lines or all but the last record line, every other
  byte kept; purslog-undo.dat, which held lines already, is as it was or has that line
  (with CR LF) added, and has it whenever the ledger lost it;
- -b: the ledger is as it was or holds every line of the batch, in order, at the end mark;
- no other file is left beside the ledger, and the ledger keeps its owner, group and mode.

Each is killed as the ledger's owner and, as root, as another member of a group that shares
the ledger (the change in place). PURS_KILL_SEED picks the moments (printed; 1991 unless
set); PURS_KILL_RUNS how many runs of each (20). Run with PURS_PURSADD the program."""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

PURSADD = os.environ.get("PURS_PURSADD", "")
SEED = int(os.environ.get("PURS_KILL_SEED") or 1991)
RUNS = int(os.environ.get("PURS_KILL_RUNS") or 20)
AS_ROOT = os.geteuid() == 0
OWNER, MEMBER, GROUP = 4321, 4322, 8765
TODAY = "--today=1991-06-01"

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
HEADER = b"Cash expenses of 1991\r\n2\r\n3\r\n4\r\n5\r\n6\r\n"
HIDDEN = b"\x1anotes kept after the end mark\r\n"
UNDO = "purslog-undo.dat"
TAKEN_BEFORE = b" Feb   1           2.00   Bus" + b" " * 52 + b"\r\n"


def record(month, day, amount, person, item, category):
    """The record line the ledger gets for these answers."""
    return (b" " + MONTHS[month - 1].encode() + (b"%d" % day).rjust(4) + amount.encode().rjust(15) +
            b"   " + person.encode().ljust(24) + b"   " + item.encode().ljust(12) + b"   " +
            category.encode().ljust(12) + b"\r\n")


# Some megabytes of records, so that taking one back (which rewrites the ledger) takes a while.
RECORDS = b"".join(record(1 + i % 12, 1 + i % 28, "%d.%02d" % (i, i % 100), "Corner Grocer", "Food", "Household")
                   for i in range(40000))
LAST = record(5, 31, "1234.50", "Ames Hardware", "nails", "Repairs")
# A batch: its lines (tabs between the answers, CR LF line ends, a comment and a blank line
# passed over) and the records they make.
ENTRIES = [(1 + i % 12, 1 + i % 28, "%d.25" % i, "Dr. Lee", "visit %d" % i, "Health") for i in range(300)]
BATCH = b"# from the notebook\r\n\r\n" + b"".join(b"%d/%d\t%s\t%s\t%s\t%s\r\n" % (m, d, a.encode(), p.encode(),
                                                                                  i.encode(), c.encode())
                                                 for m, d, a, p, i, c in ENTRIES)
ADDED = b"".join(record(*e) for e in ENTRIES)


def unlike(data, want):
    at = next((i for i, (a, b) in enumerate(zip(data, want)) if a != b), min(len(data), len(want)))
    return f"{len(data)} bytes, not {len(want)}, from byte {at}: {data[max(0, at - 16):at + 48]!r}"


class KillPursadd(unittest.TestCase):
    def setUp(self):
        self.assertTrue(PURSADD and os.access(PURSADD, os.X_OK), f"PURS_PURSADD={PURSADD!r}")
        self.root = tempfile.mkdtemp(prefix="kill-pursadd-")
        os.chmod(self.root, 0o755)
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        with open(os.path.join(self.root, "batch.txt"), "wb") as f:
            f.write(BATCH)
        self.random = random.Random(SEED)

    def fresh(self, files, shared):
        """A directory holding only the files (name: bytes); its path."""
        folder = tempfile.mkdtemp(dir=self.root)
        for name, data in files.items():
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(data)
            if shared:
                os.chown(path, OWNER, GROUP)
            os.chmod(path, 0o664)
        if shared:
            os.chown(folder, OWNER, GROUP)
            os.chmod(folder, 0o2775)
        return folder

    def command(self, folder, args, shared):
        words = [PURSADD, "-d", folder, TODAY] + args
        if shared:  # another member of the ledger's group
            words = ["setpriv", f"--reuid={MEMBER}", f"--regid={MEMBER}", f"--groups={GROUP}"] + words
        return words

    def contents(self, folder):
        out = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as f:
                out[name] = f.read()
        return out

    def killed_at_random(self, args, files, after, judge, shared):
        """Runs pursadd once to its end (the files must then be `after`) and RUNS times
        killed after a random delay within that run's time; judge checks the directory's
        files after each kill and tidy."""
        folder = self.fresh(files, shared)
        status = os.stat(os.path.join(folder, "purslog.dat"))
        started = time.monotonic()
        whole = subprocess.run(self.command(folder, args, shared), capture_output=True, timeout=60)
        took = time.monotonic() - started
        self.assertEqual(whole.returncode, 0, whole.stderr)
        self.assertEqual(self.contents(folder), after, "a run that was not killed")
        shown = "pursadd " + " ".join(os.path.basename(a) for a in args) + (", shared" if shared else ", owned")
        changed = 0
        for n in range(RUNS):
            # Mostly past the program's start, which touches no file.
            delay = self.random.uniform(took / 4, took)
            folder = self.fresh(files, shared)
            run = subprocess.Popen(self.command(folder, args, shared), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
            time.sleep(delay)
            run.kill()
            run.wait(timeout=60)
            where = f"{shown}, run {n + 1} killed after {delay * 1000:.1f} ms (seed {SEED})"
            tidy = subprocess.run(self.command(folder, ["-n", "--undo-last"], shared), capture_output=True,
                                  timeout=60)
            self.assertEqual(tidy.returncode, 0, (where, tidy.stderr))
            now = self.contents(folder)
            changed += now["purslog.dat"] != files["purslog.dat"]
            judge(now, where)
            st = os.stat(os.path.join(folder, "purslog.dat"))
            self.assertEqual((st.st_uid, st.st_gid, st.st_mode), (status.st_uid, status.st_gid, status.st_mode), where)
        print(f"  {shown}: {RUNS} runs killed within {took * 1000:.0f} ms, {changed} of them after the ledger "
              "changed", file=sys.stderr)

    def both_ways(self, args, files, after, judge):
        for shared in (False, True):
            if shared and not AS_ROOT:
                print("  (the shared ledger is left out: only root can make another member)", file=sys.stderr)
                continue
            with self.subTest(shared=shared):
                self.killed_at_random(args, files, after, judge, shared)

    def test_taking_back_the_last_transaction(self):
        before = HEADER + RECORDS + LAST + HIDDEN
        taken = HEADER + RECORDS + HIDDEN
        undo = TAKEN_BEFORE + LAST

        def judge(now, where):
            ledger = now.pop("purslog.dat")
            kept = now.pop(UNDO)
            if ledger not in (before, taken):
                self.fail(where + ": " + unlike(ledger, before))
            if ledger == taken:
                self.assertEqual(kept, undo, where + ": the line the ledger lost is not in " + UNDO)
            else:
                self.assertIn(kept, (TAKEN_BEFORE, undo), where + ": " + UNDO)
            self.assertEqual(sorted(now), [], where + ": files left")

        self.both_ways(["--undo-last"], {"purslog.dat": before, UNDO: TAKEN_BEFORE},
                       {"purslog.dat": taken, UNDO: undo}, judge)

    def test_a_batch_is_added_whole_or_not_at_all(self):
        before = HEADER + RECORDS + LAST + HIDDEN
        added = HEADER + RECORDS + LAST + ADDED + HIDDEN

        def judge(now, where):
            ledger = now.pop("purslog.dat")
            if ledger not in (before, added):
                self.fail(where + ": " + unlike(ledger, added))
            self.assertEqual(sorted(now), [], where + ": files left")

        self.both_ways(["-b", os.path.join(self.root, "batch.txt")], {"purslog.dat": before},
                       {"purslog.dat": added}, judge)


if __name__ == "__main__":
    print(f"PURS_KILL_SEED={SEED}", file=sys.stderr)
    unittest.main(verbosity=2)
