"""purslog's listing and new-year modes in a real terminal: the pages of a ledger at
80x25 and 80x24, the prompt and the way out, the directory option, Ctrl-C, and the bytes
of purslog.dat after "purslog NEW"."""

import os
import shutil
import tempfile
import time
import unittest

from tmux_harness import Terminal, golden

PURSLOG = os.environ["PURS_PURSLOG"]

HEADER = b"Cash expenses of 1991, private\r\n" + b"".join(
    b"header %d\r\n" % n for n in range(2, 7))


def record(n, person=b"Corner Grocer"):
    """A record line as the entry form writes it: 80 characters in six fields."""
    return (b" Mar" + str(n % 28 + 1).encode().rjust(4) + (b"%d.50" % n).rjust(15)
            + (b"   " + person).ljust(27) + b"   Food".ljust(15) + b"   Household".ljust(15))


def shown(line):
    """A record line as the screen shows it (CP437 to Unicode for the bytes used here)."""
    return line.decode("cp437")


PROMPT_TEXT = "Press any key to continue"

# The day the pages are kept for: their title holds its year.
DAY = "2026-03-14 12:00:00"
# No ledger: only the prompt.
PROMPT_ONLY = golden("purslog_list_none")


def year():
    return time.strftime("%Y")


class Listing(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="listing-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        # A directory whose path holds no "m": the first "m" of a command line is the
        # monochrome option, wherever it stands.
        self.ledger = os.path.join(self.dir, "ledger")
        os.mkdir(self.ledger)

    def put(self, directory, data):
        with open(os.path.join(directory, "purslog.dat"), "wb") as f:
            f.write(data)

    def read(self, directory):
        with open(os.path.join(directory, "purslog.dat"), "rb") as f:
            return f.read()

    def run_purslog(self, args, height=25, cwd=None, at=None):
        t = Terminal(80, height, name="listing")
        self.addCleanup(t.close)
        years = {year()}  # the year of the program's today: the one at start or a later one
        t.start(PURSLOG, args, cwd=cwd or self.dir, env={"TZ": os.environ.get("TZ")}, at=at)
        return t, years

    def cursor_visible(self, t):
        return t.tmux("display-message", "-p", "-t", t.target, "#{cursor_flag}").strip() == "1"

    def end(self, t, *keys):
        t.send(*keys)
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()

    def test_pages_of_a_ledger_and_the_way_out(self):
        lines = [record(n) for n in range(1, 26)]
        lines[2] = record(3, b"Caf\x82 Sol\x81")  # CP437 letters shown as Unicode
        data = HEADER + b"".join(line + b"\r\n" for line in lines) + b"\x1a" + record(99)
        self.put(self.ledger, data)
        for height in (25, 24):
            with self.subTest(height=height):
                t, _ = self.run_purslog(["list", "-ledger/"], height, at=DAY)
                # Records 1 to 20 (the third with CP437 letters), "Press any key" on row 24.
                screen = t.wait_for(PROMPT_TEXT, row=24)
                self.assertEqual(screen, golden("purslog_list_first", height=height))
                self.assertFalse(self.cursor_visible(t))
                # An extended key turns the page too: records 21 to 25, then the line the
                # end mark hides is told (header 6 lines and 25 records: it is line 32).
                self.assertEqual(t.press("Up"), golden("purslog_list_last", height=height))

                self.end(t, "x")
                self.assertEqual(t.screen(), [" " * 80] * height)
                self.assertEqual(self.read(self.ledger), data)

    def test_without_a_ledger_only_the_prompt(self):
        for args in (["list"], ["list", "-nowhere/"]):
            with self.subTest(args=args):
                t, _ = self.run_purslog(args)
                screen = t.wait_for(PROMPT_TEXT, row=24)
                self.assertEqual(screen, PROMPT_ONLY)
                self.end(t, "F1")
        self.assertEqual(os.listdir(self.dir), ["ledger"])  # listing creates nothing

    def test_absolute_directory_behind_the_monochrome_option(self):
        # The standalone "m" is taken as the option, so an "m" in the path stays put.
        self.put(self.ledger, HEADER + record(7) + b"\r\n")
        t, _ = self.run_purslog(["m", "list", "-" + self.ledger + "/"], cwd="/")
        screen = t.wait_for(PROMPT_TEXT, row=24)
        self.assertEqual(screen[3], shown(record(7)))
        self.end(t, "Enter")

    def test_ctrl_c_at_the_prompt_ends_the_run(self):
        self.put(self.dir, HEADER + b"".join(record(n) + b"\r\n" for n in range(1, 41)))
        t, _ = self.run_purslog(["list"])
        t.wait_for(PROMPT_TEXT, row=24)
        self.end(t, "C-c")

    def test_new_year_cuts_the_ledger_back_to_its_header(self):
        # Line ends as an editor on any system may leave them; an end mark after the data.
        old = (b"Cash expenses of 1991, private\nheader 2\r\nheader 3\rheader 4\n"
               b"header 5\r\nheader 6\n" + record(1) + b"\r\n" + record(2) + b"\n\x1a")
        self.put(self.dir, old)
        os.chmod(os.path.join(self.dir, "purslog.dat"), 0o640)
        t, years = self.run_purslog(["NEW"])
        t.wait_for("Date was?")
        years.add(year())
        data = self.read(self.dir)
        self.assertIn(data, [b"Cash expenses of %s, private\r\n" % y.encode() + HEADER[32:]
                             for y in years])
        self.assertEqual(os.stat(os.path.join(self.dir, "purslog.dat")).st_mode & 0o777, 0o640)
        # Last year is kept beside it, byte for byte, with the same mode; no temporary left.
        kept = os.path.join(self.dir, "purslog-1991.dat")
        with open(kept, "rb") as f:
            self.assertEqual(f.read(), old)
        self.assertEqual(os.stat(kept).st_mode & 0o777, 0o640)
        self.assertEqual(sorted(os.listdir(self.dir)), ["ledger", "purslog-1991.dat", "purslog.dat"])
        self.end(t, "C-c")

    def test_new_year_without_a_ledger_starts_one(self):
        t, years = self.run_purslog(["NEW"])
        t.wait_for("Date was?")
        years.add(year())
        lines = self.read(self.dir).split(b"\r\n")
        self.assertEqual(len(lines), 7)
        self.assertEqual(lines[6], b"")
        self.assertIn(lines[0], [b"Cash expenses in " + y.encode() for y in years])
        self.end(t, "C-c")

    def test_new_year_that_fails_says_so_and_changes_nothing(self):
        os.mkdir(os.path.join(self.dir, "purslog.dat"))  # a directory where the file belongs
        t, _ = self.run_purslog(["NEW"])
        t.wait_for("New year NOT started")
        self.assertTrue(os.path.isdir(os.path.join(self.dir, "purslog.dat")))
        self.assertEqual(sorted(os.listdir(self.dir)), ["ledger", "purslog.dat"])
        self.end(t, "C-c")


if __name__ == "__main__":
    unittest.main(verbosity=2)
