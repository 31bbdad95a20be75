"""pursadd against the form it stands in for: one table of transactions typed through
purslog's form in a real terminal, on a few days set by faketime, and given to pursadd as
arguments with --today, each from the same purslog.brf in a fresh directory. purslog.dat
and purslog.brf must come out byte for byte the same, and the line pursadd prints must be
the one the form shows under its headings. The same table as a batch gives the same
bytes; a batch with one wrong line writes nothing."""

import difflib
import os
import shutil
import subprocess
import tempfile
import unittest

from ledger_model import Form
from tmux_harness import Terminal

PURSLOG = os.environ["PURS_PURSLOG"]
PURSADD = os.environ["PURS_PURSADD"]

# The form's limit for each answer; it takes one key more, and the key after that ends the
# answer as Enter does.
LIMITS = (12, 14, 24, 12, 12)

# The abbreviations file both start from: a code whose text holds a comma (so the record
# is quoted) and an item code defined twice, of which the first counts.
CODES = (b"p g Grocer\r\n"
         b"\"p b Bloggs, J.\"\r\n"
         b"i s stamps\r\n"
         b"c f food\r\n"
         b"c h household\r\n"
         b"i s soap\r\n")

# date, amount, person, item, category: the answers as they are typed, in full. The form
# gets as many characters of each as it takes, pursadd all of them.
ROWS = [
    # Today; codes of the file, among them the one defined twice and the quoted one.
    ("", "12.5", "g", "s", "f"),
    # Days back: within the month, over its start (from the 3rd), before 1 January (from
    # 3 January); a text with a comma.
    ("-6", "7", "b", "bread", "food"),
    ("-5", ".5", "Smith, Jones & Co", "milk", "f"),
    # A refund; a person code defined on the way.
    ("3/5", "-4", "m/Market Hall", "refund", "h"),
    # That code used; decimals cut to two; an item code whose text holds a comma.
    ("12/31", "1234.567", "m", "t/tea, loose", "h"),
    # Thousands separators; a person of 30 characters, an item of 14; a code whose text has an é.
    ("-40", "1234567.89", "Abcdefghijklmnopqrstuvwxyz1234", "dish detergent", "c/Café"),
    # m defined again: the answer is the new text, the look-ups after it keep the first.
    ("03/05", "3", "m/Market Square", "t", "c"),
    # Far back; a definition longer than the form takes, cut there; é as a code nothing
    # defines; £ in a text and as a code.
    ("-400", "0.99", "m", "d/dish detergent", "é"),
    ("3/5/26", "15", "Fish £ Chips", "d", "£/sterling"),
    # A definition cut just after a blank; an amount too wide for its 15 columns on screen.
    ("-1", "12345678901.5", "k/Kensington High Street Stores", "£", "office goods"),
    ("", "2", "k", "pens", "£"),
    # The glyphs code page 437 has for control bytes, typed as characters: the form takes
    # them; LF and byte 26 are stored as blanks.
    ("-2", "1", "☺ ○tab ◙lf →eof ⌂", "x", "f"),
]

# Today for each run: mid-month; the 3rd, for days back into February; 3 January, for days
# back before the year; 1 March of a leap year, for 29 February.
DAYS = ["2026-03-14", "2026-03-03", "2026-01-03", "2024-03-01"]


# Glyphs whose code page 437 byte is a control key's code: typed at the form, the keyboard
# reads them as that key. Each is typed in the middle of the category, "a" glyph "b", then
# y and n; last, the keys that end the run where those leave it still asking.
CONTROL_GLYPHS = [
    ("♪", b"\r", "Enter", ()),          # "b" answers the accept dialog, which ends the run
    ("◘", b"\b", "Backspace", ()),
    ("←", b"\x1b", "Escape", ("C-c",)),  # the form starts again at the date
    ("♥", b"\x03", "Ctrl-C", ()),        # the run ends there
]


def typed(answer, limit):
    """What the form is given of an answer: the characters it takes."""
    return answer[:limit + 1]


def batch_text(rows):
    return "".join("\t".join(row) + "\n" for row in rows)


def bytes_diff(what, form, adder):
    """A unified diff of two files' lines, each shown as a bytes literal; None is no file."""
    def lines(data):
        return ["(no file)"] if data is None else [repr(line) for line in data.splitlines(keepends=True)]
    return "\n".join(difflib.unified_diff(lines(form), lines(adder), "%s (the form)" % what,
                                          "%s (pursadd)" % what, lineterm=""))


