"""PURSLOG_DIR keeps the data in one place: started from another directory, the form,
the listing, the new year, pursadd, pursexport and pursreport all use the two files of the
directory it names, and a directory option or a file operand still wins over it."""

import os
import shutil
import subprocess
import tempfile
import unittest

from ledger_model import ABBREVIATIONS, Form
from tmux_harness import Terminal

PURSLOG = os.environ["PURS_PURSLOG"]
PURSADD = os.environ["PURS_PURSADD"]
PURSEXPORT = os.environ["PURS_PURSEXPORT"]
PURSREPORT = os.environ["PURS_PURSREPORT"]

DECOY_RECORD = b" Jan   2           1.00   decoy                      decoy          decoy       "
DECOY = (b"Cash expenses in 2026\r\n" + b"\r\n" * 5 + DECOY_RECORD + b"\r\n")


class DataDirectory(unittest.TestCase):
    def setUp(self):
        base = tempfile.mkdtemp(prefix="purs-datadir-")
        self.addCleanup(shutil.rmtree, base, ignore_errors=True)
        self.base = base
        self.data = os.path.join(base, "cash")       # what PURSLOG_DIR names
        self.elsewhere = os.path.join(base, "work")  # where the programs are started
        os.mkdir(self.data)
        os.mkdir(self.elsewhere)
        with open(os.path.join(self.data, "purslog.brf"), "wb") as f:
            f.write(ABBREVIATIONS)
        with open(os.path.join(self.elsewhere, "purslog.dat"), "wb") as f:
            f.write(DECOY)
        self.env = {"PURSLOG_DIR": self.data}

    def read(self, *path):
        with open(os.path.join(*path), "rb") as f:
            return f.read()

    def run_tool(self, program, *args, env=None):
        result = subprocess.run([program, *args], cwd=self.elsewhere, capture_output=True, timeout=60,
                                env={**os.environ, **(self.env if env is None else env)})
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        return result.stdout.decode("utf-8")

    def purslog(self, *args, day="2026-03-14"):
        t = Terminal(80, 25, name="datadir")
        self.addCleanup(t.close)
        t.start(PURSLOG, args, cwd=self.elsewhere, env=self.env, at=day + " 12:00:00")
        return t

    def test_ctest_runs_no_test_with_the_users_data_directory(self):
        self.assertNotIn("PURSLOG_DIR", os.environ)

    def test_every_program_uses_the_directory_it_names(self):
        # pursadd, with a code from the data directory's purslog.brf.
        self.run_tool(PURSADD, "--today", "2026-03-14", "", "12", "p", "s", "o")
        # The form, started elsewhere.
        t = self.purslog()
        form = Form(t)
        rows = form.answers(["-1", "5", "p", "pens", "o"])
        self.assertIn("Postmaster", rows[19])
        form.accept()
        t.send("n")
        self.assertEqual(t.wait_exit(), 0)

        ledger = self.read(self.data, "purslog.dat")
        self.assertEqual(ledger.count(b"Postmaster"), 2)
        self.assertEqual(self.read(self.elsewhere, "purslog.dat"), DECOY)
        self.assertFalse(os.path.exists(os.path.join(self.elsewhere, "purslog.brf")))

        # The listing pages through the same ledger.
        t = self.purslog("list")
        rows = t.wait_for("Press any key")
        text = "\n".join(rows)
        self.assertIn("stamps", text)
        self.assertIn("pens", text)
        self.assertNotIn("decoy", text)
        t.send("x")
        self.assertEqual(t.wait_exit(), 0)

        csv = self.run_tool(PURSEXPORT)
        self.assertEqual(csv.splitlines()[1:],
                         ["2026-03-14,12.00,Postmaster,stamps,office", "2026-03-13,5.00,Postmaster,pens,office"])
        report = self.run_tool(PURSREPORT, "--today", "2026-03-14", "--by", "person", "--format", "csv")
        self.assertIn("Postmaster,17.00", report)

        # pursadd takes the last one back into the data directory's undo file.
        self.run_tool(PURSADD, "--undo-last")
        self.assertIn(b"pens", self.read(self.data, "purslog-undo.dat"))
        self.assertEqual(self.read(self.data, "purslog.dat").count(b"Postmaster"), 1)

        help_text = self.run_tool(PURSLOG, "--help")
        self.assertIn("  %s/purslog.dat\n  %s/purslog.brf\n" % (self.data, self.data), help_text)

    def test_the_new_year_is_started_there(self):
        with open(os.path.join(self.data, "purslog.dat"), "wb") as f:
            f.write(DECOY)
        t = self.purslog("NEW", day="2027-01-04")
        t.wait_for("1.  Date was?", row=6)
        t.send("Escape")
        t.send("C-c")
        self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read(self.data, "purslog-2026.dat"), DECOY)
        self.assertEqual(self.read(self.data, "purslog.dat"), b"Cash expenses in 2027\r\n" + b"\r\n" * 5)
        self.assertEqual(self.read(self.elsewhere, "purslog.dat"), DECOY)

    def test_the_command_line_wins(self):
        # A file operand, pursadd's -d and purslog's directory option name the decoy's
        # directory; nothing reaches the one PURSLOG_DIR names.
        self.assertIn("decoy", self.run_tool(PURSEXPORT, "purslog.dat"))
        self.assertIn("decoy", self.run_tool(PURSREPORT, "--today", "2026-03-14", "-p", "2026", "--top", "1",
                                             os.path.join(self.elsewhere, "purslog.dat")))
        self.run_tool(PURSADD, "-d", self.elsewhere, "--today", "2026-03-14", "", "3", "x", "y", "z")
        self.assertTrue(self.read(self.elsewhere, "purslog.dat").startswith(DECOY))
        self.assertFalse(os.path.exists(os.path.join(self.data, "purslog.dat")))

        t = Terminal(80, 25, name="datadir")
        self.addCleanup(t.close)
        # A relative directory: the base's path may hold an "m".
        t.start(PURSLOG, ["list", "-work/"], cwd=self.base, env=self.env)
        rows = t.wait_for("Press any key")
        self.assertIn("decoy", "\n".join(rows))
        t.send("x")
        self.assertEqual(t.wait_exit(), 0)
        self.assertFalse(os.path.exists(os.path.join(self.data, "purslog.dat")))

    def test_an_empty_value_is_the_current_directory_and_a_tilde_the_home(self):
        self.assertIn("decoy", self.run_tool(PURSEXPORT, env={"PURSLOG_DIR": ""}))
        self.assertIn("decoy", self.run_tool(PURSEXPORT, env={"PURSLOG_DIR": "~/work", "HOME": self.base}))
        self.run_tool(PURSADD, "--today", "2026-03-14", "", "2", "a", "b", "c",
                      env={"PURSLOG_DIR": "~", "HOME": self.data})
        self.assertIn(b"   a   ", self.read(self.data, "purslog.dat"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
