"""End-to-end test harness: runs one program in a real terminal (a detached tmux server
of its own), types at it and reads its screen back.

    from tmux_harness import Terminal

    with Terminal(80, 25) as t:
        t.start(os.environ["PURS_KIT_DEMO"], cwd=some_dir)
        t.wait_for("Keys:")
        t.type("abc")            # literal text, UTF-8 allowed
        t.send("Up", "F1")       # tmux key names: Enter Escape BSpace Tab BTab Up Down
                                 # Left Right Home End PPage NPage IC DC F1-F12 C-c M-a ...
        rows = t.press("Down")   # the keys, then the screen once it has changed and settled
        rows = t.screen()        # the rows, each padded to the width
        assert rows == golden("NAME")  # a whole screen, as kept in screens/NAME.txt
        status = t.wait_exit()   # exit status; 128 + n when killed by signal n
        t.assert_sane()          # terminal modes, cursor and alternate screen restored

A screen that shows today's date or year is taken on a day of the test's choosing:
t.start(program, at="2026-03-14 12:00:00") runs the program under faketime, its clock
starting then, so that its golden screen holds that day.

The program runs under a small wrapper (this file, run with --wrap) that records
`stty -g` before and after it, its pid and its exit status, and then keeps the pane
open so that its last screen and the terminal's state can still be read. Waiting is
always "until the screen shows it" with a generous timeout, never a fixed delay.
Standard library only.
"""

import itertools
import os
import resource
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TMUX = os.environ.get("PURS_TMUX", "tmux")
# Not skipped when missing: .ci/run installs it (Debian package faketime). A missing one
# fails the start, and its name says why on the screen.
FAKETIME = shutil.which("faketime") or "faketime is missing: apt-get install faketime"
# Generous: CI machines are shared and slow; a passing test never waits this long.
DEFAULT_TIMEOUT = float(os.environ.get("PURS_E2E_TIMEOUT", "30"))
POLL_INTERVAL = 0.05
# How long a screen may still change once the program has ended: tmux reads its last bytes
# in its own time.
ENDED_GRACE = 2.0

_sessions = itertools.count(1)


class HarnessError(AssertionError):
    """A wait timed out or the terminal is not as expected; the message shows the screen."""


