"""purslog when its writes fail: a file size limit (EFBIG, with writes cut short), a full
file system (a small tmpfs, where mounting works), read-only files and directories (as an
unprivileged user when the tests run as root), a directory where a file belongs, and a
second recorder appending to the same ledger at the same moment. In
every case the user is told on row 21 what was not saved and why, nothing already in
either file is lost or changed (a write cut short is taken back, a final byte 26 put
back), the next dialog still follows, and once the fault is cleared the next transaction
or code is saved."""

import os
import pwd
import shutil
import subprocess
import tempfile
import unittest

from ledger_model import (ABBREVIATIONS, HEADER, HEADER_NOW, Form, another_shown, check_ledger,
                          fresh_form, record, row21, years_now)
from tmux_harness import Terminal

PURSLOG = os.environ["PURS_PURSLOG"]
AS_ROOT = os.geteuid() == 0

# Two transactions and the lines they give; the second defines the person code x.
FIRST = ["3/5", "12.5", "p", "s", "o"]
FIRST_LINE = record("3/5", "12.5", "Postmaster", "stamps", "office")
SECOND = ["3/6", "7", "x/Xavier", "Food", "Household"]
SECOND_LINE = record("3/6", "7", "Xavier", "Food", "Household")
X_CODE = b"p x Xavier\r\n"

TOO_LARGE = "File too large"
DENIED = "Permission denied"
NO_SPACE = "No space left on device"
IS_DIR = "Is a directory"


def sized(size, end=b""):
    """A ledger of this year of exactly size bytes: the header (its second line padded),
    then end."""
    pad = size - len(HEADER_NOW) - len(end)
    assert pad >= 0
    lines = HEADER_NOW.split(b"\r\n")
    lines[1] += b"." * pad
    return b"\r\n".join(lines) + end


def abbreviations_of(size):
    """An abbreviations file of exactly size bytes: the example codes, then p-codes."""
    data = ABBREVIATIONS
    while len(data) < size:
        remaining = size - len(data)
        dashes = 60 if remaining >= 72 else remaining - 6
        assert dashes >= 0
        data += b"p 9 " + b"-" * dashes + b"\r\n"
    return data


