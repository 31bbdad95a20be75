"""The screen kit on a real terminal: kit_demo in tmux, its frame and glyphs, keys as PC
codes, the 24-row and too-small windows, and every way out leaving the terminal sane."""

import os
import re
import signal
import subprocess
import unittest

from tmux_harness import HarnessError, Terminal

DEMO = os.environ["PURS_KIT_DEMO"]

TOP = " █" + "▄" * 75 + "█"
SIDE = " ██" + " " * 73 + "██"
BOTTOM = " █" + "▀" * 75 + "█"
MONO_TOP = " █" + "█" * 75 + "█"
KEYS_ROW = 9
KEYS = " ██ Keys:  "


class KitDemo(unittest.TestCase):
    def open(self, width=80, height=25, args=(), env=None, term="xterm-256color"):
        t = Terminal(width, height, name="kit")
        self.addCleanup(t.close)
        t.start(DEMO, args, env=env, term=term)
        t.wait_for("Keys:")
        return t

    def press(self, t, codes, *keys, literal=None, row=KEYS_ROW):
        """Presses keys (or types literal) and waits until the codes so far show."""
        if literal is not None:
            t.type(literal)
        else:
            t.send(*keys)
        return t.wait_for(KEYS + " ".join(str(c) for c in codes), row=row)

    def test_frame_glyphs_and_keys_at_80x25(self):
        t = self.open()
        rows = t.screen()
        self.assertEqual(rows[0], TOP.ljust(80))
        self.assertEqual(rows[1], SIDE.ljust(80))
        self.assertEqual(rows[15], BOTTOM.ljust(80))
        self.assertEqual(rows[4], " ██ Colour flag: 1".ljust(76) + "██  ")
        self.assertIn(" ██ Glyphs: ☺☻♥♦♣♠ ░▒▓ ╔═╗║╚╝ éß£⌂ ", rows[6])
        self.assertEqual(rows[24], " Press q to end ".ljust(80))

        codes = []
        for keys, code, literal in [
                ((), 97, "a"), ((), 130, "é"), (("Up",), -72, None), (("F1",), -59, None),
                (("Escape",), 27, None), (("BSpace",), 8, None), (("Enter",), 13, None),
                (("M-a",), -30, None), (("C-Left",), -115, None), (("Home",), -71, None),
                (("F12",), -134, None), (("S-F1",), -84, None), (("DC",), -83, None)]:
            codes.append(code)
            self.press(t, codes, *keys, literal=literal)
        t.send("q")
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()

    def test_colours_reach_the_terminal(self):
        t = self.open()
        top = t.screen(colours=True)[0]
        # Yellow half blocks on red, in the terminal's own bright yellow and red.
        self.assertIn("\x1b[93m\x1b[41m\u2584", top)
        self.assertIn("\x1b[31m\x1b[40m\u2588", top)

    def test_no_color_is_a_monochrome_display(self):
        t = self.open(env={"NO_COLOR": "1"})
        rows = t.screen()
        self.assertEqual(rows[0], MONO_TOP.ljust(80))
        self.assertIn("Colour flag: 0", rows[4])
        coloured = "\n".join(t.screen(colours=True))
        for params in re.findall(r"\x1b\[([0-9;:]*)m", coloured):
            for p in params.replace(":", ";").split(";"):
                self.assertFalse(p.isdigit() and (30 <= int(p) <= 38 or 40 <= int(p) <= 48
                                                  or 90 <= int(p) <= 107),
                                 "colour in SGR %r" % params)
        self.assertIn("\x1b[7m", coloured)  # the footer in reverse video

    def test_ctrl_c_ends_with_exit_0(self):
        t = self.open()
        self.press(t, [97], literal="a")
        t.send("C-c")
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()

    def test_sigterm_restores_the_terminal_and_ends_by_the_signal(self):
        t = self.open()
        t.signal(signal.SIGTERM)
        self.assertEqual(t.wait_exit(), 128 + signal.SIGTERM)
        t.assert_sane()

    def test_sighup_restores_the_terminal(self):
        t = self.open()
        t.signal(signal.SIGHUP)
        self.assertEqual(t.wait_exit(), 128 + signal.SIGHUP)
        t.assert_sane()

    def test_crash_restores_the_terminal(self):
        t = self.open()
        t.signal(signal.SIGSEGV)
        self.assertEqual(t.wait_exit(), 128 + signal.SIGSEGV)
        t.assert_sane()

    def test_24_rows_show_the_bottom_row_when_it_is_used(self):
        t = self.open(height=24)
        rows = t.screen()
        self.assertEqual(len(rows), 24)
        self.assertEqual(rows[0], SIDE.ljust(80))      # screen row 2
        self.assertEqual(rows[14], BOTTOM.ljust(80))   # screen row 16
        self.assertEqual(rows[23], " Press q to end ".ljust(80))
        self.press(t, [-72], "Up", row=KEYS_ROW - 1)
        t.send("q")
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()

    def test_24_rows_show_the_top_row_when_the_bottom_one_is_empty(self):
        t = self.open(height=24, args=["--no-footer"])
        rows = t.screen()
        self.assertEqual(rows[0], TOP.ljust(80))
        self.assertEqual(rows[15], BOTTOM.ljust(80))
        self.assertEqual(rows[23], " " * 80)

    def test_too_small_window_shows_a_notice_until_resized(self):
        t = self.open()
        t.resize(60, 20)
        rows = t.wait_for("Please make the window")
        self.assertIn("80 x 24", "\n".join(rows))
        self.assertIn("or press Ctrl-C to leave", " ".join(r.strip() for r in rows if r.strip()))
        self.assertNotIn("█", "\n".join(rows))
        t.type("x")  # behind the notice, keys are not acted on
        t.resize(80, 25)
        rows = t.wait_for(TOP)
        self.assertEqual(rows[15], BOTTOM.ljust(80))
        self.assertEqual(rows[24], " Press q to end ".ljust(80))
        self.press(t, [-80], "Down")  # the next key is the first one shown
        t.resize(100, 30)
        rows = t.wait_for(" ██ Colour flag: 1")
        self.assertEqual(rows[0], TOP.ljust(100))
        t.send("C-c")
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()

    def test_ctrl_c_leaves_from_the_too_small_notice(self):
        t = self.open()
        t.resize(40, 10)
        t.wait_for("Ctrl-C")
        t.send("C-c")
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()
        t.assert_paste_mode_off()

    def test_without_utf8_lines_and_blocks_are_drawn_as_the_terminal_can(self):
        t = self.open(term="xterm", env={"LANG": "C"})
        rows = t.screen()
        self.assertEqual(rows[0], " " * 80)  # the frame's blocks are reverse-video blanks
        self.assertIn("Colour flag: 1", rows[4])
        self.assertIn("Glyphs: oo*`** aa# lqkxmj eB}^ ", rows[6])
        coloured = t.screen(colours=True)
        self.assertIn("7m", coloured[0])
        self.assertIn("\x0elqkxmj\x0f", coloured[6])  # line drawing in the ACS set
        self.assertTrue(all(ord(ch) < 128 for ch in "".join(coloured)))
        t.send("Up")
        t.wait_for("Keys:  -72", row=KEYS_ROW)

    def test_every_terminal_type_shows_the_same_screen(self):
        # Each entry draws with what it has (8 or 256 colours or none, erasing or not, an
        # alternate screen or not, a cursor that hides or not): the cells come out the
        # same, drawn whole and after changes (the footer hidden and shown again, with 24
        # rows the screen moving a row each time).
        def session(term, env=None):
            t = self.open(term=term, env=env)
            shots = [t.screen()]
            # In colour, PC black is black whatever the terminal's own background: no cell
            # is in that.
            if "Colour flag: 1" in shots[0][4]:
                self.assertNotIn("49m", "".join(t.screen(colours=True)), term)
            self.press(t, [97], literal="a")
            shots.append(t.screen())
            for height in (25, 24):
                if height == 24:
                    t.resize(80, 24)
                    shots.append(t.wait_until(lambda rows: len(rows) == 24 and "Press q" in rows[23],
                                              "the 24-row screen"))
                shots.append(t.press("f"))
                shots.append(t.press("f"))
            self.press(t, [97, -72], "Up", row=KEYS_ROW - 1)
            shots.append(t.screen())
            t.send("q")
            self.assertEqual(t.wait_exit(), 0)
            t.assert_sane()
            return shots

        colour = session("xterm-256color")
        # Without colour the frame is of full blocks only.
        as_mono = [[row.replace("\u2584", "\u2588").replace("\u2580", "\u2588").replace("flag: 1", "flag: 0")
                    for row in shot] for shot in colour]
        mono = {"NO_COLOR": "1"}
        for term, env, want in (("xterm", None, colour), ("screen", None, colour), ("tmux-256color", None, colour),
                                ("linux", None, colour), ("xterm-256color", mono, as_mono), ("vt100", None, as_mono),
                                ("screen", mono, as_mono)):
            with self.subTest(term=term, env=env):
                self.assertEqual(session(term, env), want)

    def test_a_terminal_that_cannot_place_the_cursor_is_refused(self):
        t = Terminal(80, 25, name="kit")
        self.addCleanup(t.close)
        t.start(DEMO, term="dumb")
        self.assertEqual(t.wait_exit(), 1)
        t.wait_for('kit_demo: the terminal type "dumb" cannot place the cursor')
        t.assert_sane()

    def test_a_wait_fails_at_once_with_the_message_of_a_program_that_has_ended(self):
        # As faketime does without a /dev/shm: a message on standard error, and the end.
        t = Terminal(80, 25, name="kit")
        self.addCleanup(t.close)
        t.start("/bin/sh", ["-c", "echo 'sem_open: Permission denied' >&2; exit 1"])
        with self.assertRaises(HarnessError) as caught:
            t.wait_for("Keys:")
        self.assertIn("the program ended (exit status 1) before 'Keys:'", str(caught.exception))
        self.assertIn("sem_open: Permission denied", str(caught.exception))

    def test_not_a_terminal(self):
        result = subprocess.run([DEMO], stdin=subprocess.DEVNULL, capture_output=True)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(),
                         "kit_demo: standard input and output must be a terminal\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
