"""purslog, purshelp and vellorix answer exactly "--help" (or "-h") and "--version" (or "-V") on standard output
with exit status 0, from a pipe or a terminal, before any screen is drawn; every other
command line is still the program's own and needs a terminal."""

import os
import pty
import select
import subprocess
import unittest

VERSION = os.environ["PURS_VERSION"]
PROGRAMS = {name: os.environ[f"PURS_{name.upper()}"] for name in ("purslog", "purshelp", "vellorix")}
NOT_A_TERMINAL = b"standard input and output must be a terminal"


def run_piped(program, args):
    return subprocess.run([program, *args], stdin=subprocess.DEVNULL, capture_output=True, timeout=20)


def run_on_pty(program, args):
    """Output and exit status of a run with a pseudo-terminal as stdin, stdout and stderr."""
    master, slave = pty.openpty()
    process = subprocess.Popen([program, *args], stdin=slave, stdout=slave, stderr=slave,
                               env={**os.environ, "TERM": "xterm-256color"})
    os.close(slave)
    output = b""
    while True:
        ready, _, _ = select.select([master], [], [], 20)
        if not ready:
            process.kill()
            break
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the last writer has gone
            break
        if not chunk:
            break
        output += chunk
    os.close(master)
    return output, process.wait(timeout=20)


class StandardOptions(unittest.TestCase):
    def test_help_and_version_without_a_terminal(self):
        for name, program in PROGRAMS.items():
            with self.subTest(name):
                self.assertEqual(run_piped(program, ["-h"]).stdout, run_piped(program, ["--help"]).stdout)
                self.assertEqual(run_piped(program, ["-V"]).stdout, run_piped(program, ["--version"]).stdout)
                result = run_piped(program, ["--help"])
                self.assertEqual(result.returncode, 0)
                self.assertTrue(result.stdout.startswith(f"Usage: {name}".encode()), result.stdout)
                self.assertIn(b"--version", result.stdout)
                self.assertEqual(result.stderr, b"")
                result = run_piped(program, ["--version"])
                self.assertEqual(result.returncode, 0)
                lines = result.stdout.decode().splitlines()
                self.assertEqual(lines[0], f"{name} (purslog) {VERSION}")
                self.assertIn("License MIT", result.stdout.decode())
                self.assertEqual(result.stderr, b"")

    def test_help_and_version_on_a_terminal_draw_no_screen(self):
        for name, program in PROGRAMS.items():
            for word in ("--help", "--version", "-h", "-V"):
                with self.subTest(name=name, word=word):
                    output, status = run_on_pty(program, [word])
                    self.assertEqual(status, 0)
                    self.assertNotIn(b"\x1b", output)  # no alternate screen, no cursor moves
                    expected = run_piped(program, [word]).stdout
                    self.assertEqual(output, expected.replace(b"\n", b"\r\n"))

    def test_other_command_lines_are_the_programs_own(self):
        cases = [("purslog", ["--help", "x"]), ("purslog", ["--HELP"]), ("purslog", ["-help"]),
                 ("purslog", ["-h", "list"]), ("purslog", ["-v"]), ("purslog", ["-H"]),
                 ("purslog", ["list", "--version"]), ("purslog", [" --help"]),
                 ("purshelp", ["--helpme"]), ("purshelp", ["x"]), ("vellorix", ["--version", "--help"])]
        for name, args in cases:
            with self.subTest(name=name, args=args):
                result = run_piped(PROGRAMS[name], args)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(result.stdout, b"")
                self.assertIn(NOT_A_TERMINAL, result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
