#!/usr/bin/env python3
"""pursreport from the outside: the real program on real ledgers.

TestOracle writes random ledgers of two years (purslog.dat and last year's copy beside it,
in code page 437) and checks every total and count of the CSV reports against what hledger
says of pursexport's journal of the same files: `hledger bal --flat` for the categories,
`hledger bal -M --depth 1` for the months, `hledger reg` for the counts, the persons and the
largest transactions. TestGolden keeps the text and CSV reports of the small ledgers in
fixtures/ as files in golden/; with PURS_WRITE_REPORTS set in the environment it writes them
instead, and fails so that no run passes unread: look at the files, then commit them.
TestBadInput: lines that are not transactions, wrong budget lines, missing files, wrong
command lines, and --check's exit status. TestCheck: --check as text and as CSV.

Run as: check_pursreport.py [unittest names], with PURSREPORT and PURSEXPORT set to the
programs."""

import calendar
import csv
import datetime
import io
import os
import random
import re
import shutil
import subprocess
import tempfile
import unittest
from collections import defaultdict
from fractions import Fraction

REPORT = os.environ.get("PURSREPORT", "")
EXPORT = os.environ.get("PURSEXPORT", "")
HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
GOLDEN = os.path.join(HERE, "golden")
WIDTH = 80


def need(tool):
    path = shutil.which(tool)
    if path is None:
        raise AssertionError(f"{tool} is not installed (Debian package {tool}); the report cannot be checked "
                             f"against it: scripts/deps tests installs it")
    return path


# ---- ledgers as the recorder writes them ----

def header(year):
    """The six header lines the recorder starts a ledger with, the year at characters 18-21."""
    return ["Cash expenses in %04d" % year,
            "Kept by purslog: one line for each transaction, in the columns below.", "",
            "Month Day        Amount".ljust(26) + "Person Paid".ljust(27) + "Item".ljust(15) + "Category",
            "───── ───".ljust(17) + "──────".ljust(9) + ("─" * 11).ljust(27) + "────".ljust(15) + "─" * 8, ""]


def record_line(date, amount, person, item, category):
    """A record line of month, day, amount text and the three texts (at most 24, 12, 12)."""
    def field(text, width):
        assert len(text) <= width - 3, text
        return ("   " + text).ljust(width)
    return (" " + calendar.month_abbr[date.month] + "  " + "%2d" % date.day + amount.rjust(15) +
            field(person, 27) + field(item, 15) + field(category, 15))


def ledger_bytes(year, lines):
    """A ledger file: the header and the lines in code page 437, CR LF, the end mark."""
    return "".join(line + "\r\n" for line in header(year) + lines).encode("cp437") + b"\x1a"


# ---- numbers as the programs write them ----

def cents(text):
    """'$1,234.50', '-5.00', '$-0.50', '0' as cents."""
    t = text.replace("$", "").replace(",", "").strip()
    negative = t.startswith("-")
    whole, _, decimals = t.lstrip("-+").partition(".")
    assert len(decimals) <= 2 and (whole + decimals).isdigit(), text
    value = int(whole or "0") * 100 + int(decimals.ljust(2, "0"))
    return -value if negative else value


def tenths(text):
    """'12.5', '-100.0' (a CSV percent) as tenths of a percent; None for an empty cell."""
    if text == "":
        return None
    whole, _, decimal = text.lstrip("-").partition(".")
    assert len(decimal) == 1, text
    value = int(whole) * 10 + int(decimal)
    return -value if text.startswith("-") else value


def tenths_of(part, whole):
    """part of whole in tenths of a percent, rounded half away from zero; None of nothing."""
    if whole == 0:
        return None
    q = Fraction(1000 * part, whole)
    rounded = int(abs(q) + Fraction(1, 2))
    return rounded if q >= 0 else -rounded


