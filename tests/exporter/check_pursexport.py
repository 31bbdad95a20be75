#!/usr/bin/env python3
"""pursexport from the outside: the real program on real files, its CSV read back with
Python's csv module and by hledger with the shipped rules file, its journal read by hledger
and ledger (strict checks too), its beancount file by bean-check, its bad-line reports and
warnings about dates (today set with faketime), the output file, exit codes and command line. Run as: check_pursexport.py [unittest names], with PURSEXPORT set
to the program and PURS_VERSION to the project's version."""

import csv
import fcntl
import io
import os
import resource
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import threading
import time
import unittest
from collections import Counter
from decimal import Decimal

PROGRAM = os.environ.get("PURSEXPORT", "")
RULES = os.environ.get("PURS_RULES", "")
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
# In date order: months that go back in file order are worth a warning, and this file has none.
TRANSACTIONS.sort(key=lambda t: t[1][0])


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
        self.assertTrue(result.stdout.startswith(b"Usage: pursexport [OPTION]... [FILE]...\n"))
        self.assertEqual(result.stderr, b"")
        result = self.export(["--version"])
        self.assertEqual(result.stdout.decode().splitlines()[0], f"pursexport (purslog) {VERSION}")

    def test_usage_errors_exit_2(self):
        for args, message in ((["--bogus"], "unrecognized option '--bogus'"),
                              (["--format", "xml"], "invalid format 'xml' (use csv, journal or beancount)"),
                              (["--year"], "option '--year' requires an argument"),
                              (["-", "-"], "standard input ('-') given more than once")):
            result = run(args)
            self.assertEqual(result.returncode, 2, args)
            self.assertEqual(result.stdout, b"")
            self.assertEqual(result.stderr.decode(),
                             f"pursexport: {message}\nTry 'pursexport --help' for more information.\n")

    def test_short_options_and_the_file_option(self):
        path = self.write(GOOD_FILE)
        self.assertEqual(self.export(["-h"]).stdout, self.export(["--help"]).stdout)
        self.assertEqual(self.export(["-V"]).stdout, self.export(["--version"]).stdout)
        self.assertEqual(self.export(["-f", path]).stdout, self.export([path]).stdout)
        self.assertEqual(self.export(["-f", "-"], GOOD_FILE).stdout, self.export([path]).stdout)
        result = run(["-q"])
        self.assertEqual((result.returncode, result.stderr.decode()),
                         (2, "pursexport: invalid option -- 'q'\nTry 'pursexport --help' for more information.\n"))

    def test_account_prefix(self):
        result = self.export(["--format=journal", "--account-prefix", "Ausgaben:Bar", "-"],
                             ledger_bytes([record_line(b" Mar   5", b"1.00", b"a", b"b", b"")]))
        self.assertIn(b"\n    Ausgaben:Bar:uncategorised ", result.stdout)


class Strict(Journal):
    def check_quietly(self, args, data):
        result = subprocess.run(args, input=data, capture_output=True, timeout=120)
        self.assertEqual(result.returncode, 0, f"{args}: {result.stderr.decode()}")
        self.assertEqual(result.stderr.decode(), "", f"{args} warned")
        return result.stdout.decode("utf-8")


