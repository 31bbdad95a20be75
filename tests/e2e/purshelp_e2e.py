"""purshelp in a real terminal at 80x25 and 80x24: the menu, a one-page section, a section
over two pages with its continued heading, repeat, next, back to the menu, the tenth
section's "next", the ways out, and the terminal left as it was."""

import os
import signal
import unittest

from tmux_harness import Terminal, golden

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


# The menu: the ten section titles in the frame, the two prompts on row 24.
MENU = golden("purshelp_menu")

END_PROMPTS = [
    (" " * 7 + " Press r (or R) for repeat " + " " * 5 + " Press n (or N) for next section ").ljust(80),
    (" " * 7 + " Press m (or M) for menu   " + " " * 5 + " Press q (or Q) to quit          ").ljust(80),
]

# "2. Display": seven lines, one page, frame bottom row 19, prompts on rows 21 and 22.
DISPLAY = golden("purshelp_display")

ANY_KEY = (" " * 25 + " Press any key to continue ").ljust(80)
MISTAKE = "3. Correcting A Mistake"


class Purshelp(unittest.TestCase):
    def open(self, height=25, env=None):
        t = Terminal(80, height, name="manual")
        self.addCleanup(t.close)
        t.start(PURSHELP, env=env)
        t.wait_for("Press number key for section desired")
        return t

    def assert_left_cleanly(self, t):
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()

    def test_menu_sections_repeat_next_and_quit_at_80x25(self):
        t = self.open()
        self.assertEqual(t.wait_stable(quiet=0.3), MENU)
        self.assertEqual(t.press(text="2"), DISPLAY)

        first = t.press(text="n")  # on to "3. Correcting A Mistake", 9 + 7 text lines
        self.assertEqual(first[5:8], heading(MISTAKE, 26))
        self.assertEqual(first[21], BOTTOM)
        self.assertEqual(first[23], ANY_KEY)
        second = t.press(text=" ")
        self.assertEqual(second[2:5], heading(MISTAKE + " - continued", 20))
        self.assertEqual(second[14], panel())  # after the seventh line, on row 15
        self.assertEqual(second[16], BOTTOM)
        self.assertEqual(second[18:20], END_PROMPTS)
        self.assertEqual(t.press(text="r"), first)  # from page 1 again, no suffix
        self.assertEqual(t.press(text=" "), second)
        self.assertEqual(t.press(text="m"), MENU)

        t.press(text="9")  # the tenth section: four pages, then "next" is the menu
        for _ in range(3):
            page = t.press(text=" ")
            self.assertIn("9. Terms And Support - continued", page[3])
        self.assertEqual(page[13], BOTTOM)  # four lines on the last page
        self.assertEqual(page[15:17], END_PROMPTS)
        self.assertEqual(t.press(text="n"), MENU)

        t.type("q")
        self.assert_left_cleanly(t)
        self.assertEqual(t.screen(), [BLANK] * 25)

    def test_prompts_stay_on_screen_at_80x24(self):
        t = self.open(height=24)
        self.assertEqual(t.wait_stable(quiet=0.3), MENU[:24])  # row 25 is blank
        self.assertEqual(t.press(text="2"), DISPLAY[:24])

        # "5. Color Monitor" fills page 1 and puts its prompts on rows 24 and 25: the
        # terminal shows rows 2 to 25.
        t.press(text="m")
        colour = t.press(text="5")
        self.assertEqual(colour[0], SIDE)  # row 2
        self.assertEqual(colour[1], inside("  PURSLOG:  RECORD OF CASH EXPENSES  ", 22))
        self.assertEqual(colour[20], BOTTOM)  # row 22
        self.assertEqual(colour[22:24], END_PROMPTS)  # rows 24 and 25

        self.assertEqual(t.press(text="m"), MENU[:24])  # back to rows 1 to 24
        first = t.press(text="3")
        self.assertEqual(first[0], TOP)
        self.assertEqual(first[23], ANY_KEY)
        second = t.press(text=" ")
        self.assertEqual(second[18:20], END_PROMPTS)
        t.send("Escape")
        self.assert_left_cleanly(t)

    def test_extended_keys(self):
        t = self.open()
        t.press(text="3")
        second = t.press("Down")  # one key: page 2, nothing more
        self.assertEqual(second[18:20], END_PROMPTS)
        self.assertEqual(t.wait_stable(quiet=0.5), second)
        self.assertEqual(t.press("F1"), MENU)  # an extended key: the menu
        t.send("Up")  # at the menu it leaves, like q
        self.assert_left_cleanly(t)

    def test_monochrome_display_and_the_ways_out(self):
        t = self.open(env={"NO_COLOR": "1"})
        rows = t.wait_stable(quiet=0.3)
        solid = " " + "█" * 77 + "  "  # the frame's top and bottom without half blocks
        self.assertEqual([rows[0], rows[21]], [solid, solid])
        self.assertEqual(rows[1:21] + rows[22:], MENU[1:21] + MENU[22:])
        t.press(text="0")
        t.send("C-c")
        self.assert_left_cleanly(t)

        t = self.open()
        t.press(text="4")
        t.signal(signal.SIGTERM)
        self.assertEqual(t.wait_exit(), 128 + signal.SIGTERM)
        t.assert_sane()


if __name__ == "__main__":
    unittest.main(verbosity=2)