class FormAndPursadd(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="pursadd-e2e-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def fresh(self, name):
        """A directory holding CODES as purslog.brf and no ledger."""
        path = os.path.join(self.root, name)
        os.mkdir(path)
        with open(os.path.join(path, "purslog.brf"), "wb") as f:
            f.write(CODES)
        return path

    @staticmethod
    def files(directory):
        """purslog.dat and purslog.brf as bytes, None for a file that is not there."""
        data = []
        for name in ("purslog.dat", "purslog.brf"):
            try:
                with open(os.path.join(directory, name), "rb") as f:
                    data.append(f.read())
            except FileNotFoundError:
                data.append(None)
        return data

    def assert_same_files(self, form_dir, adder_dir):
        for name, form, adder in zip(("purslog.dat", "purslog.brf"), self.files(form_dir),
                                     self.files(adder_dir)):
            if form != adder:
                self.fail("%s differs:\n%s" % (name, bytes_diff(name, form, adder)))

    def pursadd(self, *args, status=0):
        result = subprocess.run([PURSADD] + list(args), capture_output=True, timeout=60)
        self.assertEqual(result.returncode, status, result.stderr.decode("utf-8", "replace"))
        return result

    def purslog(self, directory, day):
        """purslog started in directory on day, question 1 asked."""
        t = Terminal(80, 25, name="pursadd")
        self.addCleanup(t.close)
        t.start(PURSLOG, cwd=directory, at=day + " 12:00:00")
        t.wait_for("1.  Date was?", row=6)
        return t

    def form_run(self, directory, day):
        """Types every row of ROWS into one purslog run on day; the record line the form
        shows (row 20) for each, trimmed."""
        t = self.purslog(directory, day)
        form = Form(t)
        shown = []
        for n, row in enumerate(ROWS):
            rows = form.answers([typed(answer, limit) for answer, limit in zip(row, LIMITS)])
            shown.append(rows[19].rstrip())
            form.accept()
            if n + 1 < len(ROWS):
                form.another()
        t.send("n")
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()
        return shown

    def test_the_form_and_pursadd_store_the_same_bytes(self):
        # A date or amount longer than the form takes is refused by pursadd, not cut.
        for row in ROWS:
            self.assertTrue(all(len(row[q]) <= LIMITS[q] + 1 for q in (0, 1)), row)
        for day in DAYS:
            with self.subTest(today=day):
                form_dir = self.fresh(day + "-form")
                shown = self.form_run(form_dir, day)

                adder_dir = self.fresh(day + "-pursadd")
                printed = []
                for row in ROWS:
                    out = self.pursadd("--today", day, "-d", adder_dir, *row).stdout.decode()
                    printed.append(out.rstrip("\n"))
                self.assert_same_files(form_dir, adder_dir)

                batch_dir = self.fresh(day + "-batch")
                batch = os.path.join(self.root, day + ".tsv")
                with open(batch, "w", encoding="utf-8") as f:
                    f.write(batch_text(ROWS))
                out = self.pursadd("--today", day, "-d", batch_dir, "-b", batch).stdout.decode()
                self.assertEqual(self.files(batch_dir), self.files(adder_dir))
                self.assertEqual(out.splitlines(), printed)

                # The line pursadd prints is the one the form shows under its headings, of
                # which the screen shows 80 columns (a wide amount makes the line longer).
                for row, on_screen, line in zip(ROWS, shown, printed):
                    with self.subTest(row=row):
                        self.assertEqual(line[:80].rstrip(), on_screen)

    def test_glyphs_of_control_keys(self):
        """No answer typed into the form can hold these glyphs, which the keyboard reads as
        keys: the form stores no such byte, and pursadd refuses the answer."""
        day = DAYS[0]
        for glyph, byte, key, ending in CONTROL_GLYPHS:
            with self.subTest(glyph=glyph, read_as=key):
                row = ("", "1", "x", "y", "a%sb" % glyph)
                form_dir = self.fresh("form-" + key)
                t = self.purslog(form_dir, day)
                # Typed ahead as a person would, each answer with its Enter, then y to
                # accept and n for no other.
                for answer in row:
                    if answer:
                        t.type(answer)
                    t.send("Enter")
                t.send("y", "n", *ending)
                self.assertEqual(t.wait_exit(), 0)
                ledger = self.files(form_dir)[0] or b""
                self.assertNotIn(byte, ledger)

                adder_dir = self.fresh("pursadd-" + key)
                result = self.pursadd("--today", day, "-d", adder_dir, *row, status=1)
                self.assertIn("which the form takes as the key %s" % key, result.stderr.decode())
                self.assertEqual(self.files(adder_dir), [None, CODES])

    def test_a_batch_with_a_wrong_line_writes_nothing(self):
        day = DAYS[0]
        directory = self.fresh("ledger")
        self.pursadd("--today", day, "-d", directory, *ROWS[0])
        before = self.files(directory)
        # The lines before the wrong one define codes; a comment line counts as a line.
        lines = ROWS[:5] + [("2/30", "5", "x/Xavier", "pens", "f")] + ROWS[5:]
        batch = os.path.join(self.root, "wrong.tsv")
        with open(batch, "w", encoding="utf-8") as f:
            f.write("# date, amount, person, item, category\n" + batch_text(lines))
        result = self.pursadd("--today", day, "-d", directory, "-b", batch, status=1)
        self.assertEqual(result.stdout, b"")
        err = result.stderr.decode()
        self.assertIn(batch + ":7: the date '2/30'", err)
        self.assertEqual([line for line in err.splitlines() if batch + ":" in line],
                         [line for line in err.splitlines() if batch + ":7:" in line], err)
        self.assertEqual(self.files(directory), before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