class TestStrictJournal(Strict):
    def test_declared_journal_passes_the_strict_checks_and_keeps_the_balances(self):
        hledger, ledger = need("hledger"), need("ledger")
        journal = self.export(["--format=journal", "--declare", "--sort", self.write(GOOD_FILE)]).stdout
        self.check_quietly([hledger, "-f", "-", "check", "--strict", "ordereddates"], journal)
        self.check_quietly([ledger, "--strict", "-f", "-", "balance"], journal)
        out = self.check_quietly([hledger, "-f", "-", "balance", "--flat", "--empty", "-O", "csv"], journal)
        totals = {a: money(b) for a, b in list(csv.reader(io.StringIO(out)))[1:] if a != "total"}
        self.assertEqual(totals, expected_totals())

    def test_without_declarations_strict_hledger_refuses(self):
        hledger = need("hledger")
        journal = self.export(["--format=journal", self.write(GOOD_FILE)]).stdout
        result = subprocess.run([hledger, "-f", "-", "check", "--strict"], input=journal, capture_output=True)
        self.assertNotEqual(result.returncode, 0)

    def test_cash_account_and_prefix_in_one_case(self):
        hledger = need("hledger")
        journal = self.export(["--format=journal", "--declare", "--account-prefix", "Expenses",
                               "--cash-account", "Assets:Wallet", self.write(GOOD_FILE)]).stdout
        out = self.check_quietly([hledger, "-f", "-", "check", "--strict"], journal)
        accounts = self.check_quietly([hledger, "-f", "-", "accounts", "--used"], journal).splitlines()
        self.assertIn("Assets:Wallet", accounts)
        self.assertTrue(all(a.startswith(("Expenses:", "Assets:Wallet")) for a in accounts), accounts)

    def test_sort_is_stable_and_file_order_stays_the_default(self):
        hledger = need("hledger")
        lines = [record_line(b" Mar   5", b"1.00", b"first", b"", b"a"), record_line(b" Jan   2", b"2.00", b"b", b"", b"a"),
                 record_line(b" Mar   5", b"3.00", b"second", b"", b"a")]
        data = ledger_bytes(lines)
        unsorted = run(["--format=journal", "-"], data)
        self.assertEqual(unsorted.returncode, 0)
        self.assertNotEqual(subprocess.run([hledger, "-f", "-", "check", "ordereddates"], input=unsorted.stdout,
                                           capture_output=True).returncode, 0)
        rows = list(csv.reader(io.StringIO(self.export(["--sort", "-"], data).stdout.decode(), newline="")))
        self.assertEqual([(r[0], r[2]) for r in rows[1:]],
                         [("2024-01-02", "b"), ("2024-03-05", "first"), ("2024-03-05", "second")])


class TestBeancount(Strict):
    def test_bean_check_accepts_it_and_the_balances_are_the_records(self):
        bean_check = need("bean-check")
        path = os.path.join(self.dir.name, "cash.beancount")
        ledger_path = self.write(GOOD_FILE)
        result = self.export(["--format=beancount", "-o", path, ledger_path])
        self.assertEqual(result.stdout + result.stderr, hidden_warning(ledger_path))
        self.check_quietly([bean_check, path], None)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        # Every category text is kept, and each goes to one account, named after the text alone:
        # texts that give one name share it.
        account_of = {}
        for entry in text.split("\n\n"):
            lines = entry.splitlines()
            meta = [l for l in lines if l.startswith("  category: ")]
            postings = [l.split()[0] for l in lines if l.startswith("  ") and not l.startswith("  category")]
            if not postings:
                continue
            category = meta[0][len('  category: "'):-1].replace('\\"', '"') if meta else ""
            account_of.setdefault(category, set()).add(postings[0])
        want = {t[1][4].replace("\u00a0", " ") for t in TRANSACTIONS}
        self.assertEqual(set(account_of), want)
        self.assertTrue(all(len(a) == 1 for a in account_of.values()), account_of)
        self.assertEqual(account_of["a;b"], {"Expenses:A-B"})
        self.assertEqual(account_of["a  b"], {"Expenses:A-B"})
        self.assertIn("Expenses:Home:Garden", account_of["home:garden"])

        # The amounts, read by beancount itself, sum to the records' per account.
        script = ("import sys\nfrom beancount import loader\nfrom beancount.core import data\n"
                  "entries, errors, _ = loader.load_file(sys.argv[1])\n"
                  "assert not errors, errors\n"
                  "for e in entries:\n"
                  "    if isinstance(e, data.Transaction):\n"
                  "        for p in e.postings: print(p.account, p.units.number, p.units.currency)\n")
        with open(bean_check, encoding="utf-8") as f:
            python = f.readline()[2:].split()  # bean-check's own interpreter, which has beancount
        out = subprocess.run(python + ["-c", script, path], capture_output=True, text=True, timeout=120)
        self.assertEqual(out.returncode, 0, out.stderr)
        total = Counter()
        for line in out.stdout.splitlines():
            account, number, currency = line.split()
            self.assertEqual(currency, "USD")
            total["cash" if account == "Assets:Cash" else "spent"] += Decimal(number)
        spent = sum(Decimal(t[1][1]) for t in TRANSACTIONS)
        self.assertEqual(dict(total), {"cash": -spent, "spent": spent})

    def test_strings_and_colliding_names(self):
        bean_check = need("bean-check")
        data = ledger_bytes([
            record_line(b" Mar   5", b"1.00", b'Say "hi" \\ bye', b"it's", b"car repair"),
            record_line(b" Feb   5", b"2.00", b"", b"only item", b"Car-Repair"),
            record_line(b" Jan   5", b"3.00", b"x", b"", b"car repair"),
            record_line(b" Apr   5", b"4.00", b"x", b"", b"\x01\x02"),
        ])
        path = self.write(self.export(["--format=beancount", "--skip-bad", "-"], data).stdout, "out.beancount")
        self.check_quietly([bean_check, path], None)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertIn('2024-03-05 * "Say \\"hi\\" \\\\ bye" "it\'s"\n  category: "car repair"\n'
                      "  Expenses:Car-Repair ", text)
        self.assertIn('2024-02-05 * "only item"\n  category: "Car-Repair"\n  Expenses:Car-Repair ', text)
        self.assertIn("2024-01-05 open Expenses:Car-Repair USD\n", text)
        self.assertIn("  Expenses:Other ", text)


