"""purslog over the turn of the year, its clock set by faketime: a record on 30 December,
the notice on 2 January that the ledger is of last year (in colour and on a monochrome
display), then purslog NEW, which keeps last year in purslog-2026.dat before it cuts the
ledger, and a record of the new year. Both files are checked as bytes."""

import os
import shutil
import tempfile
import unittest

from ledger_model import Form, fresh_form, record
from tmux_harness import Terminal, golden

PURSLOG = os.environ["PURS_PURSLOG"]

HEADER_REST = b"header 2\r\n\r\nheader 4\r\nheader 5\r\nheader 6\r\n"
LEDGER_2026 = b"Cash expenses of 2026, private\r\n" + HEADER_REST
DECEMBER = record("12/30", "12.5", "Corner Grocer", "Food", "Household") + b"\r\n"
JANUARY = record("1/2", "3", "Baker", "Bread", "Food") + b"\r\n"
NOTICE = "purslog.dat is the ledger of 2026, not 2027: purslog NEW starts 2027"
# The form of 2026 with question 1 asked; in 2027 the same with NOTICE on row 21, in colour
# and on a monochrome display.
FORM_2026 = golden("purslog_form")
LAST_YEAR = {False: golden("purslog_last_year"), True: golden("purslog_last_year_mono")}


class TurnOfTheYear(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="year-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.dat = os.path.join(self.dir, "purslog.dat")
        self.kept = os.path.join(self.dir, "purslog-2026.dat")

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def purslog(self, day, args=(), env=None):
        """purslog on the given day ("2026-12-30"), its form shown."""
        t = Terminal(80, 25, name="year")
        self.addCleanup(t.close)
        t.start(PURSLOG, args, cwd=self.dir, env=env, at=day + " 12:00:00")
        form = Form(t)
        return t, form, form.wait(fresh_form, "the form")

    def end(self, t):
        t.send("n")
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()

    def test_december_then_january_around_a_new_year(self):
        with open(self.dat, "wb") as f:
            f.write(LEDGER_2026)

        t, form, _ = self.purslog("2026-12-30")
        # The screen reaches the terminal top to bottom: wait for its lowest row.
        self.assertEqual(t.wait_until(lambda r: r[15] == FORM_2026[15], "the form"), FORM_2026)
        form.answers(["", "12.5", "Corner Grocer", "Food", "Household"])
        form.accept()
        self.end(t)
        self.assertEqual(self.read(self.dat), LEDGER_2026 + DECEMBER)

        # 2 January, before the new year: told, in colour and on a monochrome display.
        for env, band in (({}, "\x1b[97m\x1b[41m"), ({"NO_COLOR": "1"}, "\x1b[7m")):
            with self.subTest(env=env):
                t, form, rows = self.purslog("2027-01-02", env=env)
                self.assertEqual(t.wait_for(NOTICE, row=21), LAST_YEAR["NO_COLOR" in env])
                self.assertIn(band + "  " + NOTICE, t.screen(colours=True)[20])
                t.send("Escape")
                t.send("C-c")
                self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read(self.dat), LEDGER_2026 + DECEMBER)
        self.assertEqual(sorted(os.listdir(self.dir)), ["purslog.dat"])

        # purslog NEW: last year beside the ledger, then a record of the new year.
        t, form, rows = self.purslog("2027-01-02", ["NEW"])
        self.assertEqual(rows[20], " " * 80)
        self.assertEqual(self.read(self.kept), LEDGER_2026 + DECEMBER)
        self.assertEqual(self.read(self.dat), b"Cash expenses of 2027, private\r\n" + HEADER_REST)
        form.answers(["", "3", "Baker", "Bread", "Food"])
        rows = form.accept()
        self.assertEqual(rows[20], " " * 80)
        self.end(t)
        self.assertEqual(self.read(self.kept), LEDGER_2026 + DECEMBER)
        self.assertEqual(self.read(self.dat), b"Cash expenses of 2027, private\r\n" + HEADER_REST + JANUARY)
        self.assertEqual(sorted(os.listdir(self.dir)), ["purslog-2026.dat", "purslog.dat"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