def amount_text(value, rng):
    """The amount column's text of a number of cents, as the recorder may have stored it."""
    text = "%s%d.%02d" % ("-" if value < 0 else "", abs(value) // 100, abs(value) % 100)
    if abs(value) < 100 and rng.random() < 0.5:
        text = text.replace("0.", ".", 1)  # "-.50", as typed
    return text


# ---- periods: begin to end, the end excluded, as hledger's -b and -e ----

def year_period(y):
    return (datetime.date(y, 1, 1), datetime.date(y + 1, 1, 1))


def month_period(y, m):
    return (datetime.date(y, m, 1), datetime.date(y + (m == 12), m % 12 + 1, 1))


def a_year_before(d):
    return datetime.date(d.year - 1, d.month, min(d.day, calendar.monthrange(d.year - 1, d.month)[1]))


def year_before(period):
    return (a_year_before(period[0]), a_year_before(period[1]))


def compared_with(period, today):
    """What --compare puts beside the period: the same days a year before; without a period
    (today given), the year before from its first day up to the same day as today."""
    if today is None:
        return year_before(period)
    return (datetime.date(today.year - 1, 1, 1), a_year_before(today) + datetime.timedelta(days=1))


def month_before(period):
    first = period[0].replace(day=1) - datetime.timedelta(days=1)
    return month_period(first.year, first.month)


def months_of(period):
    """'YYYY-MM' of every month that a day of the period falls in."""
    months, d = [], period[0].replace(day=1)
    while d < period[1]:
        months.append(d.strftime("%Y-%m"))
        d = (d + datetime.timedelta(days=32)).replace(day=1)
    return months


def random_day(rng, y, m):
    """A day of the month, its last one as often as any other."""
    last = calendar.monthrange(y, m)[1]
    return datetime.date(y, m, rng.choice([last, rng.randrange(1, last + 1)]))


def month_aligned(period):
    return period[0].day == 1 and period[1].day == 1


# ---- what the journal makes of the texts (exporter/journal.cpp) ----

def account_of(category):
    """The report's category name (UTF-8, "(none)" for none) as the journal's account."""
    text = "" if category == "(none)" else category
    segments = [re.sub(" +", " ", s).strip() for s in text.replace(";", ",").split(":")]
    segments = [s for s in segments if s]
    return "expenses:" + (":".join(segments) or "uncategorised")


def payee_of(person):
    """The report's person name as the journal's payee, the description before " | "."""
    return "" if person == "(none)" else person.replace(";", ",").replace("|", "/")


def person_of(description):
    """The payee of a journal description: every record has an item, so a description
    without " | " is an item alone, of a record without a person."""
    return description.split(" | ", 1)[0] if " | " in description else ""


# ---- the reports ----

class Table:
    def __init__(self, title, rows):
        self.title = title
        self.heading = rows[0]
        self.rows = [dict(zip(self.heading, r)) for r in rows[1:]]
        self.total = self.rows.pop() if self.rows and self.rows[-1][self.heading[0]] == "Total" else None


def csv_tables(output):
    """The tables of a CSV report: several tables each have their title in a row of its own."""
    text = output.decode("utf-8")
    blocks = [b for b in text.split("\r\n\r\n") if b]
    tables = []
    for block in blocks:
        rows = list(csv.reader(io.StringIO(block, newline=""), strict=True))
        title = rows.pop(0)[0] if len(blocks) > 1 else ""
        tables.append(Table(title, rows))
    return tables


def run(program, args, cwd=None):
    return subprocess.run([program] + args, capture_output=True, cwd=cwd, timeout=60)


class Base(unittest.TestCase):
    def setUp(self):
        for name, path in (("PURSREPORT", REPORT), ("PURSEXPORT", EXPORT)):
            self.assertTrue(path and os.access(path, os.X_OK), f"{name}={path!r} is not a program")
        self.dir = tempfile.TemporaryDirectory(prefix="pursreport-")
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def assert_fits(self, text, what):
        for number, line in enumerate(text.decode("utf-8").split("\n"), 1):
            self.assertLessEqual(len(line), WIDTH, f"{what}, line {number} is wider than {WIDTH} columns:\n{line}")


# ---- the oracle ----

# What the random ledgers draw their texts from: commas, double quotes, code page 437
# letters, the marks a journal changes (";", "|", ":") and texts that become one account or
# payee in the journal ("a;b" and "a,b", "x  y" and "x y", "food:" and "food", ":" and none).
CATEGORIES = ["food", "rent", "", "Café", "home", "home:garden", "a;b", "a,b", "x  y", "x y", "£ fees", "Bücher",
              "ñandú", "food:", ":", "car:fuel", "gifts, misc", 'the "best"', "Kleinkram äö"]
PERSONS = ['Smith, "J"', "Café Olé", "Señor Niño", "Bäckerei Müller", "£-Shop", "A; B", "A, B", "x|y", "x/y", "",
           "Zoë's Ünïcode Ñame, Ltd.", "Postmaster", "O'Brien & Sons", 'say "hi", ok']
ITEMS = ["stamps", "lunch", "a, b", '"quoted"', "crème brûlée", "x|y", "£5 note", "Ärger", "mañana"]

# seed, this year, records in each file, whether this year's file has a month that goes back
CASES = [(1, 2026, 220, False), (2, 2025, 180, False), (3, 2029, 250, True), (4, 2028, 120, False)]


class Ledgers:
    """Two random ledgers in a folder: purslog.dat of the year and last year's copy."""

    def __init__(self, folder, seed, year, count, month_back):
        rng = random.Random(seed)
        self.year = year
        self.rng = rng
        categories = rng.sample(CATEGORIES, k=len(CATEGORIES) - 3) + ["", ":"]
        persons = rng.sample(PERSONS, k=len(PERSONS) - 2) + [""]
        self.records = {}  # file name: [(line, date, cents)]
        self.warnings = []  # (line, message) of purslog.dat
        for name, y in (("purslog-%d.dat" % (year - 1), year - 1), ("purslog.dat", year)):
            days = sorted(datetime.date(y, 1, 1) + datetime.timedelta(days=rng.randrange(365 + calendar.isleap(y)))
                          for _ in range(count))
            if month_back and y == year:
                # A late receipt of March typed in July: read in the same year, with a warning.
                late = next(i for i, d in enumerate(days) if d.month >= 7)
                days.insert(late, datetime.date(y, 3, 15))
                assert days[late - 1].month > 3
                self.warnings.append((7 + late, "a late receipt (Mar after %s): dated %d-03-15, in the year of "
                                                 "the records around it" % (calendar.month_abbr[days[late - 1].month], y)))
            lines, records = [], []
            for i, d in enumerate(days):
                value = rng.choice([rng.randrange(1, 5000), rng.randrange(1, 50000), rng.randrange(1, 10000000)])
                if rng.random() < 0.12:
                    value = -value  # a refund
                lines.append(record_line(d, amount_text(value, rng), rng.choice(persons), rng.choice(ITEMS),
                                         rng.choice(categories)))
                records.append((7 + i, d, value))
            with open(os.path.join(folder, name), "wb") as f:
                f.write(ledger_bytes(y, lines))
            self.records[name] = records


class Hledger:
    """hledger's answers on one journal, each period asked once."""

    def __init__(self, test, journal):
        self.test = test
        self.program = need("hledger")
        self.journal = journal
        self.cache = {}

    def rows(self, args):
        key = tuple(args)
        if key not in self.cache:
            result = subprocess.run([self.program, "-f", self.journal] + args + ["-O", "csv"], capture_output=True,
                                    timeout=60)
            self.test.assertEqual(result.returncode, 0, f"hledger {args}: {result.stderr.decode()}")
            self.cache[key] = list(csv.reader(io.StringIO(result.stdout.decode("utf-8"))))
        return self.cache[key]

    @staticmethod
    def dates(period):
        return ["-b", period[0].isoformat(), "-e", period[1].isoformat()]

    def register(self, period):
        """Each expense posting: date, description, account, cents."""
        rows = self.rows(["reg", "expenses"] + self.dates(period))
        self.test.assertEqual(rows[0], ["txnidx", "date", "code", "description", "account", "amount", "total"])
        return [(r[1], r[3], r[4], cents(r[5])) for r in rows[1:]]

    def total(self, period):
        rows = self.rows(["bal", "expenses", "--depth", "1"] + self.dates(period))
        return cents(rows[-1][1]) if rows[-1][0] == "total" else 0

    def by_account(self, period):
        """{account: (cents, count)}: the balances of `bal --flat`, the counts of `reg`."""
        counts = defaultdict(int)
        for _, _, account, _ in self.register(period):
            counts[account] += 1
        balances = {r[0]: cents(r[1]) for r in self.rows(["bal", "expenses", "--flat", "-E"] + self.dates(period))[1:]
                    if r[0] != "total"}
        for account, balance in balances.items():
            if account not in counts:
                self.test.assertEqual(balance, 0, f"{account} has a balance and no posting")
        self.test.assertEqual(set(counts) - set(balances), set())
        return {a: (balances[a], n) for a, n in counts.items()}

    def by_person(self, period):
        sums = defaultdict(lambda: [0, 0])
        for _, description, _, value in self.register(period):
            sums[person_of(description)][0] += value
            sums[person_of(description)][1] += 1
        return {k: tuple(v) for k, v in sums.items()}

    def by_month(self, period):
        """{YYYY-MM: (cents, count)} of every month of the period: `bal -M` for a period of
        whole months (hledger widens a period to whole months), else the register's."""
        counts, sums = defaultdict(int), defaultdict(int)
        for date, _, _, value in self.register(period):
            counts[date[:7]] += 1
            sums[date[:7]] += value
        if month_aligned(period):
            rows = self.rows(["bal", "expenses", "-M", "--depth", "1"] + self.dates(period))
            expenses = [r for r in rows if r[0] == "expenses"]
            amounts = [cents(v) for v in expenses[0][1:]] if expenses else [0] * (len(rows[0]) - 1)
            sums = dict(zip(rows[0][1:], amounts))
        return {m: (sums.get(m, 0), counts.get(m, 0)) for m in months_of(period)}


class TestOracle(Base):
    def test_totals_and_counts_are_hledgers(self):
        for seed, year, count, month_back in CASES:
            with self.subTest(seed=seed, year=year):
                self.check_case(seed, year, count, month_back)

    def check_case(self, seed, year, count, month_back):
        folder = tempfile.mkdtemp(dir=self.dir.name)
        ledgers = Ledgers(folder, seed, year, count, month_back)
        self.ledger = os.path.join(folder, "purslog.dat")
        old = os.path.join(folder, "purslog-%d.dat" % (year - 1))
        exported = run(EXPORT, ["--format", "journal", old, self.ledger])
        self.assertEqual(exported.returncode, 0, exported.stderr.decode())
        if month_back:
            self.assertIn(ledgers.warnings[0][1], exported.stderr.decode())
        journal = os.path.join(folder, "cash.journal")
        with open(journal, "wb") as f:
            f.write(exported.stdout)
        self.hledger = Hledger(self, journal)

        rng = ledgers.rng
        month = rng.randrange(1, 13)
        begin, end = (random_day(rng, year - 1, rng.randrange(6, 13)), random_day(rng, year, rng.randrange(1, 7)))
        after_all = datetime.date(year + 1, 1, 15).isoformat()
        periods = [(["-p", str(year)], year_period(year), False),
                   (["-p", "%d-%02d" % (year, month)], month_period(year, month), True),
                   (["--begin", begin.isoformat(), "--end", end.isoformat()], (begin, end), False),
                   (["-p", str(year - 1)], year_period(year - 1), False)]
        for args, period, is_month in periods:
            self.check_period(args + ["--today", after_all], period, is_month, ledgers.warnings)

        # No period: this year up to today, and today's month by category.
        today = random_day(rng, year, rng.randrange(2, 12))
        warnings = ledgers.warnings + [
            (line, "dated %s, after today (%s)" % (d.isoformat(), today.isoformat()))
            for line, d, _ in ledgers.records["purslog.dat"] if d > today]
        self.check_period(["--today", today.isoformat()], year_period(year), False, warnings, today=today)

        # pursexport's own period gives the journal of the same totals.
        ranged = run(EXPORT, ["--format", "journal", "--begin", begin.isoformat(), "--end", end.isoformat(), old,
                              self.ledger])
        with open(journal, "wb") as f:
            f.write(ranged.stdout)
        self.assertEqual(Hledger(self, journal).by_account((datetime.date(1, 1, 1), datetime.date(9999, 1, 1))),
                         self.hledger.by_account((begin, end)))

    def report(self, args, warnings):
        """The CSV report of the ledger (and the copy it finds beside it), and the text one
        checked to fit the width."""
        result = run(REPORT, ["--format", "csv"] + args + [self.ledger])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stderr.decode(), "".join(f"pursreport: {self.ledger}:{line}: warning: {text}\n"
                                                         for line, text in sorted(warnings, key=lambda w: w[0])))
        text = run(REPORT, args + [self.ledger])
        self.assertEqual(text.returncode, 0, text.stderr.decode())
        self.assert_fits(text.stdout, f"pursreport {' '.join(args)}")
        return csv_tables(result.stdout)

    def check_period(self, args, period, is_month, warnings, today=None):
        for extra in ([], ["--compare"]):
            tables = self.report(args + extra, warnings)
            self.assertEqual(len(tables), 2, args + extra)
            self.check_months(tables[0], period, bool(extra), today)
            if is_month or today:
                focus = period if is_month else month_period(today.year, today.month)
                self.check_focus(tables[1], focus)
            else:
                self.check_keys(tables[1], "category", period, bool(extra), today)
        for key, extra in (("category", ["--compare"]), ("person", ["--compare"]), ("month", ["--compare"])):
            tables = self.report(args + ["--by", key] + extra, warnings)
            self.assertEqual(len(tables), 1)
            self.check_keys(tables[0], key, period, bool(extra), today)
        self.check_top(self.report(args + ["--top", "7"], warnings)[0], period)

    def totals(self, key, period):
        """{name as the journal has it: (cents, count)} from hledger."""
        return {"category": self.hledger.by_account, "person": self.hledger.by_person,
                "month": self.hledger.by_month}[key](period)

    def check_change(self, row, now, before):
        self.assertEqual(cents(row["Year before"]), before, row)
        self.assertEqual(cents(row["Change"]), now - before, row)
        self.assertEqual(tenths(row["%"]), tenths_of(now - before, before) if before > 0 else None, row)

    def check_total(self, total, period, count=True):
        self.assertEqual(cents(total["Total"]), self.hledger.total(period))
        if count:
            self.assertEqual(int(total["Count"]), len(self.hledger.register(period)))

    def check_keys(self, table, key, period, compare, today=None):
        name = {"category": account_of, "person": payee_of, "month": lambda m: m}[key]
        heading = ["Category", "Person", "Month"][["category", "person", "month"].index(key)]
        self.assertEqual(table.heading[:4], [heading, "Total", "Count", "Share"])
        now = self.totals(key, period)
        got = defaultdict(lambda: [0, 0])
        whole = cents(table.total["Total"])
        for row in table.rows:
            got[name(row[heading])][0] += cents(row["Total"])
            got[name(row[heading])][1] += int(row["Count"])
            self.assertEqual(tenths(row["Share"]), tenths_of(cents(row["Total"]), whole), row)
        self.assertEqual({k: tuple(v) for k, v in got.items() if v[1] > 0},
                         {k: v for k, v in now.items() if v[1] > 0}, f"by {key}, {period}")
        self.check_total(table.total, period)
        if not compare:
            self.assertEqual(len(table.heading), 4)
            return
        # Beside each name its total of the year before, the names of either period listed; a
        # month beside the same month a year before.
        earlier = compared_with(period, today)
        before = self.totals(key, earlier)
        if key == "month":
            before = {"%d-%s" % (int(m[:4]) + 1, m[5:]): v for m, v in before.items()}
        got_before = defaultdict(int)
        for row in table.rows:
            got_before[name(row[heading])] += cents(row["Year before"])
            self.check_change(row, cents(row["Total"]), cents(row["Year before"]))
        self.assertEqual(set(got_before), {k for k, v in list(now.items()) + list(before.items()) if v[1] > 0})
        self.assertEqual({k: v for k, v in got_before.items() if v}, {k: v[0] for k, v in before.items() if v[0]})
        self.check_change(table.total, whole, self.hledger.total(earlier))

    def check_months(self, table, period, compare, today):
        self.assertEqual(table.heading[:3], ["Month", "Total", "Count"])
        months = self.totals("month", period)
        shown = months_of(period)
        if today:
            # This year up to this month, and any later month that has a transaction.
            later = [m for m, (_, n) in months.items() if n > 0 and m > today.strftime("%Y-%m")]
            shown = [m for m in shown if m <= max([today.strftime("%Y-%m")] + later)]
        self.assertEqual([r["Month"] for r in table.rows], shown)
        self.assertEqual({r["Month"]: (cents(r["Total"]), int(r["Count"])) for r in table.rows},
                         {m: months[m] for m in shown})
        self.check_total(table.total, period)
        if compare:
            earlier = compared_with(period, today)
            before = self.totals("month", earlier)
            for row in table.rows:
                y, m = row["Month"].split("-")
                self.check_change(row, cents(row["Total"]), before.get("%d-%s" % (int(y) - 1, m), (0, 0))[0])
            self.check_change(table.total, cents(table.total["Total"]), self.hledger.total(earlier))
        else:
            self.assertEqual(len(table.heading), 3)

    def check_focus(self, table, month):
        """The month by category beside the month before and the same month a year before."""
        periods = [month, month_before(month), year_before(month)]
        names = [p[0].strftime("%Y-%m") for p in periods]
        self.assertEqual(table.heading, ["Category"] + names + ["Change", "%"])
        for p, column in zip(periods, names):
            got = defaultdict(int)
            for row in table.rows:
                got[account_of(row["Category"])] += cents(row[column])
            want = {a: v[0] for a, v in self.hledger.by_account(p).items() if v[0]}
            self.assertEqual({a: v for a, v in got.items() if v}, want, column)
            self.assertEqual(cents(table.total[column]), self.hledger.total(p), column)
        for row in table.rows + [table.total]:
            now, before = cents(row[names[0]]), cents(row[names[2]])
            self.assertEqual(cents(row["Change"]), now - before, row)
            self.assertEqual(tenths(row["%"]), tenths_of(now - before, before) if before > 0 else None, row)

    def check_top(self, table, period):
        """The largest amounts of the register, each one of its postings (of two the same,
        the one read first)."""
        self.assertEqual(table.heading, ["Date", "Amount", "Person", "Item", "Category", "Where"])
        postings = self.hledger.register(period)
        self.assertEqual([cents(r["Amount"]) for r in table.rows], sorted((p[3] for p in postings), reverse=True)[:7])
        known = {(date, person_of(description), account, value) for date, description, account, value in postings}
        for r in table.rows:
            self.assertIn((r["Date"], payee_of(r["Person"]), account_of(r["Category"]), cents(r["Amount"])), known)