class TestCsvForSpreadsheets(Base):
    def test_guard_quotes_formula_cells_and_leaves_numbers(self):
        data = ledger_bytes([record_line(b" Mar   5", b"-12.50", b"=HYPERLINK(1)", b"+x", b"@sum"),
                             record_line(b" Mar   6", b"1.00", b"-minus", b"a=b", b"")])
        plain = self.export(["-"], data).stdout.decode()
        self.assertIn("2024-03-05,-12.50,=HYPERLINK(1),+x,@sum\r\n", plain)
        rows = list(csv.reader(io.StringIO(self.export(["--guard-formulas", "-"], data).stdout.decode(), newline="")))
        self.assertEqual(rows[1:], [["2024-03-05", "-12.50", "'=HYPERLINK(1)", "'+x", "'@sum"],
                                    ["2024-03-06", "1.00", "'-minus", "a=b", ""]])

    def test_hledger_rules_give_the_journal_balances(self):
        hledger = need("hledger")
        self.assertTrue(RULES and os.path.exists(RULES), f"PURS_RULES={RULES!r}")
        # Categories as hledger takes them from a CSV cell: the journal's clean-ups (";", runs of
        # blanks) do not happen there.
        plain = [t for t in TRANSACTIONS if t[1][6] in ("expenses:" + t[1][4], "expenses:uncategorised")]
        data = ledger_bytes([record_line(*t[0]) for t in plain])
        csv_path = self.write(self.export(["-"], data).stdout, "cash.csv")
        journal = self.export(["--format=journal", "-"], data).stdout
        balance = [hledger, "balance", "--flat", "--empty", "-O", "csv"]
        from_csv = subprocess.run([hledger, "-f", csv_path, "--rules-file", RULES] + balance[1:],
                                  capture_output=True, timeout=120)
        self.assertEqual(from_csv.returncode, 0, from_csv.stderr.decode())
        from_journal = subprocess.run([hledger, "-f", "-"] + balance[1:], input=journal, capture_output=True)
        self.assertEqual(from_csv.stdout, from_journal.stdout)
        self.assertGreater(len(from_csv.stdout.splitlines()), 5)


class TestOutputFile(Base):
    def test_written_in_place_with_the_old_permissions(self):
        out = self.write(b"old journal\n", "cash.journal")
        os.chmod(out, 0o640)
        result = self.export(["--format=journal", "-o", out, self.write(GOOD_FILE)])
        self.assertEqual(result.stdout, b"")
        with open(out, "rb") as f:
            self.assertEqual(f.read(), self.export(["--format=journal", "-"], GOOD_FILE).stdout)
        self.assertEqual(os.stat(out).st_mode & 0o777, 0o640)
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["cash.journal", "purslog.dat"])

    def test_a_failed_export_leaves_the_old_file_byte_for_byte(self):
        old = b"2024-01-01 old\r\n    a  $1\r\n    b\r\n"
        out = self.write(old, "cash.journal")
        missing = os.path.join(self.dir.name, "none.dat")
        for args in ([self.write(BAD_FILE, "bad.dat")], [self.write(GOOD_FILE), missing]):
            result = run(["--format=journal", "--output", out] + args)
            self.assertEqual(result.returncode, 1)
            with open(out, "rb") as f:
                self.assertEqual(f.read(), old)
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["bad.dat", "cash.journal", "purslog.dat"])

    def test_an_output_that_cannot_be_written_is_reported(self):
        result = run(["-o", self.dir.name, self.write(GOOD_FILE)])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(), f"pursexport: {self.dir.name}: Is a directory\n")
        self.assertEqual(os.listdir(self.dir.name), ["purslog.dat"])


