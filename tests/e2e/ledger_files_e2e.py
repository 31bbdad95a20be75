"""purslog and its two files as a user meets them when they are not what they seem: a
ledger that is only an end mark, or that hides lines after one; a FIFO or a device where
a file belongs; a ledger another program holds locked (the wait, Escape, the lock let go,
Ctrl-C, SIGTERM); and definitions with "," and '"' followed by later definitions and
look-ups. Every time the user is told on the screen, nothing hangs, and the files hold
exactly what was saved."""

import os
import signal
import subprocess
import sys
import tempfile
import unittest

from ledger_model import (ABBREVIATIONS, HEADER, Form, another_shown, check_ledger, fresh_form,
                          record, row21, years_now)
from tmux_harness import Terminal

PURSLOG = os.environ["PURS_PURSLOG"]

ANSWERS = ["3/5", "12.5", "p", "s", "o"]
LINE = record("3/5", "12.5", "Postmaster", "stamps", "office")
PROMPT_TEXT = "Press any key to continue"

# Holds an exclusive flock on a file (the lock the recorder takes) until its input closes.
HOLDER = ("import fcntl, sys\n"
          "f = open(sys.argv[1], 'rb')\n"
          "fcntl.flock(f, fcntl.LOCK_EX)\n"
          "print('locked', flush=True)\n"
          "sys.stdin.read()\n")


