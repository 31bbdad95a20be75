#!/usr/bin/env python3
"""Writes a large purslog.dat for the exporter's benchmark: the six header lines of 2024,
then RECORDS record lines as the recorder writes them (CR LF, 80 columns), the same bytes on
every run. The dates go forward through the year and the texts are plain ASCII without
commas or quotes, so that the fixed-column reference scripts (export_reference_*.awk) give
the same bytes as pursexport.

    bench/make_ledger.py RECORDS [CATEGORIES] [--year YEAR [--days DAYS]] > purslog.dat

With CATEGORIES, each record's category is one of that many ("category 1", "category 2",
...), drawn from a generator of its own, so that every other byte stays as without it; the
report's benchmark (bench/report_ratio) uses 100. --year puts another year than 2024 into
the header, and --days spreads the records over that many days of it from 1 January (the
recorder is measured on a ledger of the current year, which it shows no notice for, dated
up to today, which pursexport gives no warning for).
"""

import random
import sys

MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
DAYS = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
PEOPLE = ["Office Depot", "Postmaster", "Shell Station", "City Parking", "Joe's Diner",
          "Hardware Hank", "Corner Market", "Dr. Alvarez", "Bus Company", "Book Nook",
          "Green Grocer", "Pharmacy Plus", "Cafe Rio", "Taxi", "Copy Center", ""]
ITEMS = ["paper", "stamps", "gasoline", "meter", "lunch", "screws", "milk", "visit",
         "fare", "manual", "apples", "aspirin", "coffee", "ride home", "copies", ""]
CATEGORIES = ["office", "postage", "car", "parking", "meals", "repairs", "food", "medical",
              "travel", "books", "food", "medical", "meals", "travel", "office supplies", ""]


def text_field(text, width):
    return ("   " + text)[:width].ljust(width)


def record_line(month, day, amount, person, item, category):
    return (" " + MONTHS[month - 1] + "  " + "%2d" % day + amount.rjust(15) +
            text_field(person, 27) + text_field(item, 15) + text_field(category, 15) + "\r\n")


def main():
    args = sys.argv[1:]
    options = {"--year": 2024, "--days": 0}
    for name in options:
        if name in args:
            at = args.index(name)
            options[name] = int(args[at + 1])
            del args[at:at + 2]
    year = options["--year"]
    records = int(args[0]) if len(args) > 0 else 1000000
    categories = int(args[1]) if len(args) > 1 else 0
    rng = random.Random(19)
    category_rng = random.Random(23)
    out = sys.stdout.buffer
    header = ("Cash expenses in %04d\r\n" % year +
              "Kept by purslog: one line for each transaction, in the columns below.\r\n\r\n"
              "Month Day        Amount   Person Paid                Item           Category\r\n"
              "----- ---         ------   -----------                ----           --------\r\n\r\n")
    out.write(header.encode("ascii"))
    leap = year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)
    days = DAYS if leap else DAYS[:1] + [28] + DAYS[2:]
    in_year = min(options["--days"], sum(days)) or sum(days)
    per_day = max(1, records // in_year)
    lines = []
    for n in range(records):
        day_of_year = min(in_year - 1, n // per_day)
        month = 1
        while day_of_year >= days[month - 1]:
            day_of_year -= days[month - 1]
            month += 1
        cents = rng.randrange(1, 2000000)
        amount = "%d.%02d" % (cents // 100, cents % 100)
        if rng.random() < 0.02:
            amount = "-" + amount
        k = rng.randrange(len(PEOPLE))
        item = ITEMS[rng.randrange(len(ITEMS))]
        category = "category %d" % (category_rng.randrange(categories) + 1) if categories else CATEGORIES[k]
        lines.append(record_line(month, day_of_year + 1, amount, PEOPLE[k], item, category))
        if len(lines) == 10000:
            out.write("".join(lines).encode("ascii"))
            lines = []
    out.write("".join(lines).encode("ascii"))


if __name__ == "__main__":
    main()