class Terminal:
    def __init__(self, width=80, height=25, name="e2e"):
        self.width = width
        self.height = height
        self.socket = "purs-%s-%d-%d" % (name, os.getpid(), next(_sessions))
        self.dir = tempfile.mkdtemp(prefix="purs-e2e-")
        self.target = "main"
        self._started = False

    # -- tmux ------------------------------------------------------------------------

    def _tmux_command(self, args):
        """The command line and environment of one tmux command against this server."""
        env = dict(os.environ)
        env.pop("TMUX", None)  # allowed to run inside a tmux session too
        env["LANG"] = "C.UTF-8"
        env.pop("LC_ALL", None)
        return [TMUX, "-L", self.socket, "-f", "/dev/null"] + list(args), env

    def tmux(self, *args, check=True):
        """Runs one tmux command against this terminal's server; returns its output."""
        command, env = self._tmux_command(args)
        result = subprocess.run(command, capture_output=True, env=env, timeout=DEFAULT_TIMEOUT)
        if check and result.returncode != 0:
            raise HarnessError("tmux %s failed: %s" % (
                " ".join(args), result.stderr.decode("utf-8", "replace").strip()))
        return result.stdout.decode("utf-8", "replace")

    def start(self, program, args=(), cwd=None, env=None, term="xterm-256color",
              lang="C.UTF-8", at=None):
        """Starts program with args in cwd. The environment holds PATH, HOME, TERM and
        LANG, then env's entries (a value of None removes the variable). With at (a date
        and time, "2026-03-14 12:00:00"), faketime runs the program with its clock starting
        then, in UTC unless env sets TZ; pid() and signal() are faketime's then."""
        if self._started:
            raise HarnessError("one program per Terminal")
        self._started = True
        if os.sep in program:
            program = os.path.abspath(program)
        if at is not None:
            # faketime preloads its library; a sanitizer build must not refuse to start then.
            env = dict({"TZ": "UTC", "ASAN_OPTIONS": "verify_asan_link_order=0:detect_leaks=0"},
                       **(env or {}))
            program, args = FAKETIME, [at, program] + list(args)
        variables = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.environ.get("HOME", "/"),
            "TERM": term,
            "LANG": lang,
        }
        for key, value in (env or {}).items():
            if value is None:
                variables.pop(key, None)
            else:
                variables[key] = value
        # PYTHONCOERCECLOCALE=0 stops the wrapper's Python from exporting LC_CTYPE=C.UTF-8
        # to the program when LANG=C; the wrapper takes it out of the program's environment.
        command = ["env", "-i"] + ["%s=%s" % kv for kv in variables.items()] + [
            "PYTHONCOERCECLOCALE=0"] + [
            sys.executable, os.path.abspath(__file__), "--wrap", self.dir,
            os.path.abspath(cwd or os.getcwd()), "--", program] + [str(a) for a in args]
        self.tmux("new-session", "-d", "-s", self.target, "-x", str(self.width),
                  "-y", str(self.height), " ".join(shlex.quote(c) for c in command))
        self.tmux("set-option", "-w", "-t", self.target, "remain-on-exit", "on", check=False)
        self._wait_file("pid")

    def close(self):
        """Ends the tmux server and everything running in it."""
        self.tmux("kill-server", check=False)
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- input -----------------------------------------------------------------------

    def send(self, *keys):
        """Presses keys by tmux name ("Enter", "Escape", "F1", "C-c", "M-x", "Up", ...)."""
        self.tmux("send-keys", "-t", self.target, *keys)

    def send_async(self, *keys):
        """Presses keys as send does, without waiting for tmux to have sent them: returns
        the running tmux command (a subprocess.Popen), for the caller to wait for. For a
        signal or another terminal's key that is to come while the program takes these."""
        command, env = self._tmux_command(["send-keys", "-t", self.target] + list(keys))
        return subprocess.Popen(command, env=env)

    def type(self, text):
        """Types text literally (UTF-8)."""
        self.tmux("send-keys", "-t", self.target, "-l", "--", text)

    def press(self, *keys, text=None, quiet=0.3):
        """Presses keys by tmux name, or types text literally, then waits until the screen
        has changed and has settled for quiet seconds; returns that screen."""
        before = self.screen()
        if text is not None:
            self.type(text)
        else:
            self.send(*keys)
        self.wait_until(lambda rows: rows != before,
                        "the screen after %r" % (text if text is not None else keys,))
        return self.wait_stable(quiet=quiet)

    def paste(self, text):
        """Pastes text as a terminal does: between the bracketed-paste marks when the
        program has asked for them (line ends reach it as CR)."""
        self.tmux("set-buffer", "-b", "e2e-paste", "--", text)
        self.tmux("paste-buffer", "-p", "-d", "-b", "e2e-paste", "-t", self.target)

    def resize(self, width, height):
        self.width, self.height = width, height
        self.tmux("resize-window", "-t", self.target, "-x", str(width), "-y", str(height))

    def signal(self, signum):
        """Sends a signal to the program (not to the wrapper)."""
        os.kill(self.pid(), signum)

    # -- output ----------------------------------------------------------------------

    def screen(self, colours=False):
        """The screen as a list of rows. Plain rows are padded to the width; with colours
        each row keeps the escape sequences of capture-pane -e."""
        args = ["capture-pane", "-p", "-t", self.target]
        if colours:
            args.insert(2, "-e")
        else:
            args.insert(2, "-N")
        rows = self.tmux(*args).split("\n")
        rows = rows[:self.height] + [""] * max(0, self.height - len(rows))
        if colours:
            return rows
        return [row.ljust(self.width) for row in rows]

    def text(self):
        return "\n".join(self.screen())

    def row(self, n):
        """Row n counted from 1, as on the PC screen."""
        return self.screen()[n - 1]

    def wait_until(self, predicate, what, timeout=None):
        """Polls the screen until predicate(rows) holds; returns those rows. Once the
        program has ended (a faketime that cannot start, a crash) the screen can only take
        in its last bytes: after ENDED_GRACE seconds the wait fails with the screen, which
        holds what the program wrote to standard error, instead of waiting out timeout."""
        now = time.monotonic()
        deadline = now + (timeout or DEFAULT_TIMEOUT)
        ended = None
        while True:
            rows = self.screen()
            if predicate(rows):
                return rows
            now = time.monotonic()
            if ended is None and self._started and not self.running():
                ended = now
            if ended is not None and now - ended > ENDED_GRACE:
                raise HarnessError("the program ended (exit status %s) before %s; the screen:\n%s" % (
                    self._read("status"), what, self.dump(rows)))
            if now > deadline:
                raise HarnessError("timed out waiting for %s; the screen:\n%s" % (
                    what, self.dump(rows)))
            time.sleep(POLL_INTERVAL)

    def wait_for(self, text, row=None, timeout=None):
        """Waits until text appears anywhere (or in row n, counted from 1)."""
        if row is None:
            return self.wait_until(lambda rows: any(text in r for r in rows),
                                   repr(text), timeout)
        return self.wait_until(lambda rows: text in rows[row - 1],
                               "%r in row %d" % (text, row), timeout)

    def wait_gone(self, text, timeout=None):
        return self.wait_until(lambda rows: not any(text in r for r in rows),
                               "%r to go" % text, timeout)

    def wait_stable(self, quiet=0.5, timeout=None):
        """Waits until the screen has not changed for quiet seconds; returns it."""
        deadline = time.monotonic() + (timeout or DEFAULT_TIMEOUT)
        last, since = None, time.monotonic()
        while True:
            rows = self.screen()
            now = time.monotonic()
            if rows != last:
                last, since = rows, now
            elif now - since >= quiet:
                return rows
            if now > deadline:
                raise HarnessError("the screen never settled:\n" + self.dump(rows))
            time.sleep(POLL_INTERVAL)

    @staticmethod
    def dump(rows):
        return "\n".join("%2d|%s|" % (i + 1, r) for i, r in enumerate(rows))

    # -- the program's end -----------------------------------------------------------

    def pid(self):
        return int(self._read("pid"))

    def running(self):
        return not os.path.exists(os.path.join(self.dir, "status"))

    def wait_exit(self, timeout=None):
        """Waits for the program to end; its exit status (128 + n for signal n)."""
        return int(self._wait_file("status", timeout))

    def assert_sane(self):
        """After the program ended: the terminal is as it was before it started."""
        self.wait_exit()
        # tmux reads the program's last bytes in its own time: give it a moment to take
        # them in (bytes that were never written still fail).
        deadline = time.monotonic() + 2
        while True:
            state = self.tmux("display-message", "-p", "-t", self.target,
                              "#{alternate_on} #{cursor_flag}").split()
            if state == ["0", "1"] or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        before, after = self._read("stty_before"), self._read("stty_after")
        problems = []
        if state[0] != "0":
            problems.append("still on the alternate screen")
        if state[1] != "1":
            problems.append("cursor left hidden")
        if before != after:
            problems.append("terminal modes changed: %s -> %s" % (before, after))
        if problems:
            raise HarnessError("; ".join(problems))

    def assert_paste_mode_off(self):
        """After the program ended: bracketed paste is off again. A paste now is echoed
        by the terminal's own line editing, with its marks if they were still asked for."""
        self.wait_exit()
        self.paste("zq7")
        rows = self.wait_for("zq7")
        if any("200~" in r for r in rows):
            raise HarnessError("bracketed paste left on:\n" + self.dump(rows))

    def cursor(self):
        """The cursor's (row, column), counted from 1."""
        x, y = self.tmux("display-message", "-p", "-t", self.target,
                         "#{cursor_x} #{cursor_y}").split()
        return int(y) + 1, int(x) + 1

    def _read(self, name):
        with open(os.path.join(self.dir, name)) as f:
            return f.read().strip()

    def _wait_file(self, name, timeout=None):
        deadline = time.monotonic() + (timeout or DEFAULT_TIMEOUT)
        path = os.path.join(self.dir, name)
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                raise HarnessError("timed out waiting for the program's %s; the screen:\n%s"
                                   % (name, self.dump(self.screen())))
            time.sleep(POLL_INTERVAL)
        return self._read(name)


