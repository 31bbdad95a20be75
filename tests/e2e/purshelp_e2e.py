"""purshelp in a real terminal at 80x25 and 80x24: the menu, a one-page section, a section
over two pages with its continued heading, repeat, next, back to the menu, the tenth
section's "next", the ways out, and the terminal left as it was."""

import os
import signal
import unittest

from tmux_harness import Terminal

PURSHELP = os.environ["PURS_PURSHELP"]

TOP = " █" + "▄" * 75 + "█  "
SIDE = " ██" + " " * 73 + "██  "
BOTTOM = " █" + "▀" * 75 + "█  "
BLANK = " " * 80


def inside(text, column):
    """A row inside the frame with text starting at the given screen column."""
    return (" ██" + " " * (column - 4) + text).ljust(76) + "██  "


def panel(text=""):
    """A row of the text panel: one blank, the 65-column line, one blank, from column 7."""
    return inside((" " + text).ljust(67), 7)


def heading(title, top_row_text_column):
    width = len(title) + 4
    return [inside("┌" + "─" * width + "┐", top_row_text_column),
            inside("│  " + title + "  │", top_row_text_column),
            inside("└" + "─" * width + "┘", top_row_text_column)]


MENU_TITLES = ["0. Introduction", "1. Response To Questions", "2. Display",
               "3. Correcting A Mistake", "4. Short Cuts", "5. Color Monitor",
               "6. Location Of Files", "7. Listing Expenses", "8. New Year",
               "9. Terms And Support"]

MENU = ([TOP, SIDE,
         inside("  PURSLOG:  RECORD OF CASH EXPENSES  ", 24),
         SIDE,
         inside("Written by the purslog developers", 24),
         inside("Copyright (c) 2026 the purslog developers - MIT licence", 13),
         SIDE, SIDE, SIDE]
        + [inside("  " + ("  " + title).ljust(28) + "  ", 24) for title in MENU_TITLES]
        + [SIDE, SIDE, BOTTOM, BLANK,
           (" " * 6 + " Press number key for section desired " + " " * 4
            + " Press q (or Q) to quit. ").ljust(80),
           BLANK])

END_PROMPTS = [
    (" " * 7 + " Press r (or R) for repeat " + " " * 5 + " Press n (or N) for next section ").ljust(80),
    (" " * 7 + " Press m (or M) for menu   " + " " * 5 + " Press q (or Q) to quit          ").ljust(80),
]

# "2. Display": seven lines, one page, frame bottom row 19, prompts on rows 21 and 22.
DISPLAY = ([TOP, SIDE, inside("  PURSLOG:  RECORD OF CASH EXPENSES  ", 22), SIDE, SIDE]
           + heading("2. Display", 32)
           + [SIDE, panel()]
           + [panel(line) for line in [
               "     After the fifth answer the transaction is shown near the",
               "bottom of the screen, the way it will be stored: the date as a",
               "month abbreviation and a day (Mar 5), then the amount with its",
               "dollar sign, right-justified, then the person paid, the item and",
               "the category, left-justified, each under its own heading.  Check",
               "the line before you accept it (see section 3)."]]
           + [panel(), SIDE, BOTTOM, BLANK] + END_PROMPTS + [BLANK, BLANK, BLANK])

ANY_KEY = (" " * 25 + " Press any key to continue ").ljust(80)
MISTAKE = "3. Correcting A Mistake"


