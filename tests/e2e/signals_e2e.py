"""purslog ended by SIGTERM, SIGHUP, SIGINT or a typed Ctrl-C at every kind of prompt:
each of the five questions (with an answer half typed), the accept, another-transaction
and redo-or-quit dialogs, and the listing's page prompt. Every time the terminal is as it
was (modes, cursor, main screen), the screen is left cleared, the exit status is the
signal's (0 for an interrupt, as for the end of a run), and both files hold exactly what
was accepted or defined before the signal. And the keys that are signals in the
terminal's own modes, typed just as the program leaves, do not end it differently."""

import os
import shutil
import signal
import tempfile
import time
import unittest

from ledger_model import ABBREVIATIONS, HEADER, Form, record
from tmux_harness import Terminal

PURSLOG = os.environ["PURS_PURSLOG"]

# The answers typed on the way to the prompt; the person is a new code.
ANSWERS = ["3/5", "12.5", "x/Xavier", "s", "o"]
LINE = record("3/5", "12.5", "Xavier", "stamps", "office")
X_CODE = b"p x Xavier\r\n"

# How the program is ended, and the exit status that follows.
WAYS = [("SIGTERM", signal.SIGTERM, 128 + signal.SIGTERM),
        ("SIGHUP", signal.SIGHUP, 128 + signal.SIGHUP),
        ("SIGINT", signal.SIGINT, 0),
        ("Ctrl-C", None, 0)]


def ledger(n):
    return HEADER + b"".join(record("1/%d" % (d % 28 + 1), "%d.00" % d, "Corner Grocer", "Food",
                                    "Household") + b"\r\n" for d in range(n))


def to_question(n, half):
    """Answers questions 1 to n, then types half an answer to question n + 1."""
    def go(form):
        form.answers(ANSWERS[:n])
        form.t.type(half)
        form.wait(lambda rows: half in rows[5 + 2 * n], "the half answer")
    return go


def to_accept(form):
    form.answers(ANSWERS)


def to_another(form):
    form.answers(ANSWERS)
    form.accept()


def to_redo(form):
    form.answers(ANSWERS)
    form.refuse()


# (prompt, how to get there, purslog's words, what the ledger holds then, the codes added)
PROMPTS = [
    ("question 1", to_question(0, "3/"), [], b"", b""),
    ("question 2", to_question(1, "12"), [], b"", b""),
    ("question 3", to_question(2, "x/Xa"), [], b"", b""),
    ("question 4", to_question(3, "st"), [], b"", X_CODE),
    ("question 5", to_question(4, "of"), [], b"", X_CODE),
    ("accept dialog", to_accept, [], b"", X_CODE),
    ("another-transaction dialog", to_another, [], LINE + b"\r\n", X_CODE),
    ("redo-or-quit dialog", to_redo, [], b"", X_CODE),
    ("page prompt of the listing",
     lambda form: form.t.wait_for("Press any key to continue", row=24), ["list"], b"", b""),
]


