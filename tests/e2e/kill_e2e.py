"""purslog killed with SIGKILL at random moments, where no handler can tidy up.

- Entry sessions: transactions typed in (codes looked up and defined, some refused and
  redone) and the program killed after a random step, most often just after the accept
  key. Every transaction whose "Another transaction?" dialog showed before the kill is in
  purslog.dat, the one accepted at the moment of the kill is there whole or not at all,
  and both files are always whole lines.
- The new year: a ledger with a first header line of megabytes (so that the rewrite takes
  a while), "purslog NEW" killed after a random delay, many times: purslog.dat is always
  the old file or the new one, never a mix. Temporary files left by a kill are counted
  and printed.

PURS_KILL_SEED picks the sessions and the moments (printed; random when unset);
PURS_KILL_SESSIONS and PURS_KILL_NEWYEAR_RUNS how many."""

import glob
import os
import random
import shutil
import signal
import sys
import tempfile
import termios
import time
import unittest

from ledger_model import (ABBREVIATIONS, HEADER, Codes, Form, accept_shown, another_shown,
                          asked, check_abbreviations, check_ledger, fresh_form, record,
                          redo_shown, years_now, QUESTIONS)
from tmux_harness import Terminal

PURSLOG = os.environ["PURS_PURSLOG"]
SEED = int(os.environ.get("PURS_KILL_SEED") or random.SystemRandom().randrange(1 << 32))
SESSIONS = int(os.environ.get("PURS_KILL_SESSIONS") or 24)
NEWYEAR_RUNS = int(os.environ.get("PURS_KILL_NEWYEAR_RUNS") or 24)

NAMES = ["Corner Grocer", "Ames Hardware", "Dr. Lee", "Bus", "Library fines"]


def random_answers(r, codes, fresh):
    """Five answers and what they become: (typed, expanded, line added to the codes)."""
    date = "%d/%d" % (r.randint(1, 12), r.randint(1, 28))
    amount = r.choice(["%d" % r.randint(0, 9999), "%d.%d" % (r.randint(0, 999), r.randint(0, 9)),
                       "%d.%02d" % (r.randint(0, 99999), r.randint(0, 99))])
    typed = [date, amount]
    expanded = [date, amount]
    added = []
    for letter in "pic":
        kind = r.random()
        if kind < 0.35:
            answer = r.choice({"p": "pps", "i": "ssp", "c": "coc"}[letter])
        elif kind < 0.6:
            answer = "%s/%s" % (fresh.pop(), r.choice(NAMES))
        else:
            answer = r.choice(NAMES)
        answer = answer[:25 if letter == "p" else 13]  # the most each question takes
        text, line = codes.lookup(letter, answer)
        codes.add(line)
        typed.append(answer)
        expanded.append(text)
        added.append(line)
    return typed, expanded, added


class Step:
    """Keys sent in one go, and what the screen shows once the program has taken them.
    record / code: the ledger line or code line that this step's keys write."""

    def __init__(self, literal, keys, until, what, record=None, code=b"", confirms=None):
        self.literal, self.keys, self.until, self.what = literal, keys, until, what
        self.record, self.code, self.confirms = record, code, confirms


def session_steps(r, codes):
    """The steps of one session: up to four transactions."""
    fresh = list("xzqwvjkXZQHJKLUVW")
    r.shuffle(fresh)
    steps = []
    for _ in range(r.randint(1, 4)):
        typed, expanded, added = random_answers(r, codes, fresh)
        for n, answer in enumerate(typed):
            until = asked(n + 1) if n < 4 else accept_shown
            what = QUESTIONS[n + 1][1] if n < 4 else "the accept dialog"
            steps.append(Step(answer, ["Enter"], until, what, code=added[n - 2] if n >= 2 else b""))
        if r.random() < 0.2:
            steps.append(Step("", [r.choice("nNrR")], redo_shown, "the redo dialog"))
            steps.append(Step("", [r.choice(["r", "R", "Space"])], fresh_form, "a fresh form"))
            continue
        line = record(*expanded)
        steps.append(Step("", [r.choice(["y", "Y", "Space", "a", "C"])], another_shown,
                          "the another-transaction dialog", record=line, confirms=line))
        steps.append(Step("", [r.choice(["y", "Y", "Space"])], fresh_form, "a fresh form"))
    return steps


