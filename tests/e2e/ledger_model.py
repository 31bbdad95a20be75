"""What purslog's two files may hold, for the end-to-end tests that attack the recorder
(soak_e2e, kill_e2e, faults_e2e): the record line that simple answers give, the codes an
abbreviations file defines, and checks that a ledger or an abbreviations file holds
nothing but whole, well-formed lines."""

import datetime

MONTHS = [m.encode() for m in
          "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()]

# A ledger's six header lines as a user's file may have them; the year at characters 18-21.
HEADER_LINES = [b"Cash expenses of 1991, private", b"header 2", b"", b"header 4",
                b"header 5", b"header 6"]
HEADER = b"".join(line + b"\r\n" for line in HEADER_LINES)
# The same with this year in it, for a form that should show no notice of another year.
HEADER_NOW = HEADER[:17] + str(datetime.date.today().year).encode() + HEADER[21:]

ABBREVIATIONS = b"p p Postmaster\r\ni s stamps\r\nc c computer\r\nc o office\r\n"

# The bytes that must never stand inside a line: they would end it or end the file.
FORBIDDEN = {0: "NUL", 10: "LF", 13: "CR", 26: "byte 26"}


def lines_of(data, what):
    """The CR LF lines of a file the recorder wrote; AssertionError when the file is not
    whole lines or a line holds a byte that breaks the format."""
    if data and not data.endswith(b"\r\n"):
        raise AssertionError("%s does not end with CR LF: ...%r" % (what, data[-90:]))
    lines = data.split(b"\r\n")[:-1] if data else []
    for n, line in enumerate(lines, 1):
        for byte, name in FORBIDDEN.items():
            if byte in line:
                raise AssertionError("%s line %d holds %s: %r" % (what, n, name, line))
    return lines


def record_problem(line):
    """Why line is not a record line as the entry form builds it, or None. Month field
    " Xxx", or " " alone for a month outside 1-12; day field two blanks and the day text
    (empty to eleven characters); the amount right-aligned in 15 columns or more, with its
    decimal point in the last 15; person, item and category fields of 27, 15 and 15, each
    beginning with three blanks."""
    if not 75 <= len(line) <= 94:
        return "length %d" % len(line)
    if line[1:4] in MONTHS and line[:1] == b" " and line[4:6] == b"  ":
        pass
    elif line[:3] != b"   ":
        return "month and day fields"
    tail = line[-57:]
    if tail[0:3] != b"   " or tail[27:30] != b"   " or tail[42:45] != b"   ":
        return "person, item and category fields"
    if b"." not in line[-72:-57]:
        return "amount field"
    return None


def header_lines_ok(lines, years):
    """Whether lines are the six header lines of HEADER, or of a ledger the recorder
    started itself, with one of years at characters 18-21 after a new year."""
    if len(lines) != 6:
        return False
    if lines[1:] == HEADER_LINES[1:]:
        return lines[0] in [HEADER_LINES[0][:17] + y + HEADER_LINES[0][21:]
                            for y in years | {b"1991"}]
    return lines[0] in [b"Cash expenses in " + y for y in years] and lines[1].startswith(b"Kept by purslog")


def check_ledger(data, years):
    """The record lines of a ledger; AssertionError unless it is six header lines and
    well-formed record lines (or empty: no ledger yet)."""
    lines = lines_of(data, "purslog.dat")
    if not lines:
        return []
    if not header_lines_ok(lines[:6], years):
        raise AssertionError("purslog.dat header: %r" % lines[:6])
    for n, line in enumerate(lines[6:], 7):
        problem = record_problem(line)
        if problem:
            raise AssertionError("purslog.dat line %d, %s: %r" % (n, problem, line))
    return lines[6:]


def check_abbreviations(data):
    """The lines of an abbreviations file; AssertionError unless each is a field letter
    p, i or c, a blank, a code, a blank and a text."""
    lines = lines_of(data, "purslog.brf")
    for n, line in enumerate(lines, 1):
        if len(line) < 4 or line[:1] not in (b"p", b"i", b"c") or line[1:2] != b" " or line[3:4] != b" ":
            raise AssertionError("purslog.brf line %d: %r" % (n, line))
    return lines


def years_now():
    return {str(datetime.date.today().year).encode()}


# -- the record line of simple answers ------------------------------------------------

def date_fields(answer):
    """Month and day fields of a "m/d" answer (m 1-12, d 1-2 digits, no leading zero)."""
    month, day = answer.split("/")
    day = day.encode()
    return b" " + MONTHS[int(month) - 1] + b"  " + (b" " + day if len(day) == 1 else day)


def amount_field(answer):
    """The normalised amount right-aligned in 15 columns (answers of digits and one ".")."""
    a = answer.rstrip(" ").encode()
    if b"." not in a:
        a += b".00"
    elif a.endswith(b"."):
        a += b"00"
    elif a[-2:-1] == b".":
        a += b"0"
    return a.rjust(15)


def text_field(text, keep, width):
    return (b"   " + text.encode("cp437")[:keep]).ljust(width)


def record(date, amount, person, item, category):
    """The ledger line (without CR LF) of a transaction whose answers are already
    expanded."""
    return (date_fields(date) + amount_field(amount) + text_field(person, 24, 27)
            + text_field(item, 12, 15) + text_field(category, 12, 15))


class Codes:
    """The codes of an abbreviations file, as the recorder looks them up: the first line
    for a field letter and a code wins."""

    def __init__(self, data=ABBREVIATIONS):
        self.data = data

    def lookup(self, letter, answer):
        """The answer after the abbreviation step, and the line it adds to the file."""
        if len(answer) == 1:
            for line in self.data.split(b"\r\n"):
                if line[:1] == letter.encode() and line[2:3] == answer.encode():
                    return line[4:].decode("cp437"), b""
            return answer, b""
        if answer[1:2] == "/":
            added = ("%s %s %s\r\n" % (letter, answer[0], answer[2:])).encode("cp437")
            return answer[2:], added
        return answer, b""

    def add(self, line):
        self.data += line


# -- driving the form -----------------------------------------------------------------

QUESTIONS = [(6, "1.  Date was?"), (8, "2.  Amount was?"), (10, "3.  Person paid was?"),
             (12, "4.  Item was?"), (14, "5.  Category was?")]


def fresh_form(rows):
    """Question 1 asked on a cleared form (at the start, after another or a redo)."""
    return (QUESTIONS[0][1] in rows[5] and "Amount" not in rows[7]
            and "transaction?" not in rows[21] and "redo" not in rows[21])


def asked(n):
    """Predicate: question n (0-4) is on screen, so that its answer is being typed."""
    row, text = QUESTIONS[n]
    return lambda rows: text in rows[row - 1]


def accept_shown(rows):
    return "Accept transaction?" in rows[21]


def another_shown(rows):
    return "Another transaction?" in rows[21]


def redo_shown(rows):
    return "Press <r> key to redo answers" in rows[21]


class Form:
    """Types at the entry form of a purslog running in a Terminal, waiting after each
    step until the screen shows that the program took it."""

    def __init__(self, terminal):
        self.t = terminal

    def wait(self, predicate, what):
        return self.t.wait_until(predicate, what)

    def answer(self, n, text):
        """Types the answer to question n (0-4) and Enter; waits for the next question or
        the accept dialog."""
        if text:
            self.t.type(text)
        self.t.send("Enter")
        if n < 4:
            return self.wait(asked(n + 1), QUESTIONS[n + 1][1])
        return self.wait(accept_shown, "the accept dialog")

    def answers(self, answers):
        rows = self.wait(fresh_form, "a fresh form")
        for n, text in enumerate(answers):
            rows = self.answer(n, text)
        return rows

    def accept(self, key="y"):
        """Accepts the transaction; the screen at the another-transaction dialog."""
        self.t.send(key)
        return self.wait(another_shown, "the another-transaction dialog")

    def another(self, key="y"):
        self.t.send(key)
        return self.wait(fresh_form, "a fresh form")

    def refuse(self, key="n"):
        self.t.send(key)
        return self.wait(redo_shown, "the redo-or-quit dialog")


def row21(text):
    """Row 21 as the form shows a failed write."""
    return ("  " + text + "  ").ljust(80)
