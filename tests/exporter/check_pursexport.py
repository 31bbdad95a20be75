#!/usr/bin/env python3
"""pursexport from the outside: the real program on real files, its CSV read back with
Python's csv module, its journal read by hledger and ledger, its bad-line reports, exit
codes and command line. Run as: check_pursexport.py [unittest names], with PURSEXPORT set
to the program and PURS_VERSION to the project's version."""

import csv
import io
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import unittest
from collections import Counter
from decimal import Decimal

PROGRAM = os.environ.get("PURSEXPORT", "")
VERSION = os.environ.get("PURS_VERSION", "")

HEADER = [b"Cash expenses of 2024  (purslog.dat)", b"", b"Month Day  Amount  Person Paid  Item  Category",
          b"-" * 40, b"", b""]


def record_line(date, amount, person, item, category):
    """A record line as the recorder writes it (bytes in code page 437)."""
    def field(text, width):
        return (b"   " + text)[:width].ljust(width)
    return date + amount.rjust(15) + field(person, 27) + field(item, 15) + field(category, 15)


# Each transaction: the record line's parts, then what an accounting program must see:
# date, amount, person, item, category (UTF-8), journal description and account.
TRANSACTIONS = [
    ((b" Mar   5", b"12.50", b"Office Depot", b"paper", b"office"),
     ("2024-03-05", "12.50", "Office Depot", "paper", "office", "Office Depot | paper", "expenses:office")),
    ((b" Feb  29", b"1234.00", b"Caf\x82 M\x81ller", b"b\x81cher", b"Books"),
     ("2024-02-29", "1234.00", "Café Müller", "bücher", "Books", "Café Müller | bücher", "expenses:Books")),
    ((b" Dec  31", b"-5.00", b"Shop; Co", b"refund|x", b"home:garden"),
     ("2024-12-31", "-5.00", "Shop; Co", "refund|x", "home:garden", "Shop, Co | refund/x",
      "expenses:home:garden")),
    ((b" Jan   1", b".50", b"", b"", b""),
     ("2024-01-01", "0.50", "", "", "", "", "expenses:uncategorised")),
    # Fourteen digits typed: the amount is written whole and the line is 82 characters long.
    ((b" Jul   4", b"12345678901234.00", b"(unknown)", b"fireworks", b"fun"),
     ("2024-07-04", "12345678901234.00", "(unknown)", "fireworks", "fun", "[unknown] | fireworks", "expenses:fun")),
    ((b" Oct  10", b"0.99", b"*Star* Market", b"milk", b"food  & tea"),
     ("2024-10-10", "0.99", "*Star* Market", "milk", "food  & tea", "Star* Market | milk",
      "expenses:food & tea")),
    ((b" Jun  30", b" 7.07", b'Smith, "J"', b"", b"a;b"),
     ("2024-06-30", "7.07", 'Smith, "J"', "", "a;b", 'Smith, "J"', "expenses:a,b")),
    ((b" Aug   8", b"100.00", b"\x01 smile", b"!", b"\xe1x"),
     ("2024-08-08", "100.00", "\u263a smile", "!", "\u00dfx", "\u263a smile | !", "expenses:\u00dfx")),
    # hledger reads a no-break space (255) as a blank: before a code, or two in an account.
    ((b" May  15", b"3.00", b"\xff(cash) tips", b"", b"a\xff\xffb"),
     ("2024-05-15", "3.00", "\u00a0(cash) tips", "", "a\u00a0\u00a0b", "[cash] tips", "expenses:a b")),
    ((b" Nov  11", b"-.50", b"Deposit back", b"bottles", b"food"),
     ("2024-11-11", "-0.50", "Deposit back", "bottles", "food", "Deposit back | bottles", "expenses:food")),
    ((b" Sep   9", b"-1234567.89", b"Refund office", b"desk", b"office"),
     ("2024-09-09", "-1234567.89", "Refund office", "desk", "office", "Refund office | desk", "expenses:office")),
]


def ledger_bytes(lines, end=b"\r\n"):
    return end.join(HEADER + lines) + end


GOOD_FILE = ledger_bytes([record_line(*t[0]) for t in TRANSACTIONS]) + b"\x1agarbage after the end mark\r\n"


def hidden_warning(path):
    """What pursexport says about the text after GOOD_FILE's end mark (exit status 0)."""
    line = len(HEADER) + len(TRANSACTIONS) + 1
    return ("pursexport: %s:%d: warning: the lines from here on follow an end mark (Ctrl-Z) and are not "
            "exported\n" % (path, line)).encode()


def run(args, data=None, cwd=None):
    return subprocess.run([PROGRAM] + args, input=data, capture_output=True, cwd=cwd, timeout=60)


def money(text):
    return Decimal(text.replace("$", "").replace(",", "").strip() or "0")


def expected_totals():
    totals = Counter()
    for _, want in TRANSACTIONS:
        totals[want[6]] += Decimal(want[1])
        totals["assets:cash"] -= Decimal(want[1])
    return dict(totals)