class LedgerFiles(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="files-e2e-")
        self.addCleanup(self.tmp.cleanup)
        self.dir = self.tmp.name
        self.dat = os.path.join(self.dir, "purslog.dat")
        self.brf = os.path.join(self.dir, "purslog.brf")
        self.write(self.brf, ABBREVIATIONS)

    def write(self, path, data):
        with open(path, "wb") as f:
            f.write(data)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def start(self, args=()):
        t = Terminal(80, 25, name="files")
        self.addCleanup(t.close)
        t.start(PURSLOG, args, cwd=self.dir)
        return t, Form(t)

    def on_row21(self, t, text):
        return t.wait_until(lambda rows: rows[20] == row21(text), "row 21 to read %r" % text)

    def end(self, t, key="n"):
        t.send(key)
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()

    def listing(self):
        """purslog list: the first page, then a key ends it."""
        t, _ = self.start(["list"])
        rows = t.wait_for(PROMPT_TEXT, row=24)
        self.end(t, "x")
        return rows

    def hold_lock(self, path):
        """Another program holding the file's lock; closing its input lets go."""
        holder = subprocess.Popen([sys.executable, "-c", HOLDER, path], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.stdin.close)
        self.assertEqual(holder.stdout.readline(), b"locked\n")
        return holder

    # -- an end mark --------------------------------------------------------------------

    def test_a_ledger_of_only_an_end_mark_is_a_new_ledger(self):
        self.write(self.dat, b"\x1a")  # as some DOS editors save an empty file
        t, form = self.start()
        rows = form.answers(ANSWERS)
        self.assertEqual(rows[20], " " * 80)
        form.accept()
        self.end(t)
        self.assertEqual(check_ledger(self.read(self.dat), years_now()), [LINE])
        rows = self.listing()
        self.assertEqual(rows[3], LINE.decode("cp437").ljust(80))

    def test_lines_after_an_end_mark_are_told_and_the_record_goes_before_them(self):
        hidden = record("1/2", "99", "Hidden Shop", "x", "y") + b"\r\n"
        self.write(self.dat, HEADER + b"\x1a" + hidden)
        notice = "purslog.dat: lines from 7 on follow an end mark (Ctrl-Z): unread"
        t, form = self.start()
        form.wait(fresh_form, "the form")
        self.on_row21(t, notice)
        form.answers(ANSWERS)
        form.accept()
        self.end(t)
        self.assertEqual(self.read(self.dat), HEADER + LINE + b"\r\n\x1a" + hidden)
        rows = self.listing()
        self.assertEqual(rows[3], LINE.decode("cp437").ljust(80))
        self.assertEqual(rows[4], ("  purslog.dat: lines from 8 on follow an end mark (Ctrl-Z): unread").ljust(80))
        self.assertEqual(rows[5], " " * 80)

    # -- no regular file ------------------------------------------------------------------

    def test_a_fifo_in_place_of_the_ledger_never_hangs(self):
        os.mkfifo(self.dat)  # nothing ever writes to it
        rows = self.listing()
        self.assertEqual(rows[3], "  purslog.dat is not a regular file".ljust(80))

        t, form = self.start()
        form.wait(fresh_form, "the form")
        self.on_row21(t, "purslog.dat is not a regular file")
        form.answers(ANSWERS)
        form.accept()
        self.on_row21(t, "Transaction NOT SAVED in purslog.dat: is not a regular file")
        self.end(t)

        t, form = self.start(["NEW"])
        form.wait(fresh_form, "the form")
        self.on_row21(t, "New year NOT started, purslog.dat unchanged: is not a regular file")
        t.send("C-c")
        self.assertEqual(t.wait_exit(), 0)
        self.assertTrue(os.path.exists(self.dat) and not os.path.isfile(self.dat))
        self.assertEqual(sorted(os.listdir(self.dir)), ["purslog.brf", "purslog.dat"])

    def test_an_endless_device_and_a_fifo_of_codes_are_refused_at_once(self):
        os.symlink("/dev/zero", self.dat)
        rows = self.listing()
        self.assertEqual(rows[3], "  purslog.dat is not a regular file".ljust(80))

        os.unlink(self.dat)
        os.unlink(self.brf)
        os.mkfifo(self.brf)
        t, form = self.start()
        form.answers(ANSWERS[:3])
        self.on_row21(t, "Code p NOT LOOKED UP in purslog.brf: is not a regular file")
        form.answer(3, "x/Xylophone")
        self.on_row21(t, "Code x NOT SAVED in purslog.brf: is not a regular file")
        form.answer(4, "o")
        form.accept()
        self.end(t)
        self.assertEqual(check_ledger(self.read(self.dat), years_now()),
                         [record("3/5", "12.5", "p", "Xylophone", "o")])

    # -- a lock another program holds -------------------------------------------------------

    WAITING = "Waiting for purslog.dat: in use by another program; Esc gives up"

    def locked_at_accept(self):
        self.write(self.dat, HEADER)
        holder = self.hold_lock(self.dat)
        t, form = self.start()
        form.answers(ANSWERS)
        t.send("y")
        self.on_row21(t, self.WAITING)
        return t, form, holder

    def test_the_wait_is_shown_and_ends_when_the_lock_is_let_go(self):
        t, form, holder = self.locked_at_accept()
        self.assertEqual(self.read(self.dat), HEADER)
        holder.stdin.close()
        rows = form.wait(another_shown, "the another-transaction dialog")
        self.assertEqual(rows[20], " " * 80)
        self.assertEqual(self.read(self.dat), HEADER + LINE + b"\r\n")
        self.end(t)

    def test_escape_gives_up_and_says_not_saved(self):
        t, form, holder = self.locked_at_accept()
        t.send("Escape")
        form.wait(another_shown, "the another-transaction dialog")
        self.on_row21(t, "Transaction NOT SAVED in purslog.dat: in use by another program; gave up")
        self.assertEqual(self.read(self.dat), HEADER)
        # Once the other program lets go, the next transaction is saved.
        holder.stdin.close()
        holder.wait()
        form.another()
        form.answers(ANSWERS)
        form.accept()
        self.end(t)
        self.assertEqual(self.read(self.dat), HEADER + LINE + b"\r\n")

    def test_ctrl_c_and_sigterm_still_end_the_run_and_say_not_saved(self):
        words = "purslog: Transaction NOT SAVED in purslog.dat: the run ended while another program held it"
        for way, status in (("Ctrl-C", 0), ("SIGTERM", 128 + signal.SIGTERM)):
            with self.subTest(way=way):
                t, form, holder = self.locked_at_accept()
                try:
                    if way == "Ctrl-C":
                        t.send("C-c")
                    else:
                        t.signal(signal.SIGTERM)
                    self.assertEqual(t.wait_exit(), status)
                    t.assert_sane()
                    # 90 characters: the terminal wraps them onto a second row.
                    t.wait_until(lambda rows: words in "".join(rows), "the words on standard error")
                    self.assertEqual(self.read(self.dat), HEADER)
                finally:
                    # Let go even when a check failed, or the next run would wait for ever.
                    holder.stdin.close()
                    holder.wait()

    def test_the_new_year_waits_for_the_same_lock(self):
        self.write(self.dat, HEADER + LINE + b"\r\n")
        holder = self.hold_lock(self.dat)
        t, form = self.start(["NEW"])
        self.on_row21(t, self.WAITING)
        self.assertEqual(self.read(self.dat), HEADER + LINE + b"\r\n")
        holder.stdin.close()
        form.wait(lambda rows: fresh_form(rows) and rows[20] == " " * 80, "the form without a notice")
        self.assertEqual(check_ledger(self.read(self.dat), years_now()), [])
        t.send("C-c")
        self.assertEqual(t.wait_exit(), 0)

    # -- definitions with a comma or a double quote ---------------------------------------------

    def test_commas_and_quotes_in_definitions(self):
        t, form = self.start()
        form.answers(["3/5", "1"])
        # A comma and a quote together cannot be stored: refused before anything is written.
        form.answer(2, 'q/x,"y')
        self.on_row21(t, 'Code q NOT SAVED in purslog.brf: text with both , and " cannot be stored')
        self.assertEqual(self.read(self.brf), ABBREVIATIONS)
        form.answer(3, "j/Smith, John")  # a comma: written in quotes
        form.answer(4, 't/Toys "R" Us')  # a quote alone: written as typed
        form.accept()
        self.assertEqual(self.read(self.brf), ABBREVIATIONS + b'"i j Smith, John"\r\nc t Toys "R" Us\r\n')

        # Later definitions and look-ups all work, the new ones as typed.
        form.another()
        form.answers(["3/6", "2", "q/Quincy", "j", "t"])
        form.accept()
        form.another()
        form.answers(["3/7", "3", "q", "s", "t"])
        form.accept()
        self.end(t)
        self.assertEqual(check_ledger(self.read(self.dat), years_now()),
                         [record("3/5", "1", 'x,"y', "Smith, John", 'Toys "R" Us'),
                          record("3/6", "2", "Quincy", "Smith, John", 'Toys "R" Us'),
                          record("3/7", "3", "Quincy", "stamps", 'Toys "R" Us')])

    def test_a_quote_an_older_version_left_open_is_closed_first(self):
        # An earlier version stored q/x,"y as typed: the quote opened a record that ran on.
        self.write(self.brf, ABBREVIATIONS + b'p q x,"y\r\n')
        t, form = self.start()
        form.answers(["3/5", "1", "z/Zed", "s", "o"])
        form.accept()
        form.another()
        form.answers(["3/6", "2", "z", "s", "o"])
        form.accept()
        self.end(t)
        self.assertEqual(self.read(self.brf), ABBREVIATIONS + b'p q x,"y\r\n"\r\np z Zed\r\n')
        self.assertEqual(check_ledger(self.read(self.dat), years_now())[1],
                         record("3/6", "2", "Zed", "stamps", "office"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