class Signals(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="signals-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def test_every_prompt_every_way_out(self):
        before = ledger(25)  # two pages in the listing
        for prompt, reach, words, added, codes in PROMPTS:
            for way, signum, status in WAYS:
                with self.subTest(prompt=prompt, way=way):
                    self.write("purslog.dat", before)
                    self.write("purslog.brf", ABBREVIATIONS)
                    with Terminal(80, 25, name="signals") as t:
                        t.start(PURSLOG, words, cwd=self.dir)
                        reach(Form(t))
                        if signum is None:
                            t.send("C-c")
                        else:
                            t.signal(signum)
                        self.assertEqual(t.wait_exit(), status)
                        t.assert_sane()
                        t.wait_until(lambda rows: rows == [" " * 80] * 25, "the screen left cleared")
                    self.assertEqual(self.read("purslog.dat"), before + added)
                    self.assertEqual(self.read("purslog.brf"), ABBREVIATIONS + codes)
                    self.assertEqual(sorted(os.listdir(self.dir)), ["purslog.brf", "purslog.dat"])

    def test_every_other_signal_that_ends_the_program(self):
        # The rest of the signals whose default is to end the process: each leaves the
        # terminal as it was (bracketed paste off too) and ends it with that signal.
        others = [signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM,
                  signal.SIGPROF, signal.SIGIO, signal.SIGPWR, signal.SIGXCPU, signal.SIGSYS,
                  signal.SIGTRAP, signal.SIGRTMIN, signal.SIGRTMIN + 5, signal.SIGRTMAX]
        if hasattr(signal, "SIGSTKFLT"):
            others.append(signal.SIGSTKFLT)
        for signum in others:
            with self.subTest(signal=signum):
                self.write("purslog.dat", HEADER)
                self.write("purslog.brf", ABBREVIATIONS)
                with Terminal(80, 25, name="signals") as t:
                    t.start(PURSLOG, cwd=self.dir)
                    to_question(2, "x/Xa")(Form(t))
                    t.signal(signum)
                    self.assertEqual(t.wait_exit(), 128 + signum)
                    t.assert_sane()
                    t.assert_paste_mode_off()
                self.assertEqual(self.read("purslog.dat"), HEADER)
                self.assertEqual(self.read("purslog.brf"), ABBREVIATIONS)

    def test_stopped_and_continued_by_the_shell(self):
        # SIGTSTP from a shell's job control (Ctrl-Z is a key of the program's own): the
        # shell gets its terminal back as it was while the program is stopped, and fg gives
        # the program its screen back, whole, taking keys again. What the terminal answers
        # to the program's questions never reaches the shell.
        self.write("purslog.dat", HEADER)
        self.write("purslog.brf", ABBREVIATIONS)
        with Terminal(80, 25, name="signals") as t:
            t.start("/bin/bash", ["--norc", "--noprofile", "-i"], cwd=self.dir, env={"PS1": "sh$ "})
            t.wait_for("sh$")
            t.type("%s\r" % PURSLOG)
            t.wait_for("Date was?")
            with open("/proc/%d/task/%d/children" % (t.pid(), t.pid())) as f:
                program = int(f.read().split()[0])
            os.kill(program, signal.SIGTSTP)
            rows = t.wait_for("Stopped")
            self.assertNotIn("Date was?", "\n".join(rows))
            self.assertEqual(t.tmux("display-message", "-p", "-t", t.target, "#{alternate_on}").strip(), "0")
            t.type("fg\r")
            rows = t.wait_for("Date was?")
            self.assertIn("Cash Expense Record", rows[2])
            t.type("3/")
            t.wait_until(lambda rows: "3/" in rows[5], "the half answer")
            t.send("C-c")
            rows = t.wait_until(lambda rows: sum("sh$" in r for r in rows) >= 3, "the prompt after the program")
            self.assertNotIn("[?", "\n".join(rows))
            t.type("exit\r")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("purslog.dat"), HEADER)

    def test_keys_typed_while_the_program_leaves(self):
        # The terminal gets its own modes back a moment before the process is gone; in
        # that moment Ctrl-C, Ctrl-\ and Ctrl-Z are the terminal's signals, and must not
        # kill the program (status 130, or 131 with a core) or stop it.
        self.write("purslog.dat", HEADER)
        self.write("purslog.brf", ABBREVIATIONS)
        for key in ("C-c", "C-\\", "C-z"):
            for delay in (0, 0.001, 0.002, 0.004, 0.008):
                with self.subTest(key=key, delay=delay):
                    with Terminal(80, 25, name="signals") as t:
                        t.start(PURSLOG, cwd=self.dir)
                        Form(t).answers(["", "", "", "", ""])
                        ending = t.send_async("x")  # not a key of the accept dialog
                        time.sleep(delay)
                        t.send(key)
                        ending.wait()
                        self.assertEqual(t.wait_exit(), 0)
                        t.assert_sane()
                    self.assertEqual(self.read("purslog.dat"), HEADER)


if __name__ == "__main__":
    unittest.main(verbosity=2)