def expected_postings():
    postings = Counter()
    for _, (date, amount, _, _, _, description, account) in TRANSACTIONS:
        postings[(date, description, account, Decimal(amount))] += 1
        postings[(date, description, "assets:cash", -Decimal(amount))] += 1
    return postings


def need(tool):
    path = shutil.which(tool)
    if path is None:
        raise AssertionError(f"{tool} is not installed (Debian package {tool}); the journal cannot be "
                             f"checked without it: scripts/deps tests installs it")
    return path


class Base(unittest.TestCase):
    def setUp(self):
        self.assertTrue(PROGRAM and os.access(PROGRAM, os.X_OK), f"PURSEXPORT={PROGRAM!r} is not a program")
        self.dir = tempfile.TemporaryDirectory(prefix="pursexport-")
        self.addCleanup(self.dir.cleanup)

    def write(self, data, name="purslog.dat"):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def export(self, args, data=None, cwd=None):
        result = run(args, data, cwd)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        return result


class TestCsv(Base):
    def check_rows(self, output):
        self.assertTrue(output.endswith(b"\r\n"))
        self.assertNotIn(b"\n", output.replace(b"\r\n", b""), "every line ends in CR LF")
        rows = list(csv.reader(io.StringIO(output.decode("utf-8"), newline=""), strict=True))
        self.assertEqual(rows[0], ["date", "amount", "person", "item", "category"])
        self.assertEqual(rows[1:], [list(want[:5]) for _, want in TRANSACTIONS])

    def test_fields_read_back(self):
        path = self.write(GOOD_FILE)
        result = self.export([path])
        self.assertEqual(result.stderr, hidden_warning(path))
        self.check_rows(result.stdout)

    def test_lf_only_lines_and_standard_input(self):
        data = ledger_bytes([record_line(*t[0]) for t in TRANSACTIONS], end=b"\n")
        self.check_rows(self.export(["-"], data).stdout)

    def test_default_file_in_the_current_directory(self):
        self.write(GOOD_FILE)
        self.check_rows(self.export(["--format=csv"], cwd=self.dir.name).stdout)


class Journal(Base):
    def journal(self):
        path = self.write(GOOD_FILE)
        result = self.export(["--format", "journal", path])
        self.assertEqual(result.stderr, hidden_warning(path))
        return result.stdout

    def tool(self, args, journal):
        result = subprocess.run(args, input=journal, capture_output=True, timeout=120)
        self.assertEqual(result.returncode, 0, f"{args[0]} refused the journal:\n{result.stderr.decode()}")
        return result.stdout.decode("utf-8")


class TestHledger(Journal):
    def test_balance_gives_the_totals_of_the_records(self):
        hledger = need("hledger")
        out = self.tool([hledger, "-f", "-", "balance", "--flat", "--empty", "-O", "csv"], self.journal())
        rows = list(csv.reader(io.StringIO(out)))
        self.assertEqual(rows[0], ["account", "balance"])
        totals = {account: money(balance) for account, balance in rows[1:] if account != "total"}
        self.assertEqual(totals, expected_totals())
        self.assertEqual([money(b) for a, b in rows[1:] if a == "total"], [Decimal(0)])

    def test_register_gives_each_posting_with_its_date_and_description(self):
        hledger = need("hledger")
        out = self.tool([hledger, "-f", "-", "register", "-O", "csv"], self.journal())
        rows = list(csv.DictReader(io.StringIO(out)))
        got = Counter((r["date"], r["description"], r["account"], money(r["amount"])) for r in rows)
        self.assertEqual(got, expected_postings())


class TestLedger(Journal):
    def test_balance_gives_the_totals_of_the_records(self):
        ledger = need("ledger")
        out = self.tool([ledger, "-f", "-", "balance", "--flat", "--empty", "--no-total",
                         "--balance-format", "%(account)\t%(quantity(display_total))\n"], self.journal())
        totals = {}
        for line in out.splitlines():
            account, total = line.split("\t")
            totals[account] = money(total)
        self.assertEqual(totals, expected_totals())

    def test_register_gives_each_posting_with_its_date_and_payee(self):
        ledger = need("ledger")
        out = self.tool([ledger, "-f", "-", "register", "--register-format",
                         '%(format_date(date, "%Y-%m-%d"))\t%(payee)\t%(account)\t%(quantity(amount))\n'],
                        self.journal())
        got = Counter()
        for line in out.splitlines():
            date, payee, account, amount = line.split("\t")
            got[(date, "" if payee == "<Unspecified payee>" else payee, account, money(amount))] += 1
        self.assertEqual(got, expected_postings())


BAD_FILE = ledger_bytes([
    record_line(b" Mar   5", b"12.50", b"Office Depot", b"paper", b"office"),  # 7
    b"Paid the rent, see the receipt book",                                    # 8
    record_line(b" Mxr   5", b"1.00", b"a", b"b", b"c"),                       # 9
    b"",                                                                       # 10, blank
    record_line(b" Apr  31", b"1.00", b"a", b"b", b"c"),                       # 11
    record_line(b" Apr   1", b"1,000.00", b"Caf\x82", b"lunch", b"food"),      # 12, shown as $1.00
    b" May   5       12",                                                      # 13
])