GOLDEN_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "screens")


def golden(name, width=80, height=25):
    """The whole screen kept in screens/NAME.txt, as screen() gives it. The file holds one
    line a row as capture-pane shows it, without the blanks at the ends of the rows and
    the empty rows at the end (blanks there are blank cells either way); the rows come
    back padded to the width and the height. A screen that holds the date is kept as the
    program shows it on the day Terminal.start's at gives it."""
    with open(os.path.join(GOLDEN_DIR, name + ".txt"), encoding="utf-8") as f:
        rows = f.read().splitlines()
    if len(rows) > height or any(len(row) > width for row in rows):
        raise HarnessError("screens/%s.txt is larger than %d x %d" % (name, width, height))
    return [row.ljust(width) for row in rows] + [" " * width] * (height - len(rows))


def _write(directory, name, text):
    temporary = os.path.join(directory, name + ".tmp")
    with open(temporary, "w") as f:
        f.write(text)
    os.rename(temporary, os.path.join(directory, name))


def _stty():
    return subprocess.run(["stty", "-g"], capture_output=True, text=True).stdout.strip()


# Keys typed after the program has ended reach the wrapper through the terminal's own
# signals: Ctrl-C, Ctrl-\ and Ctrl-Z must neither end nor stop it. The program gets the
# default actions back.
_TTY_SIGNALS = (signal.SIGINT, signal.SIGQUIT, signal.SIGTSTP)


def _default_tty_signals():
    for s in _TTY_SIGNALS:
        signal.signal(s, signal.SIG_DFL)
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # signals that dump core leave none


def _wrap(directory, cwd, argv):
    """Inside the pane: runs the program, records what the tests check, stays open."""
    for s in _TTY_SIGNALS:
        signal.signal(s, signal.SIG_IGN)
    _write(directory, "stty_before", _stty())
    try:
        env = dict(os.environ)
        env.pop("PYTHONCOERCECLOCALE", None)
        child = subprocess.Popen(argv, cwd=cwd, env=env, preexec_fn=_default_tty_signals)
    except OSError as e:
        _write(directory, "pid", "0")
        _write(directory, "stty_after", _stty())
        _write(directory, "status", "127")
        print(e)
        return
    _write(directory, "pid", str(child.pid))
    code = child.wait()
    _write(directory, "stty_after", _stty())
    _write(directory, "status", str(code if code >= 0 else 128 - code))
    while True:
        signal.pause()


if __name__ == "__main__":
    if len(sys.argv) >= 5 and sys.argv[1] == "--wrap" and sys.argv[4] == "--":
        _wrap(sys.argv[2], sys.argv[3], sys.argv[5:])
    else:
        sys.exit("usage: tmux_harness.py --wrap DIR CWD -- PROGRAM [ARG...]")