# ---- golden reports ----

# name, arguments: each report as text (NAME.txt) and as CSV (NAME.csv) of the fixtures, with
# what it says on standard error, when it says anything, in NAME.txt.err and NAME.csv.err.
GOLDEN_CASES = [
    ("summary", []),
    ("by-category", ["--by", "category"]),
    ("by-person-compare", ["--by", "person", "--compare"]),
    ("top-5", ["--top", "5"]),
    ("budget", ["--budget", "budget.txt"]),
    ("month", ["-p", "2026-11"]),
    ("range", ["--begin", "2025-11-15", "--end", "2026-02-15"]),
    ("empty-period", ["-p", "2024"]),
]


class TestGolden(Base):
    def test_reports_of_the_fixtures_are_kept(self):
        written = []
        for name, args in GOLDEN_CASES:
            for fmt in ("txt", "csv"):
                with self.subTest(name=name, format=fmt):
                    result = run(REPORT, args + ["--today", "2026-12-25"] + (["--format=csv"] if fmt == "csv" else []),
                                 cwd=FIXTURES)
                    self.assertEqual(result.returncode, 0, result.stderr.decode())
                    if fmt == "txt":
                        self.assert_fits(result.stdout, f"{name}.txt")
                    for file, data in ((f"{name}.{fmt}", result.stdout), (f"{name}.{fmt}.err", result.stderr)):
                        path = os.path.join(GOLDEN, file)
                        if os.environ.get("PURS_WRITE_REPORTS") is not None:
                            if data or file.endswith(fmt):
                                with open(path, "wb") as f:
                                    f.write(data)
                                written.append(file)
                            elif os.path.exists(path):
                                os.remove(path)
                            continue
                        kept = b""
                        if os.path.exists(path) or not file.endswith(".err"):
                            with open(path, "rb") as f:
                                kept = f.read()
                        self.assertEqual(data.decode("utf-8"), kept.decode("utf-8"), f"differs from golden/{file}")
        self.assertEqual(written, [], "written from the reports (PURS_WRITE_REPORTS): look at them, then commit")