BAD_REPORTS = (
    "pursexport: {0}:8: not a transaction: columns 1-4 hold \"Paid\", not a blank and a month name\n"
    "pursexport: {0}:9: not a transaction: unknown month \"Mxr\" in columns 2-4\n"
    "pursexport: {0}:11: not a transaction: day 31 is not in Apr 2024, which has 30 days\n"
    "pursexport: {0}:12: warning: the amount \"1,000.00\" is exported as 1.00, as the recorder showed "
    "it ($1.00)\n"
    "pursexport: {0}:13: not a transaction: cut short: 17 characters, where a record line has 80\n")


class TestBadLines(Base):
    def test_reported_and_nothing_written(self):
        path = self.write(BAD_FILE)
        for fmt in ("csv", "journal"):
            result = run(["--format", fmt, path])
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stdout, b"")
            self.assertEqual(result.stderr.decode("utf-8"), BAD_REPORTS.format(path) +
                             f"pursexport: {path}: 4 lines are not transactions; nothing exported "
                             "(--skip-bad leaves them out)\n")

    def test_skip_bad_exports_the_rest(self):
        result = run(["--skip-bad", "-"], BAD_FILE)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr.decode("utf-8"), BAD_REPORTS.format("(standard input)") +
                         "pursexport: (standard input): 4 lines left out\n")
        rows = list(csv.reader(io.StringIO(result.stdout.decode("utf-8"), newline="")))
        self.assertEqual(rows[1:], [["2024-03-05", "12.50", "Office Depot", "paper", "office"],
                                    ["2024-04-01", "1.00", "Café", "lunch", "food"]])

    def test_no_year_fails_even_with_skip_bad(self):
        data = b"No year in this header\r\n" + GOOD_FILE.split(b"\r\n", 1)[1]
        result = run(["--skip-bad", "-"], data)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.decode(), "pursexport: (standard input):1: no year in characters 18-21 of "
                         "the first header line \"No year in this header\"; give one with --year\n")
        self.assertEqual(run(["--year", "2024", "-"], data).returncode, 0)

    def test_unreadable_input(self):
        missing = os.path.join(self.dir.name, "none.dat")
        for path, reason in ((missing, "No such file or directory"), (self.dir.name, "Is a directory")):
            result = run([path])
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stdout, b"")
            self.assertEqual(result.stderr.decode(), f"pursexport: {path}: {reason}\n")

    def test_devices_and_sockets_are_refused_pipes_are_read(self):
        # In the place of purslog.dat, through a link or directly: refused at once, never
        # read for ever.
        os.symlink("/dev/zero", os.path.join(self.dir.name, "purslog.dat"))
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(sock.close)
        sock.bind(os.path.join(self.dir.name, "socket.dat"))
        for args, name in (([], "purslog.dat"), (["socket.dat"], "socket.dat")):
            result = run(args, cwd=self.dir.name)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stdout, b"")
            self.assertEqual(result.stderr.decode(), f"pursexport: {name}: is not a regular file\n")
        # A pipe is read as it comes, as from `pursexport <(zcat purslog.dat.gz)`.
        fifo = os.path.join(self.dir.name, "pipe.dat")
        os.mkfifo(fifo)
        writer = threading.Thread(target=lambda: open(fifo, "wb").write(GOOD_FILE))
        writer.start()
        result = run([fifo])
        writer.join()
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stderr, hidden_warning(fifo))
        self.assertEqual(result.stdout, run(["-"], GOOD_FILE).stdout)

    def test_failed_write_is_reported(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        path = self.write(GOOD_FILE)
        with open("/dev/full", "wb") as full:
            result = subprocess.run([PROGRAM, path], stdout=full, capture_output=False,
                                    stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(),
                         hidden_warning(path).decode() + "pursexport: write error: No space left on device\n")


class TestCommandLine(Base):
    def test_help_and_version(self):
        result = self.export(["--help"])
        self.assertTrue(result.stdout.startswith(b"Usage: pursexport [OPTION]... [FILE]\n"))
        self.assertEqual(result.stderr, b"")
        result = self.export(["--version"])
        self.assertEqual(result.stdout.decode().splitlines()[0], f"pursexport (purslog) {VERSION}")

    def test_usage_errors_exit_2(self):
        for args, message in ((["--bogus"], "unrecognized option '--bogus'"),
                              (["--format", "xml"], "invalid format 'xml' (use csv or journal)"),
                              (["--year"], "option '--year' requires an argument"),
                              (["a", "b"], "extra operand 'b'")):
            result = run(args)
            self.assertEqual(result.returncode, 2, args)
            self.assertEqual(result.stdout, b"")
            self.assertEqual(result.stderr.decode(),
                             f"pursexport: {message}\nTry 'pursexport --help' for more information.\n")

    def test_account_prefix(self):
        result = self.export(["--format=journal", "--account-prefix", "Ausgaben:Bar", "-"],
                             ledger_bytes([record_line(b" Mar   5", b"1.00", b"a", b"b", b"")]))
        self.assertIn(b"\n    Ausgaben:Bar:uncategorised ", result.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
