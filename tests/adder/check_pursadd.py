#!/usr/bin/env python3
"""pursadd from the outside: the real program on real files, its output, its messages and
its exit status; the files it may not or cannot change left as they were; a ledger another
program holds waited for with a message.

Run as: check_pursadd.py [unittest names], with PURSADD set to the program."""

import fcntl
import os
import shutil
import stat
import subprocess
import tempfile
import threading
import time
import unittest

PURSADD = os.environ.get("PURSADD", "")
TODAY = "--today=2026-03-14"


class Base(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="check_pursadd.")
        os.chmod(self.dir, 0o755)
        self.ledger = os.path.join(self.dir, "purslog.dat")
        self.brf = os.path.join(self.dir, "purslog.brf")
        self.undo = os.path.join(self.dir, "purslog-undo.dat")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_add(self, *args, stdin=None, user=None):
        return subprocess.run([PURSADD, TODAY, "-d", self.dir, *args], input=stdin, capture_output=True,
                              timeout=60, user=user)

    def bytes_of(self, path):
        try:
            with open(path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def files(self):
        return {name: self.bytes_of(os.path.join(self.dir, name)) for name in sorted(os.listdir(self.dir))}


class TestRuns(Base):
    def test_adds_prints_and_takes_back(self):
        r = self.run_add("-1", "12.5", "g/Grand Hotel", "lunch", "food")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.decode(), " Mar  13         $12.50   Grand Hotel                lunch          food\n")
        self.assertEqual(r.stderr, b"")
        r = self.run_add("3/5", "1234.5", "g", "caf\u00e9 cr\u00e8me", "food")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.decode(), " Mar   5      $1,234.50   Grand Hotel                caf\u00e9 cr\u00e8me     food\n")
        ledger = self.bytes_of(self.ledger)
        self.assertTrue(ledger.startswith(b"Cash expenses in 2026\r\n"))
        self.assertTrue(ledger.endswith(b" Mar   5        1234.50   Grand Hotel                caf\x82 cr\x8ame     "
                                        b"food        \r\n"))
        self.assertEqual(self.bytes_of(self.brf), b"p g Grand Hotel\r\n")

        before = self.files()
        r = self.run_add("--undo-last", "--dry-run")
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(self.files(), before)
        r = self.run_add("--undo-last")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.decode(), " Mar   5        1234.50   Grand Hotel                caf\u00e9 cr\u00e8me     food\n")
        self.assertEqual(self.bytes_of(self.ledger), ledger[:ledger.rindex(b"\r\n", 0, -2) + 2])
        self.assertEqual(self.bytes_of(self.undo), ledger[ledger.rindex(b"\r\n", 0, -2) + 2:])
        self.assertEqual(self.run_add("-u").returncode, 0)
        r = self.run_add("-u")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(), f"pursadd: {self.ledger}: no transaction to take back\n")
        self.assertEqual(self.bytes_of(self.undo).count(b"\r\n"), 2)

    def test_a_batch_with_a_bad_line_writes_nothing(self):
        with open(self.ledger, "wb") as f:
            f.write(b"Cash expenses in 2026\r\n" + b"\r\n" * 5)
        before = self.files()
        batch = ("# from the phone\n"
                 "-2\t3.20\tc/Corner Grocer\tmilk\tfood\n"
                 "2/30\t1\tc\tbread\tfood\n"
                 "\t1\tc\tbread\n"
                 "\t2\tc\tbread\tfood\n").encode()
        r = self.run_add("-b", "-", stdin=batch)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, b"")
        self.assertEqual(r.stderr.decode().splitlines(), [
            "pursadd: standard input:3: the date '2/30': day 30 is not in Feb 2026, which has 28 days",
            "pursadd: standard input:4: 4 answers, where a transaction has 5 (date, amount, person, item, "
            "category) separated by tabs",
            "pursadd: nothing was added"])
        self.assertEqual(self.files(), before)

        good = batch.replace(b"2/30", b"2/28").replace(b"\t1\tc\tbread\n", b"")
        path = os.path.join(self.dir, "phone.txt")
        with open(path, "wb") as f:
            f.write(good)
        r = self.run_add("-b", path, "-n")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(len(r.stdout.splitlines()), 3)
        self.assertEqual({k: v for k, v in self.files().items() if k != "phone.txt"}, before)
        r = self.run_add("-b", "-", stdin=b"# nothing yet\n\n")
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        self.assertEqual(r.stderr, b"pursadd: standard input holds no transaction\n")
        self.assertEqual({k: v for k, v in self.files().items() if k != "phone.txt"}, before)
        r = self.run_add("-b", path)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.bytes_of(self.ledger).count(b"Corner Grocer"), 3)
        self.assertEqual(self.bytes_of(self.brf), b"p c Corner Grocer\r\n")

    def test_last_lines_that_are_no_transaction_are_left_alone(self):
        header = b"Cash expenses in 2026\r\n" + b"\r\n" * 5
        for ledger, words in [(header + b"a note\r\n", "the last line is not a transaction"),
                              (header, "no transaction to take back")]:
            with open(self.ledger, "wb") as f:
                f.write(ledger)
            r = self.run_add("-u")
            self.assertEqual(r.returncode, 1)
            self.assertIn(words, r.stderr.decode())
            self.assertEqual(self.files(), {"purslog.dat": ledger})

    def test_files_that_cannot_be_changed_stay_as_they_were(self):
        os.mkdir(self.ledger)
        r = self.run_add("", "1", "a", "b", "c")
        self.assertEqual(r.returncode, 1)
        self.assertIn("nothing was added", r.stderr.decode())
        os.rmdir(self.ledger)

        os.mkfifo(self.ledger)
        for args in [("", "1", "a", "b", "c"), ("-u",)]:
            r = self.run_add(*args)
            self.assertEqual(r.returncode, 1, args)
            self.assertIn("is not a regular file", r.stderr.decode())
        os.unlink(self.ledger)

        # A ledger this user may read but not write (root runs it as nobody).
        ledger = b"Cash expenses in 2026\r\n" + b"\r\n" * 5 + b" Mar   1           1.00   a" + b" " * 24 + b"b" + \
            b" " * 14 + b"c" + b" " * 11 + b"\r\n"
        with open(self.ledger, "wb") as f:
            f.write(ledger)
        os.chmod(self.ledger, 0o444)
        user = "nobody" if os.geteuid() == 0 else None
        if user:
            os.chmod(self.dir, 0o777)  # the directory is no obstacle: the ledger's mode is
        for args in [("", "1", "a", "b", "c"), ("-u",)]:
            r = self.run_add(*args, user=user)
            self.assertEqual(r.returncode, 1, args)
            self.assertIn("Permission denied", r.stderr.decode())
            self.assertEqual(self.bytes_of(self.ledger), ledger)
        self.assertFalse(os.path.exists(self.undo) and self.bytes_of(self.undo))

    def test_a_ledger_another_program_holds_is_waited_for(self):
        with open(self.ledger, "wb") as f:
            f.write(b"Cash expenses in 2026\r\n" + b"\r\n" * 5)
        holder = open(self.ledger, "rb")
        fcntl.flock(holder, fcntl.LOCK_EX)
        run = subprocess.Popen([PURSADD, TODAY, "-d", self.dir, "", "1", "a", "b", "c"], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
        message = run.stderr.readline().decode()
        self.assertEqual(message, f"pursadd: waiting for {self.ledger}, which another program is changing...\n")
        self.assertIsNone(run.poll())
        fcntl.flock(holder, fcntl.LOCK_UN)
        holder.close()
        out, err = run.communicate(timeout=60)
        self.assertEqual((run.returncode, err), (0, b""))
        self.assertIn(b"$1.00", out)
        self.assertEqual(self.bytes_of(self.ledger).count(b"\r\n"), 7)


if __name__ == "__main__":
    if not PURSADD:
        raise SystemExit("check_pursadd.py: PURSADD is not set")
    unittest.main()