# ---- bad input ----

def good_line(month, day, amount, category="food"):
    return record_line(datetime.date(2026, month, day), amount, "Café Olé", "lunch", category)


def with_date(columns, amount="5.00"):
    """A record line whose first eight columns (month and day) are the text given."""
    return columns + good_line(1, 1, amount)[8:]


THIS_YEAR = ledger_bytes(2026, [good_line(3, 5, "12.50"), with_date("Paid 3.0"), good_line(4, 1, "1.00")])
NO_DAY = ledger_bytes(2026, [good_line(3, 5, "12.50"), with_date(" Apr  31")])
LAST_YEAR = ledger_bytes(2025, [good_line(6, 1, "7.00"), with_date(" Mxr   2")])
NOT_A_LINE = ('pursreport: purslog.dat:8: not a transaction: columns 1-4 hold "Paid", not a blank and a month '
              'name\n')
USAGE = "\nTry 'pursreport --help' for more information.\n"

# files in the folder (name: bytes), arguments, exit status, standard error, a line of the
# standard output ("" for none at all).
BAD_CASES = [
    ({"purslog.dat": THIS_YEAR}, [], 1,
     NOT_A_LINE + "pursreport: purslog.dat: 1 line is not a transaction; nothing reported (--skip-bad leaves them "
     "out)\n", ""),
    ({"purslog.dat": THIS_YEAR}, ["--skip-bad", "--by", "category", "--format=csv"], 0,
     NOT_A_LINE + "pursreport: purslog.dat: 1 line left out\n", "Total,13.50,2,100.0"),
    ({"purslog.dat": NO_DAY}, ["--skip-bad", "--format=csv"], 0,
     "pursreport: purslog.dat:8: not a transaction: day 31 is not in Apr 2026, which has 30 days\n"
     "pursreport: purslog.dat: 1 line left out\n", "Total,12.50,1"),
    # The copy of last year found beside the ledger is read as the ledger is.
    ({"purslog.dat": ledger_bytes(2026, [good_line(3, 5, "12.50")]), "purslog-2025.dat": LAST_YEAR}, ["--compare"], 1,
     'pursreport: purslog-2025.dat:8: not a transaction: unknown month "Mxr" in columns 2-4\n'
     "pursreport: purslog-2025.dat: 1 line is not a transaction; nothing reported (--skip-bad leaves them out)\n",
     ""),
    ({"purslog.dat": THIS_YEAR, "budget.txt": b"# a month\n250.00  food\nfifty  rent\n$1,200  rent\n"},
     ["--budget", "budget.txt"], 1,
     'pursreport: budget.txt:3: not a budget line: "fifty  rent" (an amount such as 250.00, then the category)\n',
     ""),
    ({"purslog.dat": THIS_YEAR, "budget.txt": b"5 food\n6 food\n7\n8 Kleinkram \x84\x94 und\n"},
     ["--budget", "budget.txt"], 1,
     'pursreport: budget.txt:2: the category "food" has a budget already, on line 1\n'
     "pursreport: budget.txt:3: no category after the amount 7\n"
     'pursreport: budget.txt:4: the category "Kleinkram äö und" is longer than the 12 characters a category has\n',
     ""),
    ({"purslog.dat": THIS_YEAR}, ["--budget", "none.txt"], 1,
     "pursreport: none.txt: No such file or directory\n", ""),
    ({}, [], 1, "pursreport: purslog.dat: No such file or directory\n", ""),
    # The page never replaces a file read: the ledger, or the budget.
    ({"purslog.dat": ledger_bytes(2026, [good_line(3, 5, "12.50")]), "budget.txt": b"5 food\n"},
     ["--budget", "budget.txt", "--html", "budget.txt"], 1,
     "pursreport: budget.txt: is also an input; nothing was written\n", ""),
    ({"purslog.dat": ledger_bytes(2026, [good_line(3, 5, "12.50")])}, ["--html", "purslog.dat"], 1,
     "pursreport: purslog.dat: is also an input; nothing was written\n", ""),
    ({"purslog.dat": THIS_YEAR}, ["--skip-bad", "purslog.dat", "none.dat"], 1,
     NOT_A_LINE + "pursreport: purslog.dat: 1 line left out\npursreport: none.dat: No such file or directory\n", ""),
    # --check lists a line that is no transaction, as a finding, and looks at the rest.
    ({"purslog.dat": THIS_YEAR}, ["--check"], 1, "",
     'purslog.dat:8: not a transaction: columns 1-4 hold "Paid", not a blank and a'),
    ({"purslog.dat": THIS_YEAR, "purslog.brf": b"p c Caf\x82 Ol\x82\r\n"}, ["--check"], 1, "", "1 finding."),
    ({"purslog.dat": ledger_bytes(2026, [good_line(3, 5, "12.50")])}, ["--check"], 0, "", "No findings."),
    ({}, ["--check"], 1, "pursreport: purslog.dat: No such file or directory\n", ""),
    ({"purslog.dat": THIS_YEAR, "purslog.brf": b""}, ["--codes", "--top", "3"], 2,
     "pursreport: --codes looks at every transaction of the files and makes no report: it takes no --top" + USAGE,
     ""),
    ({}, ["--bogus"], 2, "pursreport: unrecognized option '--bogus'" + USAGE, ""),
    ({}, ["--by", "colour"], 2, "pursreport: invalid key 'colour' (use category, person, item or month)" + USAGE, ""),
    ({}, ["--top", "0"], 2, "pursreport: invalid number '0' for --top (1 to 100000)" + USAGE, ""),
    ({}, ["-p", "2026-13"], 2,
     "pursreport: invalid period '2026-13' (YYYY or YYYY-MM, such as 2024 or 2024-03)" + USAGE, ""),
    ({}, ["-p", "2026", "--end", "2026-06-01"], 2,
     "pursreport: -p/--period cannot be given with --begin or --end" + USAGE, ""),
    ({}, ["--begin", "2026-02-01", "--end", "2026-01-01"], 2,
     "pursreport: the period is empty: --begin 2026-02-01 is not before --end 2026-01-01" + USAGE, ""),
    ({}, ["--format", "xml"], 2, "pursreport: invalid format 'xml' (use text or csv)" + USAGE, ""),
    ({}, ["--budget"], 2, "pursreport: option '--budget' requires an argument" + USAGE, ""),
]