AS_ROOT = os.geteuid() == 0


def big_ledger(records):
    """A ledger of that many records, for an export that takes a while."""
    line = record_line(b" Mar   5", b"12.50", b"Office Depot", b"paper", b"office")
    return ledger_bytes([line] * records)


class TestStandardOutputFile(Base):
    """Standard output that the shell's > has just emptied is written as the export goes,
    and emptied again when the run fails or a signal ends it; any other standard output gets
    the export only once it has succeeded."""

    def setUp(self):
        super().setUp()
        self.ledger = self.write(big_ledger(60000))  # some 2.6 MB of output, written in blocks as it comes
        self.out = os.path.join(self.dir.name, "cash.csv")

    def export_to(self, args, mode="wb", **extra):
        """The run with standard output the file opened in that mode, and what the file holds
        after it and a write of "after" at the offset it shares with the run."""
        with open(self.out, mode) as f:
            result = subprocess.run([PROGRAM] + args, stdout=f, stderr=subprocess.PIPE, timeout=60, **extra)
            os.write(f.fileno(), b"after")
        with open(self.out, "rb") as f:
            return result, f.read()

    def test_the_export_is_all_there_and_the_offset_after_it(self):
        result, data = self.export_to([self.ledger])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(data, self.export([self.ledger]).stdout + b"after")

    def test_a_failed_run_leaves_it_empty(self):
        bad = self.write(big_ledger(60000) + b"oops\r\n", "bad.dat")
        result, data = self.export_to([bad])
        self.assertEqual(result.returncode, 1)
        self.assertIn(b":60007: not a transaction", result.stderr)
        self.assertEqual(data, b"after")

    def test_appended_to_it_waits_for_the_end(self):
        self.write(b"old\n", "cash.csv")
        result, data = self.export_to([self.ledger], "ab")
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(data, b"old\n" + self.export([self.ledger]).stdout + b"after")
        self.write(b"old\n", "cash.csv")
        result, data = self.export_to([self.write(big_ledger(60000) + b"oops\r\n", "bad.dat")], "ab")
        self.assertEqual((result.returncode, data), (1, b"old\nafter"))

    def test_a_write_that_fails_is_reported_at_the_end_and_the_file_emptied(self):
        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        result, data = self.export_to([self.ledger], preexec_fn=small_files)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(), "pursexport: write error: File too large\n")
        self.assertEqual(data, b"after")

    def test_a_signal_leaves_it_empty_and_a_kill_a_part_of_the_export(self):
        ledger = self.write(big_ledger(400000), "big.dat")
        whole = self.export([ledger]).stdout
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGKILL):
            with open(self.out, "wb") as f:
                process = subprocess.Popen([PROGRAM, ledger], stdout=f, stderr=subprocess.DEVNULL)
                # Once a part of the export is in the file, the run is under way.
                while os.fstat(f.fileno()).st_size == 0 and process.poll() is None:
                    time.sleep(0.001)
                process.send_signal(sig)
                process.wait(60)
            with open(self.out, "rb") as f:
                data = f.read()
            if process.returncode == 0:  # it was over before the signal came
                self.assertEqual(data, whole, sig)
            elif sig == signal.SIGKILL:
                self.assertEqual(data, whole[:len(data)], sig)
            else:
                self.assertEqual((process.returncode, data), (-sig, b""), sig)


