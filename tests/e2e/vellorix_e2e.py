"""vellorix in a real terminal: the title page and the thirteen pages of the catalogue at
80x25 and at 80x24 (where nothing the reader needs may fall off the screen), repeat, the
ways out, and the terminal left as it was."""

import os
import signal
import unittest

from tmux_harness import Terminal, golden

VELLORIX = os.environ["PURS_VELLORIX"]

TOP = " █" + "▄" * 76 + "█ "
SIDE = " ██" + " " * 74 + "██ "
BOTTOM = " █" + "▀" * 76 + "█ "


def panel(text=""):
    """A row of the text panel: the frame, the 67-column panel from column 7, the frame."""
    return " ██   " + (" " + text).ljust(67) + "    ██ "


# Page 1: the title, the credit and the first eleven lines, "Press any key" on row 24.
TITLE_PAGE = golden("vellorix_title_page")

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

    def read_to_the_end(self, t, height):
        pages = [t.wait_stable(quiet=0.3)]
        while END_PROMPT not in pages[-1][23]:
            self.assertLess(len(pages), 13, "more than thirteen pages")
            pages.append(t.press("Space"))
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
        second = t.press("Up")  # 0 and scan code 72 ("H") are one key
        self.assertEqual(t.wait_stable(quiet=0.5), second)  # and no further
        third = t.press("F1")
        self.assertNotEqual(third, second)
        for _ in range(10):
            t.press("Escape")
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
        t.press("Space")
        t.signal(signal.SIGTERM)
        self.assertEqual(t.wait_exit(), 128 + signal.SIGTERM)
        t.assert_sane()


if __name__ == "__main__":
    unittest.main(verbosity=2)