class TestBadInput(Base):
    def test_messages_and_exit_status(self):
        for files, args, status, stderr, line in BAD_CASES:
            with self.subTest(args=args, files=sorted(files)):
                folder = tempfile.mkdtemp(dir=self.dir.name)
                for name, data in files.items():
                    with open(os.path.join(folder, name), "wb") as f:
                        f.write(data)
                result = run(REPORT, ["--today", "2026-12-25"] + args, cwd=folder)
                self.assertEqual((result.returncode, result.stderr.decode("utf-8")), (status, stderr))
                if line:
                    self.assertIn(line, result.stdout.decode("utf-8").splitlines())
                else:
                    self.assertEqual(result.stdout, b"")


class TestCheck(Base):
    """--check as text and as CSV: the same findings, in the same order."""

    def test_csv_rows_are_the_text_list(self):
        lines = [good_line(3, 5, "12.50"), good_line(3, 5, "12.50"), good_line(3, 6, "0.00"),
                 record_line(datetime.date(2026, 3, 7), "1.00", "x", "", "food"), with_date(" Feb  30")]
        self.write("purslog.dat", ledger_bytes(2026, lines))
        self.write("purslog.brf", b"p x\r\ni l lunch\r\ni l lunch again\r\nP y upper case\r\n")
        text = run(REPORT, ["--check", "--today", "2026-12-25"], cwd=self.dir.name)
        rows = run(REPORT, ["--check", "--today", "2026-12-25", "--format", "csv"], cwd=self.dir.name)
        self.assertEqual((text.returncode, rows.returncode, text.stderr, rows.stderr), (1, 1, b"", b""))
        self.assert_fits(text.stdout, "--check")
        listed = [line.split(": ", 1)[0] for line in text.stdout.decode().splitlines()
                  if not line.startswith("    ") and ": " in line]
        table = list(csv.reader(io.StringIO(rows.stdout.decode(), newline=""), strict=True))
        self.assertEqual(table[0], ["file", "line", "kind", "finding", "advice"])
        self.assertEqual(["%s:%s" % (r[0], r[1]) for r in table[1:]], listed)
        self.assertEqual([r[2] for r in table[1:]],
                         ["same-transaction", "zero-amount", "single-letter", "empty", "not-a-transaction",
                          "code-again", "unread-code", "no-code", "no-code"])
        self.assertTrue(text.stdout.decode().endswith("\n9 findings.\n"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
