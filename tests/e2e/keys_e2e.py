"""Pastes and keys with no code page 437 form, as a user meets them in the three programs.

A paste (tmux paste-buffer -p, bracketed since the programs ask for it) types into the
answer being typed, as far as that answer takes keys, and never answers a dialog or ends
a program: the ledger holds only what was accepted with a typed key. A key whose
character has no CP437 form (a Cyrillic letter, the euro sign) is a key wherever any key
or any other key is asked for, and an answer shows that it was not taken. A terminal
that cannot hide its cursor has it parked on a cell that shows nothing."""

import os
import shutil
import tempfile
import unittest

from ledger_model import (ABBREVIATIONS, HEADER, Form, accept_shown, another_shown, asked,
                          fresh_form, record, redo_shown)
from tmux_harness import Terminal

PURSLOG = os.environ["PURS_PURSLOG"]
PURSHELP = os.environ["PURS_PURSHELP"]
VELLORIX = os.environ["PURS_VELLORIX"]

SENTENCE = "Hardware store on Main Street: 3 boxes of screws and 2 hammers, paid cash"
NOT_TAKEN = " That character cannot be stored "
NO_GLYPH_KEYS = ["Ж", "€", "λ"]


class Keys(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="keys-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.write("purslog.dat", HEADER)
        self.write("purslog.brf", ABBREVIATIONS)

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def ledger(self):
        with open(os.path.join(self.dir, "purslog.dat"), "rb") as f:
            return f.read()

    def open(self, program, args=(), height=25, term="xterm-256color"):
        t = Terminal(80, height, name="keys")
        self.addCleanup(t.close)
        t.start(program, args, cwd=self.dir, term=term)
        return t

    def left_cleanly(self, t):
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()
        t.assert_paste_mode_off()

    def settled_after_paste(self, t, text):
        t.paste(text)
        return t.wait_stable(quiet=0.5)

    def test_a_paste_types_into_the_answer_only(self):
        t = self.open(PURSLOG)
        form = Form(t)
        form.wait(fresh_form, "a fresh form")
        # Each answer takes the paste up to its line end, or as far as it takes keys.
        for n, (paste, shown) in enumerate([("3/5\nyyyy\n", "3/5"), ("12.5\n\n", "12.5"),
                                            (SENTENCE, SENTENCE[:25]), ("s\ny", "s"),
                                            ("o\r y y", "o")]):
            with self.subTest(question=n + 1):
                rows = self.settled_after_paste(t, paste)
                row = 6 + 2 * n
                self.assertEqual(rows[row - 1][36:36 + len(shown) + 2], shown + "█ ")
                self.assertTrue(asked(n)(rows))
                if n < 4:
                    self.assertFalse(asked(n + 1)(rows), "the paste ended the answer")
                self.assertFalse(accept_shown(rows))
                t.send("Enter")
                form.wait(asked(n + 1) if n < 4 else accept_shown, "the next step")
        stored = record("3/5", "12.5", SENTENCE[:25], "stamps", "office") + b"\r\n"

        # No paste answers a dialog, whatever it holds.
        for paste in ("y", "yyyyyyyyyyyyyyyyyyyy", SENTENCE, "\n"):
            rows = self.settled_after_paste(t, paste)
            self.assertTrue(accept_shown(rows), paste)
        self.assertEqual(self.ledger(), HEADER)
        form.accept("y")
        self.assertEqual(self.ledger(), HEADER + stored)
        for paste in ("y", " ", "yyyy\nyyyy"):
            self.assertTrue(another_shown(self.settled_after_paste(t, paste)), paste)
        form.another("y")
        form.answers(["", "1", "p", "", ""])
        form.refuse("n")
        for paste in ("r", "q", " \n"):
            self.assertTrue(redo_shown(self.settled_after_paste(t, paste)), paste)
        t.send("q")
        self.left_cleanly(t)
        self.assertEqual(self.ledger(), HEADER + stored)

    def test_a_paste_that_holds_its_own_end_mark_stays_a_paste(self):
        # A clipboard may hold ESC [ 201 ~ itself; what follows it in the same burst is still
        # the paste: it answers no question, accepts nothing and ends nothing.
        t = self.open(PURSLOG)
        form = Form(t)
        form.answers(["", "1"])
        rows = self.settled_after_paste(t, "Corner Grocer\x1b[201~\rs\ro\ryn")
        self.assertTrue(asked(2)(rows), Terminal.dump(rows))
        self.assertFalse(asked(3)(rows), "the paste ended the answer")
        self.assertEqual(rows[9][36:51], "Corner Grocer█ ")  # taken up to the pasted Escape
        t.send("Enter")
        form.wait(asked(3), "question 4")
        t.send("C-c")
        self.left_cleanly(t)
        self.assertEqual(self.ledger(), HEADER)

    def test_a_paste_never_ends_a_viewer(self):
        t = self.open(PURSHELP)
        t.wait_for("Press number key for section desired")
        menu = t.wait_stable(quiet=0.3)
        self.assertEqual(self.settled_after_paste(t, "q2\n"), menu)
        t.type("q")
        self.left_cleanly(t)

        t = self.open(VELLORIX)
        t.wait_for("Press any key to continue")
        page = t.wait_stable(quiet=0.3)
        self.assertEqual(self.settled_after_paste(t, "  q"), page)
        t.send("C-c")
        self.left_cleanly(t)

    def test_an_answer_shows_a_character_it_cannot_store(self):
        t = self.open(PURSLOG)
        form = Form(t)
        form.answers(["", "1"])
        t.type("x" + NO_GLYPH_KEYS[0])
        rows = t.wait_for(NOT_TAKEN, row=11)
        self.assertEqual(rows[9][36:39], "x█ ")
        t.type("y")
        rows = t.wait_for("xy█", row=10)
        blank = " " * len(NOT_TAKEN)
        self.assertEqual(rows[10][36:36 + len(blank)], blank)  # the notice goes with the next key
        rows = self.settled_after_paste(t, "z€w")
        self.assertEqual(rows[10][36:36 + len(NOT_TAKEN)], NOT_TAKEN)
        self.assertEqual(rows[9][36:40], "xyz█")
        t.send("Enter")
        form.wait(asked(3), "question 4")
        self.assertEqual(t.row(11)[36:36 + len(blank)], blank)
        t.send("C-c")
        self.left_cleanly(t)

    def test_a_character_without_cp437_form_is_any_other_key_in_purslog(self):
        # (how to reach the dialog, the key, records stored when the run ends)
        for dialog, reach, stored in [
                ("accept", lambda form: None, 0),
                ("another", lambda form: form.accept("y"), 1),
                ("redo", lambda form: form.refuse("n"), 0)]:
            for key in NO_GLYPH_KEYS:
                with self.subTest(dialog=dialog, key=key):
                    self.write("purslog.dat", HEADER)
                    t = self.open(PURSLOG)
                    form = Form(t)
                    form.answers(["3/5", "2", "p", "s", "o"])
                    reach(form)
                    t.type(key)
                    self.left_cleanly(t)
                    line = record("3/5", "2", "Postmaster", "stamps", "office") + b"\r\n"
                    self.assertEqual(self.ledger(), HEADER + line * stored)

    def test_a_character_without_cp437_form_turns_the_listing_page(self):
        lines = b"".join(record("1/%d" % (d % 28 + 1), "%d.00" % d, "Grocer", "Food", "Home") + b"\r\n"
                         for d in range(25))
        self.write("purslog.dat", HEADER + lines)
        t = self.open(PURSLOG, ["list"])
        first = t.wait_for("Press any key to continue", row=24)
        t.type("Ж")
        t.wait_until(lambda rows: rows != first, "the next page")
        t.type("€")
        self.left_cleanly(t)

    def test_a_character_without_cp437_form_in_purshelp(self):
        t = self.open(PURSHELP)
        t.wait_for("Press number key for section desired")
        t.type("Ж")  # not a digit: the program ends
        self.left_cleanly(t)

        t = self.open(PURSHELP)
        t.wait_for("Press number key for section desired")
        t.type("3")
        t.wait_for("Press any key to continue", row=24)
        t.type("€")  # any key: page 2, the end of the section
        t.wait_for("Press q (or Q) to quit")
        t.type("λ")  # any other key: the end
        self.left_cleanly(t)

    def test_a_character_without_cp437_form_in_vellorix(self):
        t = self.open(VELLORIX)
        for page in range(12):
            before = t.wait_for("Press any key to continue", row=24)
            t.type(NO_GLYPH_KEYS[page % 3])
            t.wait_until(lambda rows: rows != before, "page %d" % (page + 2))
        t.wait_for("Press <q> (or Q) to quit.", row=24)
        t.type("Ж")
        self.left_cleanly(t)

    def test_a_cursor_that_cannot_be_hidden_covers_nothing(self):
        # vt100 has no way to hide the cursor; each program's hidden cursor is parked.
        for height in (24, 25, 26):
            with self.subTest(height=height):
                t = self.open(PURSLOG, height=height, term="vt100")
                form = Form(t)
                rows = form.answers(["3/5", "2", "p", "s", "o"])
                row, column = t.cursor()
                if row <= len(rows):
                    self.assertEqual(rows[row - 1][column - 1], " ", Terminal.dump(rows))
                if height == 26:
                    self.assertEqual((row, column), (26, 1))
                t.send("C-c")
                self.left_cleanly(t)
                t = self.open(VELLORIX, height=height, term="vt100")
                rows = t.wait_for("Press any key to continue")
                row, column = t.cursor()
                self.assertEqual(rows[row - 1][column - 1] if row <= len(rows) else " ", " ",
                                 Terminal.dump(rows))
                t.send("C-c")
                self.left_cleanly(t)


if __name__ == "__main__":
    unittest.main(verbosity=2)