class Purshelp(unittest.TestCase):
    def open(self, height=25, env=None):
        t = Terminal(80, height, name="manual")
        self.addCleanup(t.close)
        t.start(PURSHELP, env=env)
        t.wait_for("Press number key for section desired")
        return t

    def press(self, t, key, literal=True):
        """Presses a key and waits until the screen has changed and settled."""
        before = t.screen()
        if literal:
            t.type(key)
        else:
            t.send(key)
        t.wait_until(lambda rows: rows != before, "the screen after %r" % key)
        return t.wait_stable(quiet=0.3)

    def assert_left_cleanly(self, t):
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()

    def test_menu_sections_repeat_next_and_quit_at_80x25(self):
        t = self.open()
        self.assertEqual(t.wait_stable(quiet=0.3), MENU)
        self.assertEqual(self.press(t, "2"), DISPLAY)

        first = self.press(t, "n")  # on to "3. Correcting A Mistake", 9 + 7 text lines
        self.assertEqual(first[5:8], heading(MISTAKE, 26))
        self.assertEqual(first[21], BOTTOM)
        self.assertEqual(first[23], ANY_KEY)
        second = self.press(t, " ")
        self.assertEqual(second[2:5], heading(MISTAKE + " - continued", 20))
        self.assertEqual(second[14], panel())  # after the seventh line, on row 15
        self.assertEqual(second[16], BOTTOM)
        self.assertEqual(second[18:20], END_PROMPTS)
        self.assertEqual(self.press(t, "r"), first)  # from page 1 again, no suffix
        self.assertEqual(self.press(t, " "), second)
        self.assertEqual(self.press(t, "m"), MENU)

        self.press(t, "9")  # the tenth section: four pages, then "next" is the menu
        for _ in range(3):
            page = self.press(t, " ")
            self.assertIn("9. Terms And Support - continued", page[3])
        self.assertEqual(page[13], BOTTOM)  # four lines on the last page
        self.assertEqual(page[15:17], END_PROMPTS)
        self.assertEqual(self.press(t, "n"), MENU)

        t.type("q")
        self.assert_left_cleanly(t)
        self.assertEqual(t.screen(), [BLANK] * 25)

    def test_prompts_stay_on_screen_at_80x24(self):
        t = self.open(height=24)
        self.assertEqual(t.wait_stable(quiet=0.3), MENU[:24])  # row 25 is blank
        self.assertEqual(self.press(t, "2"), DISPLAY[:24])

        # "5. Color Monitor" fills page 1 and puts its prompts on rows 24 and 25: the
        # terminal shows rows 2 to 25.
        self.press(t, "m")
        colour = self.press(t, "5")
        self.assertEqual(colour[0], SIDE)  # row 2
        self.assertEqual(colour[1], inside("  PURSLOG:  RECORD OF CASH EXPENSES  ", 22))
        self.assertEqual(colour[20], BOTTOM)  # row 22
        self.assertEqual(colour[22:24], END_PROMPTS)  # rows 24 and 25

        self.assertEqual(self.press(t, "m"), MENU[:24])  # back to rows 1 to 24
        first = self.press(t, "3")
        self.assertEqual(first[0], TOP)
        self.assertEqual(first[23], ANY_KEY)
        second = self.press(t, " ")
        self.assertEqual(second[18:20], END_PROMPTS)
        t.send("Escape")
        self.assert_left_cleanly(t)

    def test_extended_keys(self):
        t = self.open()
        self.press(t, "3")
        second = self.press(t, "Down", literal=False)  # one key: page 2, nothing more
        self.assertEqual(second[18:20], END_PROMPTS)
        self.assertEqual(t.wait_stable(quiet=0.5), second)
        self.assertEqual(self.press(t, "F1", literal=False), MENU)  # an extended key: the menu
        t.send("Up")  # at the menu it leaves, like q
        self.assert_left_cleanly(t)

    def test_monochrome_display_and_the_ways_out(self):
        t = self.open(env={"NO_COLOR": "1"})
        rows = t.wait_stable(quiet=0.3)
        solid = " " + "█" * 77 + "  "  # the frame's top and bottom without half blocks
        self.assertEqual([rows[0], rows[21]], [solid, solid])
        self.assertEqual(rows[1:21] + rows[22:], MENU[1:21] + MENU[22:])
        self.press(t, "0")
        t.send("C-c")
        self.assert_left_cleanly(t)

        t = self.open()
        self.press(t, "4")
        t.signal(signal.SIGTERM)
        self.assertEqual(t.wait_exit(), 128 + signal.SIGTERM)
        t.assert_sane()


if __name__ == "__main__":
    unittest.main(verbosity=2)