class Faults(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="faults-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        os.chmod(self.dir, 0o755)
        self.dat = os.path.join(self.dir, "purslog.dat")
        self.brf = os.path.join(self.dir, "purslog.brf")

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def write(self, path, data, mode=0o644):
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, mode)

    def start(self, args=(), limit_blocks=None, unprivileged=False, read_only_dir=False):
        """purslog in the test's directory, under a file size limit of limit_blocks blocks
        of 512 bytes (the shell's ulimit -f), or as a user whom permissions stop (nobody,
        when the tests run as root), with the directory read-only from the start."""
        program, words = PURSLOG, list(args)
        if limit_blocks is not None:
            program, words = "sh", ["-c", 'ulimit -f %d && exec "$0" "$@"' % limit_blocks, PURSLOG] + words
        elif unprivileged and AS_ROOT:
            program, words = "setpriv", self.as_nobody() + words
        if read_only_dir:
            os.chmod(self.dir, 0o555)
            self.addCleanup(os.chmod, self.dir, 0o755)
        t = Terminal(80, 25, name="faults")
        self.addCleanup(t.close)
        t.start(program, words, cwd=self.dir)
        return t, Form(t)

    def as_nobody(self):
        """setpriv's words that run a copy of purslog as nobody; the test's directory and
        its files then belong to nobody."""
        if shutil.which("setpriv") is None:
            self.fail("setpriv is not installed (Debian package util-linux): the tests run as root need "
                      "it to run the recorder as nobody; scripts/deps tests installs it")
        user = pwd.getpwnam("nobody")
        copy = os.path.join(tempfile.mkdtemp(prefix="faults-bin-"), "purslog")
        self.addCleanup(shutil.rmtree, os.path.dirname(copy), ignore_errors=True)
        os.chmod(os.path.dirname(copy), 0o755)
        shutil.copy(PURSLOG, copy)
        os.chmod(copy, 0o755)
        for path in [self.dir] + [os.path.join(self.dir, n) for n in os.listdir(self.dir)]:
            os.chown(path, user.pw_uid, user.pw_gid)
        words = ["--reuid=%d" % user.pw_uid, "--regid=%d" % user.pw_gid, "--clear-groups", copy]
        probe = subprocess.run(["setpriv"] + words[:3] + ["sh", "-c", 'cd "$0" && test -x "$1"',
                                                            self.dir, copy], capture_output=True)
        if probe.returncode != 0:
            self.skipTest("nobody cannot run purslog in %s: %s" % (self.dir, probe.stderr.decode().strip()))
        return words

    def shows_on_row21(self, t, text):
        """Waits for row 21 to read text (a screen update may reach the terminal in parts:
        a row above may show before row 21 does)."""
        return t.wait_until(lambda rows: rows[20] == row21(text), "row 21 to read %r" % text)

    def failure(self, t, what, name, reason):
        return self.shows_on_row21(t, "%s NOT SAVED in %s: %s" % (what, name, reason))

    def end(self, t):
        t.send("n")
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()

    # -- a file size limit ------------------------------------------------------------

    def test_size_limit_takes_back_a_record_and_a_code_cut_short(self):
        # 512 bytes allowed: the first record fits, the second and the code are cut short.
        ledger, codes = sized(400, b"\x1a"), abbreviations_of(505)
        self.write(self.dat, ledger)
        self.write(self.brf, codes)
        t, form = self.start(limit_blocks=1)
        form.answers(FIRST)
        rows = form.accept()
        self.assertEqual(rows[20], " " * 80)
        saved = ledger[:-1] + FIRST_LINE + b"\r\n"
        self.assertEqual(self.read(self.dat), saved)

        form.another()
        form.wait(fresh_form, "a fresh form")
        for n, answer in enumerate(SECOND[:3]):
            form.answer(n, answer)
        self.failure(t, "Code x", "purslog.brf", TOO_LARGE)
        for n, answer in enumerate(SECOND[3:], 3):
            rows = form.answer(n, answer)
        self.assertEqual(rows[19].encode("cp437")[23:50], b"   Xavier".ljust(27))  # the answer is still expanded
        form.accept()
        self.failure(t, "Transaction", "purslog.dat", TOO_LARGE)
        self.assertEqual(self.read(self.dat), saved)
        self.assertEqual(self.read(self.brf), codes)

        # The user moves the full ledger aside: the next record starts a new one.
        os.rename(self.dat, self.dat + ".1991")
        form.another("Space")
        form.answers(FIRST)
        rows = form.accept("C")
        self.assertEqual(rows[20], " " * 80)
        lines = check_ledger(self.read(self.dat), years_now())
        self.assertEqual(lines, [FIRST_LINE])
        self.assertEqual(self.read(self.dat + ".1991"), saved)
        self.end(t)

    def test_size_limit_puts_back_the_end_mark(self):
        ledger = sized(500, b"\x1a")  # a record over the 26 would pass 512 bytes
        self.write(self.dat, ledger)
        self.write(self.brf, ABBREVIATIONS)
        t, form = self.start(limit_blocks=1)
        form.answers(FIRST)
        form.accept()
        self.failure(t, "Transaction", "purslog.dat", TOO_LARGE)
        self.assertEqual(self.read(self.dat), ledger)
        self.end(t)

    def test_new_year_beyond_the_size_limit_leaves_the_ledger(self):
        ledger = b"Cash expenses of 1991, " + b"x" * 600 + HEADER[30:] + FIRST_LINE + b"\r\n"
        self.write(self.dat, ledger)
        t, form = self.start(["NEW"], limit_blocks=1)
        form.wait(fresh_form, "the form")
        # Last year's copy is what does not fit: no half copy is left.
        self.shows_on_row21(t, "New year NOT started, purslog-1991.dat NOT SAVED: " + TOO_LARGE)
        self.assertEqual(self.read(self.dat), ledger)
        self.assertEqual(sorted(os.listdir(self.dir)), ["purslog.dat"])  # no temporary file left
        t.send("Escape")
        t.send("C-c")
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()

    # -- read-only files and directories, a directory in a file's place -----------------

    def test_read_only_files_keep_their_bytes_until_writable_again(self):
        ledger = HEADER + FIRST_LINE + b"\r\n"
        self.write(self.dat, ledger, 0o444)
        self.write(self.brf, ABBREVIATIONS, 0o444)
        t, form = self.start(unprivileged=True)
        form.wait(fresh_form, "the form")
        for n, answer in enumerate(SECOND[:3]):
            form.answer(n, answer)
        self.failure(t, "Code x", "purslog.brf", DENIED)
        for n, answer in enumerate(SECOND[3:], 3):
            form.answer(n, answer)
        form.accept()
        self.failure(t, "Transaction", "purslog.dat", DENIED)
        self.assertEqual(self.read(self.dat), ledger)
        self.assertEqual(self.read(self.brf), ABBREVIATIONS)

        os.chmod(self.dat, 0o644)
        os.chmod(self.brf, 0o644)
        rows = form.another()
        self.assertEqual(rows[20], " " * 80)  # the notice goes with the form
        for n, answer in enumerate(SECOND):
            rows = form.answer(n, answer)
        self.assertEqual(rows[20], " " * 80)
        rows = form.accept()
        self.assertEqual(rows[20], " " * 80)
        self.assertEqual(self.read(self.dat), ledger + SECOND_LINE + b"\r\n")
        self.assertEqual(self.read(self.brf), ABBREVIATIONS + X_CODE)
        self.end(t)

    def test_read_only_directory_creates_nothing_until_writable(self):
        t, form = self.start(unprivileged=True, read_only_dir=True)
        form.wait(fresh_form, "the form")
        for n, answer in enumerate(SECOND[:3]):
            form.answer(n, answer)
        self.failure(t, "Code x", "purslog.brf", DENIED)
        for n, answer in enumerate(SECOND[3:], 3):
            form.answer(n, answer)
        form.accept()
        self.failure(t, "Transaction", "purslog.dat", DENIED)
        self.assertEqual(os.listdir(self.dir), [])

        os.chmod(self.dir, 0o755)
        form.another()
        for n, answer in enumerate(SECOND):
            form.answer(n, answer)
        rows = form.accept()
        self.assertEqual(rows[20], " " * 80)
        self.assertEqual(check_ledger(self.read(self.dat), years_now()), [SECOND_LINE])
        self.assertEqual(self.read(self.brf), X_CODE)
        self.end(t)

    def test_new_year_in_a_read_only_directory_leaves_the_ledger(self):
        ledger = HEADER + FIRST_LINE + b"\r\n"
        self.write(self.dat, ledger)
        self.write(self.brf, ABBREVIATIONS)
        t, form = self.start(["NEW"], unprivileged=True, read_only_dir=True)
        form.wait(fresh_form, "the form")
        notice = "New year NOT started, purslog-1991.dat NOT SAVED: " + DENIED
        self.shows_on_row21(t, notice)
        self.assertEqual(self.read(self.dat), ledger)
        self.assertEqual(sorted(os.listdir(self.dir)), ["purslog.brf", "purslog.dat"])
        # The ledger itself is still writable: transactions go on being saved.
        form.answers(FIRST)
        rows = form.accept()
        self.assertEqual(rows[20], row21(notice))  # until the form is cleared
        self.assertEqual(self.read(self.dat), ledger + FIRST_LINE + b"\r\n")
        self.end(t)

    def test_new_year_leaves_a_read_only_ledger(self):
        ledger = HEADER + FIRST_LINE + b"\r\n"
        self.write(self.dat, ledger, 0o444)
        t, form = self.start(["NEW"], unprivileged=True)
        form.wait(fresh_form, "the form")
        self.shows_on_row21(t, "New year NOT started, purslog.dat unchanged: " + DENIED)
        self.assertEqual(self.read(self.dat), ledger)
        self.assertEqual(os.listdir(self.dir), ["purslog.dat"])
        t.send("Escape")
        t.send("C-c")
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()

    def test_directories_where_the_files_belong(self):
        os.mkdir(self.dat)
        os.mkdir(self.brf)
        t, form = self.start()
        form.wait(fresh_form, "the form")
        for n, answer in enumerate(SECOND[:3]):
            form.answer(n, answer)
        self.failure(t, "Code x", "purslog.brf", IS_DIR)
        for n, answer in enumerate(SECOND[3:], 3):
            form.answer(n, answer)
        form.accept()
        self.failure(t, "Transaction", "purslog.dat", IS_DIR)
        self.assertTrue(os.path.isdir(self.dat) and os.path.isdir(self.brf))

        os.rmdir(self.dat)
        os.rmdir(self.brf)
        form.another()
        for n, answer in enumerate(SECOND):
            form.answer(n, answer)
        form.accept()
        self.assertEqual(check_ledger(self.read(self.dat), years_now()), [SECOND_LINE])
        self.assertEqual(self.read(self.brf), X_CODE)
        self.end(t)

    # -- another recorder writing at the same moment -------------------------------------

    def test_two_recorders_accepting_at_once_keep_both_records(self):
        self.write(self.dat, HEADER)
        self.write(self.brf, ABBREVIATIONS)
        sessions = [self.start() for _ in range(2)]
        expected = HEADER
        for n in range(1, 31):
            lines = []
            for i, (t, form) in enumerate(sessions):
                who = "%s %d" % (("Alice", "Bob")[i], n)
                form.answers(["3/%d" % (n % 28 + 1), "%d" % n, who, "Food", "Household"])
                lines.append(record("3/%d" % (n % 28 + 1), "%d" % n, who, "Food", "Household") + b"\r\n")
            accepting = [t.send_async("y") for t, _ in sessions]
            for p in accepting:
                p.wait()
            for t, form in sessions:
                form.wait(another_shown, "the another-transaction dialog")
            data = self.read(self.dat)
            self.assertTrue(data in (expected + lines[0] + lines[1], expected + lines[1] + lines[0]),
                            "transaction %d: a record lost or written over; the ledger ends %r"
                            % (n, data[len(expected):]))
            expected = data
            for t, form in sessions:
                form.another()
        for t, _ in sessions:
            t.send("Escape")
            t.send("C-c")
            self.assertEqual(t.wait_exit(), 0)

    # -- a ledger a group shares ------------------------------------------------------------

    def test_another_member_of_the_group_saves_after_an_end_mark_and_starts_the_new_year(self):
        if not AS_ROOT:
            self.skipTest("only root can make a ledger of another user's to share")
        owner, member, group = 4321, 4322, 8765
        hidden = b"\x1anotes after the end mark\r\n"
        self.write(self.dat, HEADER + hidden, mode=0o664)
        self.write(self.brf, ABBREVIATIONS, mode=0o664)
        copy = os.path.join(tempfile.mkdtemp(prefix="faults-bin-"), "purslog")
        self.addCleanup(shutil.rmtree, os.path.dirname(copy), ignore_errors=True)
        os.chmod(os.path.dirname(copy), 0o755)
        shutil.copy(PURSLOG, copy)
        for path in (self.dir, self.dat, self.brf):
            os.chown(path, owner, group)
        os.chmod(self.dir, 0o2775)
        as_member = ["--reuid=%d" % member, "--regid=%d" % member, "--groups=%d" % group, copy]
        for args in ([], ["NEW"]):
            t = Terminal(80, 25, name="faults")
            self.addCleanup(t.close)
            t.start("setpriv", as_member + args, cwd=self.dir)
            form = Form(t)
            form.answers(["3/5", "2", "Grocer", "Food", "Home"])
            form.accept("y")
            self.assertNotIn("NOT SAVED", t.row(21))
            self.end(t)
            st = os.stat(self.dat)
            self.assertEqual((st.st_uid, st.st_gid, st.st_mode & 0o7777), (owner, group, 0o664))
        line = record("3/5", "2", "Grocer", "Food", "Home") + b"\r\n"
        self.assertEqual(self.read(self.dat), HEADER_NOW + line)
        self.assertEqual(self.read(os.path.join(self.dir, "purslog-1991.dat")), HEADER + line + hidden)
        self.assertEqual(sorted(os.listdir(self.dir)), ["purslog-1991.dat", "purslog.brf", "purslog.dat"])

    # -- a full file system ---------------------------------------------------------------

    def mount_small_tmpfs(self):
        """Mounts a 64 KiB tmpfs on the test's directory, or skips the test."""
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0755", "tmpfs", self.dir],
                                capture_output=True)
        if result.returncode != 0:
            self.skipTest("cannot mount a tmpfs here (%s); the size limit tests stand in for a full disk"
                          % result.stderr.decode().strip())
        self.addCleanup(subprocess.run, ["umount", self.dir])

    def fill(self):
        """Fills the file system; the name of the filler file."""
        filler = os.path.join(self.dir, "filler")
        with open(filler, "wb", buffering=0) as f:
            try:
                while True:
                    f.write(b"\0" * 4096)
                    f.flush()
            except OSError:
                pass
        return filler

    def test_full_file_system_takes_back_what_was_cut_short(self):
        self.mount_small_tmpfs()
        # Both files end 40 bytes before a page boundary: what is added needs a new page.
        ledger, codes = sized(4096 - 40, b"\x1a"), abbreviations_of(4096 - 5)
        self.write(self.dat, ledger)
        self.write(self.brf, codes)
        filler = self.fill()
        t, form = self.start()
        form.wait(fresh_form, "the form")
        for n, answer in enumerate(SECOND[:3]):
            form.answer(n, answer)
        self.failure(t, "Code x", "purslog.brf", NO_SPACE)
        for n, answer in enumerate(SECOND[3:], 3):
            form.answer(n, answer)
        form.accept()
        self.failure(t, "Transaction", "purslog.dat", NO_SPACE)
        self.assertEqual(self.read(self.dat), ledger)
        self.assertEqual(self.read(self.brf), codes)

        os.unlink(filler)
        form.another()
        for n, answer in enumerate(SECOND):
            form.answer(n, answer)
        rows = form.accept()
        self.assertEqual(rows[20], " " * 80)
        self.assertEqual(self.read(self.dat), ledger[:-1] + SECOND_LINE + b"\r\n")
        self.assertEqual(self.read(self.brf), codes + X_CODE)
        self.end(t)

    def test_new_year_on_a_full_file_system_leaves_the_ledger(self):
        self.mount_small_tmpfs()
        ledger = HEADER + FIRST_LINE + b"\r\n"
        self.write(self.dat, ledger)
        self.fill()
        t, form = self.start(["NEW"])
        form.wait(fresh_form, "the form")
        self.shows_on_row21(t, "New year NOT started, purslog-1991.dat NOT SAVED: " + NO_SPACE)
        self.assertEqual(self.read(self.dat), ledger)
        self.assertEqual(sorted(os.listdir(self.dir)), ["filler", "purslog.dat"])
        t.send("C-c")
        self.assertEqual(t.wait_exit(), 0)
        t.assert_sane()


if __name__ == "__main__":
    unittest.main(verbosity=2)