class Kill(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        print("kill: PURS_KILL_SEED=%d PURS_KILL_SESSIONS=%d PURS_KILL_NEWYEAR_RUNS=%d"
              % (SEED, SESSIONS, NEWYEAR_RUNS), file=sys.stderr, flush=True)

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kill-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.dat = os.path.join(self.dir, "purslog.dat")
        self.brf = os.path.join(self.dir, "purslog.brf")

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def write(self, path, data):
        with open(path, "wb") as f:
            f.write(data)

    def test_sessions_killed_keep_every_confirmed_transaction(self):
        r = random.Random(SEED)
        in_flight_kept = in_flight_lost = 0
        for session in range(1, SESSIONS + 1):
            start = HEADER + record("1/2", "3.5", "Postmaster", "stamps", "office") + b"\r\n"
            self.write(self.dat, start)
            self.write(self.brf, ABBREVIATIONS)
            codes = Codes()
            steps = session_steps(r, codes)
            # Most kills just after an accept key or the Enter of a code: the writes.
            writing = [i for i, s in enumerate(steps) if s.record or s.code]
            kill_at = r.choice(writing) if writing and r.random() < 0.6 else r.randrange(len(steps))
            delay = r.choice([r.uniform(0, 0.005), r.uniform(0, 0.01), r.uniform(0, 0.03)])
            where = "seed %d, session %d, killed %.1f ms after step %d of %d" % (
                SEED, session, delay * 1000, kill_at + 1, len(steps))

            ledger, abbreviations = start, ABBREVIATIONS
            with Terminal(80, 25, name="kill") as t:
                t.start(PURSLOG, cwd=self.dir)
                form = Form(t)
                form.wait(fresh_form, "the form")
                for i, step in enumerate(steps):
                    if step.literal:
                        t.type(step.literal)
                    if i == kill_at:
                        # The key goes out without waiting for tmux, so that the kill may
                        # come before, during or after the program's answer to it.
                        sending = t.send_async(*step.keys)
                        time.sleep(delay)
                        t.signal(signal.SIGKILL)
                        sending.wait()
                        break
                    t.send(*step.keys)
                    form.wait(step.until, step.what)
                    abbreviations += step.code
                    if step.confirms:
                        ledger += step.confirms + b"\r\n"
                        # On disk before the dialog that follows the accept key.
                        self.assertEqual(self.read(self.dat), ledger, where)
                    self.assertEqual(self.read(self.brf), abbreviations, where)
                self.assertEqual(t.wait_exit(), 128 + signal.SIGKILL, where)

            dat, brf = self.read(self.dat), self.read(self.brf)
            check_ledger(dat, years_now())
            check_abbreviations(brf)
            step = steps[kill_at]
            if step.record:
                self.assertIn(dat, (ledger, ledger + step.record + b"\r\n"), where)
                if dat == ledger:
                    in_flight_lost += 1
                else:
                    in_flight_kept += 1
            else:
                self.assertEqual(dat, ledger, where)
            if step.code:
                self.assertIn(brf, (abbreviations, abbreviations + step.code), where)
            else:
                self.assertEqual(brf, abbreviations, where)
        print("kill: %d sessions; a record accepted at the kill: kept %d times, not yet written %d times"
              % (SESSIONS, in_flight_kept, in_flight_lost), file=sys.stderr)

    def test_new_year_killed_leaves_the_old_ledger_or_the_new_one(self):
        r = random.Random(SEED ^ 0x5eed)
        first = b"Cash expenses of 1991, " + b"private " * (1 << 20)  # 8 MB
        rest = b"".join(b"header %d\r\n" % n for n in range(2, 7))
        records = b"".join(record("%d/%d" % (n % 12 + 1, n % 28 + 1), "%d.25" % n, "Corner Grocer",
                                  "Food", "Household") + b"\r\n" for n in range(2000))
        old = first + b"\r\n" + rest + records
        new = {first[:17] + y + first[21:] + b"\r\n" + rest for y in years_now()}

        def run(delay):
            """Starts purslog NEW on the old ledger and kills it delay seconds after it
            has taken the terminal, which it does right before the rewrite; with None,
            once the form shows: then the time from the one to the other."""
            if self.read(self.dat) != old:
                self.write(self.dat, old)
            with Terminal(80, 25, name="kill") as t:
                t.start(PURSLOG, ["NEW"], cwd=self.dir)
                began = wait_raw(t)
                if delay is None:
                    t.wait_until(fresh_form, "the form after the new year")
                    took = time.monotonic() - began
                    t.signal(signal.SIGKILL)
                    t.wait_exit()
                    return took
                time.sleep(max(0, began + delay - time.monotonic()))
                t.signal(signal.SIGKILL)
                self.assertEqual(t.wait_exit(), 128 + signal.SIGKILL)
            return None

        def copies_of_last_year(where):
            """The copies of the old ledger the new year made, each checked whole, then
            removed for the next run."""
            copies = glob.glob(os.path.join(self.dir, "purslog-1991*.dat"))
            for name in copies:
                self.assertTrue(self.read(name) == old, "%s: %s is not the whole old ledger" % (where, name))
                os.unlink(name)
            return copies

        self.write(self.dat, old)
        window = run(None)
        self.assertTrue(self.read(self.dat) in new, "the new year went wrong")
        self.assertEqual(len(copies_of_last_year("the first run")), 1)
        # The first kills close in on the moment the new file takes the old one's place
        # (lo: killed before it, hi: after); the rest fall around that moment, where the
        # file is being written.
        lo, hi = 0.0, window
        outcomes = {"old": 0, "new": 0, "old with a temporary file": 0}
        for n in range(NEWYEAR_RUNS):
            if n < NEWYEAR_RUNS // 3:
                delay = (lo + hi) / 2
            else:
                delay = r.uniform(max(0.0, lo - 0.15 * window), hi + 0.02 * window)
            run(delay)
            dat = self.read(self.dat)
            temporaries = glob.glob(self.dat + ".tmp??????")
            where = "seed %d, run %d, killed after %.1f ms" % (SEED, n + 1, delay * 1000)
            copies = copies_of_last_year(where)
            if dat == old:
                outcomes["old with a temporary file" if temporaries else "old"] += 1
                lo = max(lo, delay) if n < NEWYEAR_RUNS // 3 else lo
            else:
                self.assertTrue(dat in new, "%s: a ledger of %d bytes that is neither the old nor the new"
                                % (where, len(dat)))
                self.assertEqual(len(copies), 1, "%s: the new year without last year's copy" % where)
                self.assertEqual(temporaries, [], where)
                outcomes["new"] += 1
                hi = min(hi, delay) if n < NEWYEAR_RUNS // 3 else hi
            for name in temporaries:
                os.unlink(name)
            self.assertEqual(sorted(os.listdir(self.dir)), ["purslog.dat"], where)
        print("kill: new year killed %d times, the form showing %.0f ms after the start and the "
              "ledger replaced after %.0f-%.0f ms: %s" % (NEWYEAR_RUNS, window * 1000, lo * 1000,
                                                          hi * 1000, outcomes), file=sys.stderr)


def wait_raw(t):
    """Waits until the program has put the terminal in raw mode; the time it saw that."""
    tty = t.tmux("display-message", "-p", "-t", t.target, "#{pane_tty}").strip()
    fd = os.open(tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        deadline = time.monotonic() + 30
        while termios.tcgetattr(fd)[3] & termios.ISIG:
            if time.monotonic() > deadline:
                raise AssertionError("the program never took the terminal:\n" + t.dump(t.screen()))
            time.sleep(0.0002)
        return time.monotonic()
    finally:
        os.close(fd)


if __name__ == "__main__":
    unittest.main(verbosity=2)
