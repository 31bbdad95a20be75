"""The slips the form lets through without a word, typed through it in a real terminal,
then found by pursreport --check: a 14-character item (the 14th key ends the item, and
the Enter meant for it ends the category empty), Enter at the amount, and a code
defined a second time in purslog.brf."""

import os
import subprocess
import tempfile
import unittest

from tmux_harness import Terminal

PURSLOG = os.environ["PURS_PURSLOG"]
PURSREPORT = os.environ["PURS_PURSREPORT"]

# The year in characters 18-21 of the first line, as the tools read it.
HEADER = b"Cash expenses of 2026\r\n" + b"".join(b"header line %d\r\n" % n for n in range(2, 7))
CODES = b"p g Grocer\r\ni s stamps\r\nc f food\r\n"
DAY = "2026-03-14 12:00:00"


class Check(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="check-e2e-")
        self.addCleanup(self.dir.cleanup)
        for name, data in (("purslog.dat", HEADER), ("purslog.brf", CODES)):
            with open(os.path.join(self.dir.name, name), "wb") as f:
                f.write(data)

    def answer(self, t, keys, next_row):
        """Types the answer's keys (a text typed as it is, "Enter" pressed) and waits for
        the next question, on its row, or the accept dialog (row 22)."""
        for k in keys:
            if k == "Enter":
                t.send("Enter")
            else:
                t.type(k)
        t.wait_for("?", row=next_row)

    def test_slips_typed_in_the_form_are_found_with_their_lines(self):
        t = Terminal(80, 25, name="check")
        self.addCleanup(t.close)
        t.start(PURSLOG, cwd=self.dir.name, at=DAY)
        t.wait_for("1.", row=6)
        transactions = [
            # A 14-character item: no Enter after it, the one typed goes to the category.
            [(["Enter"], 8), (["3.49", "Enter"], 10), (["g", "Enter"], 12), (["dish detergent"], 14),
             (["Enter"], 22)],
            # Enter at the amount; a second definition of g.
            [(["Enter"], 8), (["Enter"], 10), (["g/Grand Hotel", "Enter"], 12), (["s", "Enter"], 14),
             (["f", "Enter"], 22)],
        ]
        for n, answers in enumerate(transactions):
            for keys, row in answers:
                self.answer(t, keys, row)
            t.send("y")
            t.wait_for("Another transaction?", row=22)
            if n + 1 < len(transactions):
                t.send("y")
                t.wait_for("1.", row=6)
        t.send("n")
        self.assertEqual(t.wait_exit(), 0)

        result = subprocess.run([PURSREPORT, "--check", "--today", "2026-03-14"], cwd=self.dir.name,
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 1, result.stderr.decode())
        self.assertEqual(result.stderr, b"")
        out = result.stdout.decode()
        self.assertTrue(all(len(line) <= 80 for line in out.splitlines()), out)
        said = " ".join(out.split())  # the findings as words, wherever the lines break
        for finding in ('purslog.dat:7: the item "dish deterge" fills all 12 characters of its field and may have '
                        'been cut; the category after it is empty: after 13 characters the next key ends the item, '
                        'and the Enter typed for it ended the category',
                        "purslog.dat:8: the amount is $0.00",
                        'purslog.brf:4: person code g is defined again, as "Grand Hotel"; line 1 defines it as '
                        '"Grocer", and the first one wins: g gives "Grocer"'):
            self.assertIn(finding, said)
        self.assertTrue(out.endswith("3 findings.\n"), out)

if __name__ == "__main__":
    unittest.main()
