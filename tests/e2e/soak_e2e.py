"""purslog soaked with random keys in a real terminal: thousands of keys from a mix
weighted toward real use (answers, Enter, the dialog keys) with arrows, function keys,
Alt and Ctrl letters, UTF-8 letters, Escape and window resizes among them. Whenever the
program ends (a key a dialog does not list ends the run, as it should) it is started
again. After every run: exit status 0, the terminal as it was, and purslog.dat and
purslog.brf whole: nothing that was in them lost, and nothing added but well-formed lines.

PURS_SOAK_SEED picks the key stream (printed at the start; a random one when unset),
PURS_SOAK_KEYS its length. A failure names the seed, the run and the keys that run got."""

import os
import random
import shutil
import struct
import sys
import tempfile
import time
import fcntl
import termios
import unittest

from ledger_model import (ABBREVIATIONS, HEADER, check_abbreviations, check_ledger,
                          record, years_now)
from tmux_harness import DEFAULT_TIMEOUT, Terminal

PURSLOG = os.environ["PURS_PURSLOG"]
SEED = int(os.environ.get("PURS_SOAK_SEED") or random.SystemRandom().randrange(1 << 32))
KEYS = int(os.environ.get("PURS_SOAK_KEYS") or 5000)

LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
# Ctrl letters as the terminal sends them (bytes 1-26 and 28-31), Ctrl-C apart: it ends
# the run and has its own tests. Ctrl-Z (26) and Ctrl-J (10) must never reach a file.
CTRL = ["C-%s" % c for c in "abdefghijklmnopqrstuvwxyz"] + ["C-\\", "C-]", "C-^", "C-_", "C-@"]
NAMED = ["Up", "Down", "Left", "Right", "Home", "End", "PPage", "NPage", "IC", "DC"]
FKEYS = ["F%d" % n for n in range(1, 13)]
UTF8 = ["é", "ü", "ñ", "ß", "Ä", "ö", "£", "€", "中", "😀"]  # the last three have no CP437 form

# (weight, how to pick one key): tmux key names, one key each.
MIX = [
    (18, lambda r: r.choice(LETTERS)),
    (14, lambda r: r.choice("0123456789")),
    (5, lambda r: "/"),
    (3, lambda r: "-"),
    (3, lambda r: "."),
    (14, lambda r: "Enter"),
    (5, lambda r: "BSpace"),
    (2, lambda r: "Escape"),
    (6, lambda r: "Space"),
    (14, lambda r: r.choice("yyyynnrrqCaYRN")),
    (2, lambda r: r.choice(NAMED)),
    (1.5, lambda r: r.choice(["", "S-", "C-", "M-"]) + r.choice(FKEYS)),
    (1, lambda r: r.choice(["C-", "M-", "S-"]) + r.choice(NAMED)),
    (1, lambda r: r.choice(["Tab", "BTab"])),
    (2, lambda r: r.choice(UTF8)),
    (2.5, lambda r: r.choice(CTRL)),
    (0.5, lambda r: "M-" + r.choice(LETTERS + "0123456789")),
]
WEIGHTS = [w for w, _ in MIX]

# How a run is started: the command line's words, the window, the environment.
MODES = [(90, []), (6, ["list"]), (4, ["NEW"])]
SIZES = [(80, 25), (80, 25), (80, 24), (100, 30)]
RESIZES = [(80, 24), (80, 25), (120, 40), (60, 20), (79, 25)]


# What answers are typed with, slips of the finger included.
ANSWER_KEYS = list(LETTERS + "0123456789" * 2 + "///--..") + ["Space"] * 3 + ["é", "C-z", "Tab", "C-a"]


def draw_key(r):
    return r.choices(MIX, WEIGHTS)[0][1](r)


def draw_batch(r, most):
    """A few keys as a user types them: an answer and Enter, a dialog key, or noise from
    the whole mix."""
    kind = r.random()
    if kind < 0.45:
        batch = [r.choice(ANSWER_KEYS) for _ in range(r.choice([0, 1, 1, 2, 3, 4, 6, 9, 14]))] + ["Enter"]
    elif kind < 0.65:
        batch = [r.choice(["y", "y", "Space", "Space", "r", "n", "a", "C", "Y"])]
    else:
        batch = [draw_key(r) for _ in range(r.randint(1, 6))]
    return batch[:most]