class TestOutputSafety(Base):
    """The output never takes the place of what is read, nor of what is not a regular file,
    and no signal leaves a temporary file of it behind."""

    def names(self):
        return sorted(os.listdir(self.dir.name))

    def test_the_output_is_never_one_of_the_inputs(self):
        ledger = self.write(GOOD_FILE)
        os.symlink("purslog.dat", os.path.join(self.dir.name, "link.dat"))
        os.link(ledger, os.path.join(self.dir.name, "hard.dat"))
        cases = [(["-o", "purslog.dat", "purslog.dat"], "purslog.dat"),
                 (["-o", "purslog.dat"], "purslog.dat"),                     # the default input
                 (["-o", "link.dat"], "link.dat"),                           # through a link
                 (["--output=hard.dat", "-f", "purslog.dat"], "hard.dat"),   # another name of it
                 (["-o", ledger, "-"], ledger)]                              # standard input is it
        for args, named in cases:
            with open(ledger, "rb") as stdin:
                result = subprocess.run([PROGRAM] + args, stdin=stdin, capture_output=True, cwd=self.dir.name,
                                        timeout=60)
            self.assertEqual(result.returncode, 1, args)
            self.assertEqual(result.stderr.decode(),
                             f"pursexport: {named}: is also an input; nothing was written\n", args)
            with open(ledger, "rb") as f:
                self.assertEqual(f.read(), GOOD_FILE, args)
        with open(ledger, "ab") as out:
            result = subprocess.run([PROGRAM], stdout=out, capture_output=False, stderr=subprocess.PIPE,
                                    cwd=self.dir.name, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(), "pursexport: standard output: is also an input; nothing was written\n")
        with open(ledger, "rb") as f:
            self.assertEqual(f.read(), GOOD_FILE)
        self.assertEqual(self.names(), ["hard.dat", "link.dat", "purslog.dat"])

    def test_a_fifo_or_a_device_is_written_as_it_is_never_replaced(self):
        ledger = self.write(GOOD_FILE)
        fifo = os.path.join(self.dir.name, "pipe")
        os.mkfifo(fifo)
        got = []
        def read():
            with open(fifo, "rb") as f:
                got.append(f.read())
        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        result = run(["-o", fifo, ledger])
        reader.join(10)
        if reader.is_alive():  # nothing opened the FIFO: let the reader go
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(got, [self.export([ledger]).stdout])
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        if AS_ROOT:  # a device of the test's own, never the machine's /dev/null
            null = os.path.join(self.dir.name, "null")
            os.mknod(null, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
            self.export(["-o", null, ledger])
            self.assertTrue(stat.S_ISCHR(os.lstat(null).st_mode))
        self.assertEqual(self.names(), ["null", "pipe", "purslog.dat"] if AS_ROOT else ["pipe", "purslog.dat"])

    def test_a_link_another_user_planted_in_a_sticky_directory_is_not_followed(self):
        if not AS_ROOT:
            self.skipTest("only root can plant a link of another user's")
        shared = os.path.join(self.dir.name, "tmp")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        victim = self.write(b"someone's file\n", "victim")
        planted = os.path.join(shared, "cash.csv")
        os.symlink(victim, planted)
        os.lchown(planted, 4321, 4321)
        result = run(["-o", planted, self.write(GOOD_FILE)])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(), f"pursexport: {planted}: a link made by another user\n")
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), b"someone's file\n")
        self.assertEqual(os.listdir(shared), ["cash.csv"])

    def test_no_signal_leaves_a_temporary_file(self):
        ledger = self.write(big_ledger(200000))
        out = self.write(b"old\n", "cash.csv")
        began = time.monotonic()
        self.export(["-o", out, ledger])
        whole = time.monotonic() - began  # the signals come before, during and at the end of that
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGKILL):
            for delay in (0.0, whole * 0.3, whole * 0.7, whole * 0.95):
                process = subprocess.Popen([PROGRAM, "-o", out, ledger], stderr=subprocess.DEVNULL)
                time.sleep(delay)
                process.send_signal(sig)
                process.wait(60)
                with open(out, "rb") as f:
                    data = f.read()
                self.assertTrue(data == b"old\n" or data == self.export([ledger]).stdout[:len(data)], (sig, delay))
                self.assertIn(self.names(), (["cash.csv", "purslog.dat"],), (sig, delay))
                with open(out, "wb") as f:
                    f.write(b"old\n")

    def test_the_next_export_removes_what_a_killed_one_left_but_not_what_a_running_one_writes(self):
        ledger = self.write(GOOD_FILE)
        dead = self.write(b"half an export", "cash.csv.tmpAb12Cd")
        live = self.write(b"an export under way", "cash.csv.tmpLive00")
        with open(live, "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            self.export(["-o", os.path.join(self.dir.name, "cash.csv"), ledger])
            self.assertEqual(self.names(), ["cash.csv", "cash.csv.tmpLive00", "purslog.dat"])
        self.assertFalse(os.path.exists(dead))

    def test_a_missing_tmpdir_falls_back_to_tmp(self):
        ledger = self.write(big_ledger(60000))  # some 2.6 MB of output: more than is held in memory
        env = dict(os.environ, TMPDIR=os.path.join(self.dir.name, "missing"))
        result = subprocess.run([PROGRAM, ledger], capture_output=True, env=env, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stdout, self.export([ledger]).stdout)
        self.assertGreater(len(result.stdout), 2 << 20)
        if not AS_ROOT or shutil.which("unshare") is None:
            return
        # Neither will do: a read-only /tmp in a mount namespace of the test's own. It hides
        # what lies under /tmp: the ledger comes on standard input, and the program (which
        # may be built there) is run from a descriptor opened before the mount.
        script = 'exec 3<"$0" && mount -t tmpfs -o ro none /tmp && exec /proc/self/fd/3 "$@"'
        with open(ledger, "rb") as stdin:
            result = subprocess.run(["unshare", "-m", "sh", "-c", script, PROGRAM, "--sort", "-"],
                                    stdin=stdin, capture_output=True, env=env, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"cannot hold the output: no temporary file could be made in TMPDIR ({env['TMPDIR']}) "
                      "nor in /tmp: ", result.stderr.decode())


def faketime(day):
    tool = need("faketime")
    return [tool, f"{day} 12:00:00"]


class TestYears(Base):
    def run_on(self, day, args, data=None):
        # faketime preloads its library; a sanitizer build must not refuse to start then.
        env = dict(os.environ, ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=0")
        result = subprocess.run(faketime(day) + [PROGRAM] + args, input=data, capture_output=True, timeout=60,
                                env=env)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        return result

    def dates(self, result):
        return [r[0] for r in list(csv.reader(io.StringIO(result.stdout.decode(), newline="")))[1:]]

    def test_months_going_back_are_reported_and_wrap_year_dates_them_next_year(self):
        lines = [record_line(b" Nov  30", b"1.00", b"a", b"", b""), record_line(b" Dec  31", b"1.00", b"a", b"", b""),
                 record_line(b" Jan   2", b"1.00", b"a", b"", b""), record_line(b" Feb  29", b"1.00", b"a", b"", b"")]
        path = self.write(ledger_bytes(lines).replace(b"2024", b"2023", 1))
        # 2023 has no 29 February: read in 2023 that line is not a record.
        result = run(["--skip-bad", path])
        self.assertEqual(result.stderr.decode(),
                         f"pursexport: {path}:9: warning: the months go back from Dec to Jan, as at a new year; this and "
                         "later records are dated in 2023 all the same (--wrap-year dates them in 2024)\n"
                         f"pursexport: {path}:10: not a transaction: day 29 is not in Feb 2023, which has 28 days\n"
                         f"pursexport: {path}: 1 line left out\n")
        wrapped = self.run_on("2024-06-01", ["--wrap-year", path])
        self.assertEqual(wrapped.stderr.decode(), f"pursexport: {path}:9: warning: the months go back from Dec to "
                         "Jan, as at a new year; this and later records are dated in 2024\n")
        self.assertEqual(self.dates(wrapped), ["2023-11-30", "2023-12-31", "2024-01-02", "2024-02-29"])

    def test_a_late_receipt_keeps_its_year_with_or_without_wrap_year(self):
        # Feb after Apr is a receipt entered late; the Dec after it is no new year either,
        # and the Jan after that Dec is one.
        lines = [record_line(b" Apr   1", b"1.00", b"a", b"", b""), record_line(b" Feb  10", b"2.00", b"late", b"", b""),
                 record_line(b" Dec  24", b"3.00", b"a", b"", b""), record_line(b" Oct   9", b"4.00", b"late", b"", b""),
                 record_line(b" Jan   2", b"5.00", b"a", b"", b"")]
        data = ledger_bytes(lines)
        late = ("pursexport: (standard input):8: warning: a late receipt (Feb after Apr): dated 2024-02-10, in the "
                "year of the records around it\n"
                "pursexport: (standard input):10: warning: a late receipt (Oct after Dec): dated 2024-10-09, in the "
                "year of the records around it\n")
        plain = self.run_on("2025-06-01", ["-"], data)
        self.assertEqual(plain.stderr.decode(), late + "pursexport: (standard input):11: warning: the months go back "
                         "from Dec to Jan, as at a new year; this and later records are dated in 2024 all the same "
                         "(--wrap-year dates them in 2025)\n")
        self.assertEqual(self.dates(plain), ["2024-04-01", "2024-02-10", "2024-12-24", "2024-10-09", "2024-01-02"])
        wrapped = self.run_on("2025-06-01", ["--wrap-year", "-"], data)
        self.assertEqual(wrapped.stderr.decode(), late + "pursexport: (standard input):11: warning: the months go "
                         "back from Dec to Jan, as at a new year; this and later records are dated in 2025\n")
        self.assertEqual(self.dates(wrapped), ["2024-04-01", "2024-02-10", "2024-12-24", "2024-10-09", "2025-01-02"])

    def test_wrapping_past_the_year_9999_is_refused(self):
        lines = [record_line(b" Dec  31", b"1.00", b"a", b"", b""), record_line(b" Jan   2", b"1.00", b"a", b"", b"")]
        for data, args in ((ledger_bytes(lines).replace(b"2024", b"9999", 1), []),
                           (ledger_bytes(lines), ["--year", "9999"])):
            result = run(["--wrap-year"] + args + ["-"], data)
            self.assertEqual(result.returncode, 1, args)
            self.assertEqual(result.stdout, b"", args)
            self.assertIn("pursexport: (standard input):8: the months go back from Dec to Jan, as at a new year; --wrap-year would "
                          "date this and later records after 9999, the last year a date can have\n",
                          result.stderr.decode())

    def test_a_record_after_today_is_reported(self):
        # After the new year a late receipt of last year typed as 12/31 lands in the new year.
        lines = [record_line(b" Jan   3", b"1.00", b"a", b"", b""), record_line(b" Dec  31", b"9.00", b"late", b"", b""),
                 record_line(b" Jan   5", b"1.00", b"a", b"", b"")]
        data = ledger_bytes(lines).replace(b"2024", b"2026", 1)
        result = self.run_on("2026-01-06", ["-"], data)
        self.assertEqual(result.stderr.decode(),
                         "pursexport: (standard input):8: warning: dated 2026-12-31, after today (2026-01-06)\n"
                         "pursexport: (standard input):9: warning: the months go back from Dec to Jan, as at a new year; "
                         "this and later records are dated in 2026 all the same (--wrap-year dates them in 2027)\n")
        self.assertEqual(self.run_on("2027-01-01", ["-"], data).stderr.count(b"after today"), 0)

    def test_several_files_each_with_its_own_year_as_one_export(self):
        old = self.write(ledger_bytes([record_line(b" Dec  30", b"1.00", b"old", b"", b"x")]).replace(b"2024", b"2025", 1),
                         "purslog-2025.dat")
        new = self.write(ledger_bytes([record_line(b" Jan   2", b"2.00", b"new", b"", b"x"), b"oops"]).replace(
            b"2024", b"2026", 1))
        result = self.run_on("2026-02-01", ["--skip-bad", old, "-f", new])
        self.assertEqual(self.dates(result), ["2025-12-30", "2026-01-02"])
        self.assertEqual(result.stderr.decode(),
                         f"pursexport: {new}:8: not a transaction: cut short: 4 characters, where a record line has 80\n"
                         f"pursexport: {new}: 1 line left out\n")
        hledger = need("hledger")
        journal = self.run_on("2026-02-01", ["--skip-bad", "--format=journal", "--declare", old, new]).stdout
        out = subprocess.run([hledger, "-f", "-", "check", "--strict", "ordereddates"], input=journal,
                             capture_output=True)
        self.assertEqual(out.returncode, 0, out.stderr.decode())
        failed = run(["--format=journal", old, new])
        self.assertEqual(failed.returncode, 1)
        self.assertEqual(failed.stdout, b"")


if __name__ == "__main__":
    unittest.main(verbosity=2)
