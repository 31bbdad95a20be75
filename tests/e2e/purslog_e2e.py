"""purslog in a real terminal: the form drawn at 80x25 and 80x24, one whole transaction
typed in and its exact line in purslog.dat, the screen at each dialog, the monochrome
option, and the ways out (the dialogs, Ctrl-C, SIGTERM, SIGHUP) leaving the terminal as
it was."""

import datetime
import os
import signal
import subprocess
import tempfile
import unittest

from tmux_harness import Terminal, golden

PURSLOG = os.environ["PURS_PURSLOG"]

ABBREVIATIONS = b"p p Postmaster\r\ni s stamps\r\nc c computer\r\nc o office\r\n"
HEADER = b"".join(b"header line %d\r\n" % n for n in range(1, 7))

# The day the screens below are kept for (the form shows its year, the dialogs its date).
DAY = "2026-03-14 12:00:00"
# The form of 2026 with question 1 asked, in colour and on a monochrome display.
FORM = golden("purslog_form")
FORM_MONO = golden("purslog_form_mono")
# The five answers of test_one_transaction_at_80x25 under the form, and the accept dialog.
ACCEPT = golden("purslog_accept")


class Purslog(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="purslog-e2e-")
        self.addCleanup(self.dir.cleanup)
        self.write("purslog.brf", ABBREVIATIONS)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def start(self, width=80, height=25, args=(), env=None, at=None):
        t = Terminal(width, height, name="purslog")
        self.addCleanup(t.close)
        t.start(PURSLOG, args, cwd=self.dir.name, env=env, at=at)
        return t

    def test_one_transaction_at_80x25(self):
        self.write("purslog.dat", HEADER)
        t = self.start(at=DAY)
        # The screen reaches the terminal top to bottom: wait for its lowest row.
        self.assertEqual(t.wait_until(lambda r: r[15] == FORM[15], "the form"), FORM)
        # Enter (today), 47.5 Enter, p Enter, s Enter, o Enter, y, n: 14 keystrokes.
        t.send("Enter")
        t.wait_for("2.  Amount was?", row=8)
        t.type("47.5")
        t.send("Enter")
        t.wait_for("3.  Person paid was?", row=10)
        for answer, row in (("p", 12), ("s", 14)):
            t.type(answer)
            t.send("Enter")
            t.wait_for("was?", row=row)
        t.type("o")
        t.send("Enter")
        # Row 23 is the last one the dialog draws: once it shows, so do the rows above.
        rows = t.wait_for("or press <Enter> key", row=23)
        self.assertEqual(rows, ACCEPT)  # the answers expanded, on the date of the day
        self.assertEqual(self.read("purslog.dat"), HEADER)
        t.send("y")
        t.wait_for("Another transaction?", row=22)
        line = b" Mar  14" + b"47.50".rjust(15) + b"   Postmaster".ljust(27) + b"   stamps".ljust(15) + b"   office".ljust(15)
        self.assertEqual(self.read("purslog.dat"), HEADER + line + b"\r\n")
        t.send("n")
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()
        self.assertEqual(self.read("purslog.brf"), ABBREVIATIONS)

    def test_form_and_dialogs_fit_80x24(self):
        t = self.start(80, 24)
        rows = t.wait_for("1.  Date was?", row=6)
        self.assertIn("Cash Expense Record", rows[2])
        for _ in range(5):
            t.send("Enter")
        rows = t.wait_for("or press <Enter> key", row=23)
        self.assertIn("Accept transaction?", rows[21])
        t.send("n")
        rows = t.wait_for("   or press <Enter> key", row=23)
        self.assertIn("Press <r> key to redo answers", rows[21])
        t.send("r")
        t.wait_gone("Press <q> key to quit")
        for _ in range(5):
            t.send("Enter")
        t.wait_for("Accept transaction?", row=22)
        t.send("y")
        t.wait_for("Another transaction?", row=22)
        # The first save starts the ledger with six header lines, the year in the first.
        lines = self.read("purslog.dat").split(b"\r\n")
        self.assertEqual(len(lines), 8)
        self.assertEqual(lines[0][17:21], b"%d" % datetime.date.today().year)
        self.assertEqual(len(lines[6]), 80)
        t.send("y")
        t.send("Escape")  # restart at question 1: nothing changes on screen, no end
        t.send("C-c")
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()

    def test_monochrome_option_with_new_year(self):
        first = b"Cash record year 1991, dollars"
        assert first[17:21] == b"1991"
        self.write("purslog.dat", first + b"\r\n" + HEADER.split(b"\r\n", 1)[1] + b"old record\r\n")
        t = self.start(args=["m", "NEW"], at=DAY)
        # The monochrome frame is solid.
        self.assertEqual(t.wait_until(lambda r: r[15] == FORM_MONO[15], "the form"), FORM_MONO)
        self.assertEqual(self.read("purslog.dat"),
                         first[:17] + b"2026" + first[21:] + b"\r\n" + HEADER.split(b"\r\n", 1)[1])
        t.send("Escape")
        t.send("C-c")
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()

    def test_signals_leave_the_terminal_sane_and_the_files_whole(self):
        for signum, status in ((signal.SIGTERM, 128 + signal.SIGTERM), (signal.SIGHUP, 128 + signal.SIGHUP),
                               (signal.SIGINT, 0)):
            with self.subTest(signal=signum):
                self.write("purslog.dat", HEADER)
                t = self.start()
                t.wait_for("Date was?")
                for _ in range(5):
                    t.send("Enter")
                t.wait_for("Accept transaction?")
                t.signal(signum)
                self.assertEqual(t.wait_exit(), status)
                t.assert_sane()
                self.assertEqual(self.read("purslog.dat"), HEADER)
                self.assertEqual(self.read("purslog.brf"), ABBREVIATIONS)

    def test_a_code_added_meanwhile_is_found_when_the_answers_are_redone(self):
        """purslog.brf is read once for a round of answers: a code that another program adds
        while they are typed is found in the next round."""
        self.write("purslog.dat", HEADER)
        t = self.start(at=DAY)
        for round, item in ((1, "z"), (2, "zebra")):
            t.wait_for("1.  Date was?", row=6)
            t.send("Enter")
            t.wait_for("2.  Amount was?", row=8)
            t.type("5")
            t.send("Enter")
            t.wait_for("3.  Person paid was?", row=10)
            t.type("p")
            t.send("Enter")
            t.wait_for("4.  Item was?", row=12)
            if round == 1:
                self.write("purslog.brf", ABBREVIATIONS + b"i z zebra\r\n")
            t.type("z")
            t.send("Enter")
            t.wait_for("5.  Category was?", row=14)
            t.type("o")
            t.send("Enter")
            rows = t.wait_for("or press <Enter> key", row=23)
            self.assertEqual(rows[19][:65].split(), ["Mar", "14", "$5.00", "Postmaster", item])
            t.send("n")
            t.wait_for("Press <r> key to redo answers", row=22)
            t.send("r" if round == 1 else "q")
        self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("purslog.dat"), HEADER)

    def test_refuses_to_run_off_a_terminal(self):
        result = subprocess.run([PURSLOG], stdin=subprocess.DEVNULL, capture_output=True,
                                cwd=self.dir.name, timeout=30)
        self.assertNotEqual(result.returncode, 0)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(len(result.stderr.decode().strip().splitlines()), 1)
        self.assertIn(b"terminal", result.stderr)


if __name__ == "__main__":
    unittest.main()
