"""vellorix in a real terminal: the title page and the thirteen pages of the catalogue at
80x25 and at 80x24 (where nothing the reader needs may fall off the screen), repeat, the
ways out, and the terminal left as it was."""

import os
import signal
import unittest

from tmux_harness import Terminal

VELLORIX = os.environ["PURS_VELLORIX"]

TOP = " █" + "▄" * 76 + "█ "
SIDE = " ██" + " " * 74 + "██ "
BOTTOM = " █" + "▀" * 76 + "█ "


def panel(text=""):
    """A row of the text panel: the frame, the 67-column panel from column 7, the frame."""
    return " ██   " + (" " + text).ljust(67) + "    ██ "


TITLE_PAGE = [
    TOP,
    SIDE,
    " ██                   PROGRAMS FROM THE PURSLOG DEVELOPERS                   ██ ",
    SIDE,
    " ██               Catalogue written by the purslog developers                ██ ",
    SIDE,
    SIDE,
    panel(),
    panel("   The purslog developers are the small team that writes and"),
    panel("looks after the purslog suite: three full-screen text programs"),
    panel("for Linux terminals and a command-line exporter, kept in one"),
    panel("source tree and offered together under the MIT licence."),
    panel(),
    panel("   The suite exists to keep a record of cash spending with as few"),
    panel("keystrokes as possible. Each transaction is answered in a form of"),
    panel("five questions and stored as one fixed-column line of plain text,"),
    panel("so the ledger stays readable and can be corrected with any text"),
    panel("editor and carried into an accounting program."),
    panel(),
    panel(),
    SIDE,
    BOTTOM,
    " " * 80,
    " " * 25 + " Press any key to continue ".ljust(55),
    " " * 80,
]

# Page 13 ends with line 203, under a full frame, with the end prompts on row 24.
LAST_PAGE_END = [
    panel("        Terms"),
    panel("        " + "─" * 5),
    panel("Free of charge under the MIT licence: it may be used, copied,"),
    panel("changed, merged, published and passed on, so long as the"),
    panel("copyright and permission notice go with it. It comes with no"),
    panel("warranty of any kind."),
    panel(),
    SIDE,
    BOTTOM,
    " " * 80,
    " " * 8 + "  Press <r> (or R) for repeat  " + " " * 3 + "  Press <q> (or Q) to quit.  " + " " * 9,
]
END_PROMPT = "Press <r> (or R) for repeat"


class Vellorix(unittest.TestCase):
    def open(self, height=25, env=None):
        t = Terminal(80, height, name="catalogue")
        self.addCleanup(t.close)
        t.start(VELLORIX, env=env)
        t.wait_for("Press any key to continue")
        return t

    def turn(self, t, *keys):
        """Presses keys at "Press any key" and waits for the next page to settle."""
        before = t.screen()
        t.send(*keys)
        t.wait_until(lambda rows: rows != before, "the next page")
        return t.wait_stable(quiet=0.3)

    def read_to_the_end(self, t, height):
        pages = [t.wait_stable(quiet=0.3)]
        while END_PROMPT not in pages[-1][23]:
            self.assertLess(len(pages), 13, "more than thirteen pages")
            pages.append(self.turn(t, "Space"))
        self.assertEqual(len(pages), 13)
        for number, rows in enumerate(pages, 1):
            with self.subTest(page=number):
                self.assertEqual(len(rows), height)
                self.assertEqual(rows[0], TOP)  # the top row is never scrolled away
                self.assertEqual(rows[21], BOTTOM)
                if number < 13:
                    self.assertEqual(rows[23], TITLE_PAGE[23])
                if height == 25:
                    self.assertEqual(rows[24], " " * 80)
        self.assertEqual(pages[0][:24], TITLE_PAGE[:24])
        self.assertNotIn("PROGRAMS FROM", pages[1][2])  # the title is not repeated
        self.assertEqual(pages[1][2], panel())
        self.assertEqual(pages[-1][13:24], LAST_PAGE_END)
        return pages

    def test_whole_catalogue_repeat_and_quit_at_80x25(self):
        t = self.open()
        self.assertEqual(t.screen(), TITLE_PAGE)
        self.read_to_the_end(t, 25)
        t.type("r")
        t.wait_for("PROGRAMS FROM THE PURSLOG DEVELOPERS", row=3)
        self.assertEqual(t.wait_stable(quiet=0.3), TITLE_PAGE)
        self.read_to_the_end(t, 25)
        t.type("q")
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()

    def test_everything_needed_shows_at_80x24(self):
        t = self.open(height=24)
        self.read_to_the_end(t, 24)
        t.type("R")
        t.wait_for("PROGRAMS FROM THE PURSLOG DEVELOPERS", row=3)
        self.assertEqual(t.wait_stable(quiet=0.3), TITLE_PAGE[:24])
        self.read_to_the_end(t, 24)
        t.send("Enter")
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()

    def test_extended_keys_turn_one_page_and_leave_at_the_end(self):
        t = self.open()
        second = self.turn(t, "Up")  # 0 and scan code 72 ("H") are one key
        self.assertEqual(t.wait_stable(quiet=0.5), second)  # and no further
        third = self.turn(t, "F1")
        self.assertNotEqual(third, second)
        for _ in range(10):
            self.turn(t, "Escape")
        t.wait_for(END_PROMPT, row=24)
        t.send("IC")  # 0 then 82, the code of R: leaves all the same
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()

    def test_ctrl_c_and_sigterm_leave_the_terminal_sane(self):
        t = self.open()
        t.send("C-c")
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()
        t = self.open()
        self.turn(t, "Space")
        t.signal(signal.SIGTERM)
        self.assertEqual(t.wait_exit(), 128 + signal.SIGTERM)
        t.assert_sane()


if __name__ == "__main__":
    unittest.main(verbosity=2)