def pending_input(fd):
    """Bytes typed at the pane that nobody has read yet."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


class Soak(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="soak-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.dat = os.path.join(self.dir, "purslog.dat")
        self.brf = os.path.join(self.dir, "purslog.brf")
        with open(self.dat, "wb") as f:
            f.write(HEADER + record("3/12", "47.5", "Postmaster", "stamps", "office") + b"\r\n")
        with open(self.brf, "wb") as f:
            f.write(ABBREVIATIONS)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_random_keys_never_break_the_files_or_the_terminal(self):
        print("soak: PURS_SOAK_SEED=%d PURS_SOAK_KEYS=%d" % (SEED, KEYS), file=sys.stderr, flush=True)
        r = random.Random(SEED)
        sent = runs = records = definitions = 0
        started = time.monotonic()
        while sent < KEYS:
            runs += 1
            args = r.choices([m for _, m in MODES], [w for w, _ in MODES])[0]
            width, height = r.choice(SIZES)
            env = {"LANG": r.choice(["C.UTF-8"] * 5 + ["C"]),
                   "NO_COLOR": r.choice([None] * 4 + ["1"])}
            dat_before, brf_before = self.read(self.dat), self.read(self.brf)
            t = Terminal(width, height, name="soak")
            keys = []
            try:
                t.start(PURSLOG, args, cwd=self.dir, env=env)
                sent += self.drive(t, r, keys, KEYS - sent, (width, height))
                if t.running():
                    keys.append("C-c")
                    t.send("C-c")
                where = "seed %d, run %d (%s, %dx%d, %s): keys %s" % (
                    SEED, runs, " ".join(args) or "entry", width, height, env, " ".join(keys))
                self.assertEqual(t.wait_exit(), 0, where)
                try:
                    t.assert_sane()
                except AssertionError as e:
                    raise AssertionError("%s; %s" % (e, where)) from None
            finally:
                t.close()
            added_records, added_codes = self.check_files(args, dat_before, brf_before, where)
            records += added_records
            definitions += added_codes
        print("soak: %d keys in %d runs, %d records and %d codes written, %.1f s" % (
            sent, runs, records, definitions, time.monotonic() - started), file=sys.stderr)

    def drive(self, t, r, keys, budget, size):
        """Types up to budget random keys while the program runs; the number typed."""
        tty = t.tmux("display-message", "-p", "-t", t.target, "#{pane_tty}").strip()
        fd = os.open(tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        typed = 0
        try:
            # Keys typed before the program has taken the terminal would meet the line
            # discipline: Ctrl-\ and Ctrl-Z there are signals, not keys.
            deadline = time.monotonic() + DEFAULT_TIMEOUT
            while termios.tcgetattr(fd)[3] & termios.ISIG and t.running():
                if time.monotonic() > deadline:
                    raise AssertionError("the program never took the terminal:\n" + t.dump(t.screen()))
                time.sleep(0.005)
            while typed < budget and t.running():
                if r.random() < 0.01:
                    w, h = r.choice(RESIZES)
                    keys.append("<resize %dx%d>" % (w, h))
                    t.resize(w, h)
                    batch = draw_batch(r, budget - typed)
                    self.type(t, fd, batch, keys)
                    keys.append("<resize %dx%d>" % size)
                    t.resize(*size)
                else:
                    batch = draw_batch(r, budget - typed)
                    self.type(t, fd, batch, keys)
                typed += len(batch)
        finally:
            os.close(fd)
        return typed

    def type(self, t, fd, batch, keys):
        """Sends a batch of keys, then waits until the program has read them (or ended)."""
        keys.extend(batch)
        t.tmux("send-keys", "-t", t.target, "--", *batch)
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while pending_input(fd) > 0 and t.running() and time.monotonic() < deadline:
            time.sleep(0.005)

    def check_files(self, args, dat_before, brf_before, where):
        """What the run did to the files: nothing lost, only whole well-formed lines added.
        Returns the numbers of records and codes added."""
        years = years_now()
        dat, brf = self.read(self.dat), self.read(self.brf)
        try:
            check_ledger(dat, years)
            check_abbreviations(brf)
        except AssertionError as e:
            raise AssertionError("%s; %s" % (e, where)) from None
        self.assertTrue(brf.startswith(brf_before), "purslog.brf lost bytes; " + where)
        if args == ["list"]:
            self.assertEqual(dat, dat_before, "listing changed purslog.dat; " + where)
            self.assertEqual(brf, brf_before, "listing changed purslog.brf; " + where)
            return 0, 0
        if args == ["NEW"]:
            header = b"".join(line + b"\r\n" for line in dat_before.split(b"\r\n")[:6])
            kept = [header[:17] + y + header[21:] for y in years]
            self.assertTrue(any(dat.startswith(k) for k in kept), "new year: %r; %s" % (dat[:300], where))
            added = dat[len(header):]
        else:
            self.assertTrue(dat.startswith(dat_before), "purslog.dat lost bytes; " + where)
            added = dat[len(dat_before):]
        return added.count(b"\r\n"), brf.count(b"\r\n") - brf_before.count(b"\r\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
