#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets into fuzz/corpus/<target>/, of every
target or of those named on the command line (seeds added by hand, not named seed-NN,
stay).

Each seed is a typical input in the target's input layout (see the head of each
*_fuzz.cpp): DOS text with CR LF, CR, LF and 26 line ends, abbreviation records, dates,
amounts, pursadd's batch lines and the key sequences of common terminals."""
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
HEADER = b"".join(b"Line %d of the header\r\n" % i for i in range(1, 7))
RECORD = b" Mar   5          47.50   Postmaster              stamps         office         \r\n"


def dos_reader():
    texts = [b"one\r\ntwo\rthree\n\nfour\r\n\r\nfive", b"a\r\nb\x1ac\r\n", b"\r", b"\r\n\x1a",
             HEADER + RECORD * 3, b"no line end", b"a\r\x1a\nhidden", b"x\x1a\r\n\x1a"]
    seeds = []
    for n, text in enumerate(texts):
        seeds.append(bytes([0, 255]) + text)
        seeds.append(bytes([1 | ((n % 8) << 2), 3]) + text)
    return seeds


def listing():
    return [b"", HEADER, HEADER + RECORD, HEADER + RECORD * 20, HEADER + RECORD * 21,
            HEADER.replace(b"\r\n", b"\n") + RECORD.replace(b"\r\n", b"\n") * 2,
            HEADER + RECORD + b"\x1a" + RECORD, HEADER + b"x" * 300 + b"\r\n" + RECORD]


def abbreviations():
    brf = b"p p Postmaster\r\ni s stamps\r\nc c computer\r\nc o office\r\n"
    cases = [(0, b"p", brf), (1, b"s", brf), (1, b"p", brf), (2, b"O", brf),
             (2, b"M/Main Street", brf), (0, b"Smith", brf), (0, b"ab/c", brf),
             (0, b"x/Smith, John", brf), (0, b"x/", b""), (4, b"a/b/c", b""),
             (0, b"q", b"  p q quoted\r\n\"p q in, quotes\" , p r x\r\n"),
             (1, b"z/end", brf + b"\x1a"), (0, b"p", b"p p no line end")]
    return [bytes([sel, len(answer)]) + answer + text for sel, answer, text in cases]


def answers():
    today = b"\x07\xc8\x03\x05"  # 5 March 1992: the year in two bytes, the month, the day
    seeds = [b"\x00" + today + a for a in [b"", b"3/5", b"03/05", b"3-5", b"3/5/92", b" 3/5 ", b"12/25",
                                           b"3/ 5", b"-6", b"-0", b"-", b"-x", b"-64", b"5", b"13/5",
                                           b"3/012", b"3/00", b"3/", b" -5", b"5-", b"-5/3"]]
    seeds += [b"\x01\x07\xc7\x02\x04" + a for a in [b"-1", b"3/5", b""]]  # 03-05-1992
    seeds += [b"\x02\x07\xc7\x02\x00" + a for a in [b"0", b"1", b"59", b"400", b"99999"]]
    seeds += [b"\x03" + a for a in [b"", b".", b"1234", b"1234.", b"47.5", b".5", b"-5", b"-1234",
                                    b"1e3", b"abc", b"1,234", b"123456789.12", b"  12 ", b"1.2.3",
                                    b"47.555", b"999", b"1000", b"1000000", b"-.5"]]
    return seeds


def keys():
    seqs = [b"aZ\r\n\x7f\x08\t\x03\x00", "é█₧".encode(), b"\x1b[A\x1b[B\x1b[C\x1b[D",
            b"\x1bOP\x1bOQ\x1b[15~\x1b[24~", b"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~", b"\x1b[1;5C\x1b[1;3A\x1b[3;2~", b"\x1b[[A\x1b[[E",
            b"\x1b\xfe\x19x", b"\x1b[\xfe\x19", b"\x1b\x1b[A", b"\x1bx\x1bQ", b"\x1b[27;5;97~\x1b[97;5u",
            b"\x1b[M abc", b"\x1b[" + b"1" * 40 + b"~q", b"\xe2\x96\xfe\x64\x88"]
    seeds = [bytes([opt]) + s for opt in (0, 4) for s in seqs]
    seeds += [bytes([1]) + b"\xe9\xfc", bytes([2]) + b"\x1b[2$\x1b[a\x1bOa"]
    return seeds


FIELDS = [b" Mar", b"   5", b"          47.50", b"   Postmaster" + b" " * 14, b"   stamps" + b" " * 6,
          b"   office" + b" " * 6]


def append():
    ledgers = [b"", b"\x1a", HEADER, HEADER + RECORD + b"\x1a", HEADER + b"\x1ahidden\r\n",
               b"h1\r\nh2", HEADER + RECORD.rstrip(b"\r\n"), b"\"open\r\n" + HEADER, HEADER + b"r\r\x1a\n"]
    seeds = []
    for mode, ledger in enumerate(ledgers):
        seeds.append(bytes([mode % 4] + [len(f) for f in FIELDS]) + b"".join(FIELDS) + ledger)
    odd = [b" Ma\r", b" \n 5", b"\x1a47.50", b"a\0b", b"it\r\nem", b"cat"]
    seeds.append(bytes([0] + [len(f) for f in odd]) + b"".join(odd) + HEADER)
    return seeds


def new_year():
    first = b"Cash expenses of 1991, private\r\n"
    ledgers = [first + HEADER[24:] + RECORD, b"Cash expenses of 19\r\n", b"", b"a\rb\nc\r\nd\n\ne\r",
               first + b"2\r\n\x1a3\r\n", b"Cash\0expenses \xb3\xb3 1991 \xc4\r\n" + HEADER[24:]]
    seeds = []
    for n, ledger in enumerate(ledgers):
        seeds.append(bytes([n % 8, 2, 0, 2, 5]) + ledger)
    return seeds


def export():
    good = HEADER.replace(b"Line 1 of the header", b"Cash expenses of 2024") + RECORD
    bad = b" Mxr   5          12.50   Office Depot               paper          office         \r\n"
    seeds = [bytes([opts]) + good + bad + b"\x1a" + RECORD for opts in range(8)]
    seeds.append(bytes([0]) + b"no year\r\n2\r\n3\r\n4\r\n5\r\n6\r\n" + RECORD)
    seeds.append(bytes([2]) + good + b" Mar   5       1,000.00   Caf\x82" + b" " * 23 + b"x" * 15 + b"\r\n")
    # A built record: options, month, day, amount sign and digits, the texts' lengths.
    for opts in (8, 9, 12, 13):
        seeds.append(bytes([opts, 2, 4, 4, 1, 10, 5, 6, 0]) + b"1234567" + b"Postmaster" + b"stamps" + b"office"
                     + bad)
    return seeds


def output():
    # Every pair of input and output names once, committed, with a little output.
    return [bytes([i, o, 1]) + b"date,amount\r\n" for i in range(10) for o in range(10)]


def batch():
    tab = [b"3/5\t47.50\tPostmaster\tstamps\toffice\r\n", b"\t12\tp\ts\to\r\n", b"-6\t-4\tq\tn\tl\n",
           b"# a comment\r\n", b"   \r\n", b"  # indented comment\n", b"", b"12/31\t1,234.5\tx/Smith, John\ti/ink\tz\n",
           b"3/5\t1\tCaf\xc3\xa9 \xe2\x96\x88\tit\xe2\x82\xactem\tc\r\n", b"3/5\t1\t\xff\xfe\ta\tb\n",
           b"3/5\t47.50\tonly three\n", b"3/5\t1\t2\t3\t4\t5\t6\r\n", b"13/5\t1\ta\tb\tc\n", b"3/5\t1e3\ta\tb\tc\n",
           b"3/5\t99999999999999\ta\tb\tc\n", b"3/5\t1\t" + b"p" * 40 + b"\titem\tcategory far too long\n",
           b"2/30\t.5\ta\"b\tx/a,\"b\tc\r\r\n", b"3/5\t0\ta\tb\tno line end"]
    seeds = [bytes([9 | 0x80]) + b"".join(tab), bytes([9]) + b"".join(tab)]
    seeds += [bytes([9 | (0x80 if n % 2 else 0)]) + line for n, line in enumerate(tab)]
    for sep in b";, #/-.|":
        text = b"".join(line.replace(b"\t", bytes([sep])) for line in tab[:3] + tab[7:8] + tab[10:11])
        seeds.append(bytes([sep | 0x80]) + text)
    return seeds


TARGETS = [("dos_reader", dos_reader), ("listing", listing), ("abbreviations", abbreviations),
           ("answers", answers), ("keys", keys), ("append", append), ("new_year", new_year),
           ("export", export), ("output", output), ("batch", batch)]


def main(names):
    for name, make in TARGETS:
        if names and name not in names:
            continue
        folder = HERE / "corpus" / name
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.iterdir():
            if re.fullmatch(r"seed-\d+", old.name):
                old.unlink()
        for i, seed in enumerate(make()):
            (folder / ("seed-%02d" % i)).write_bytes(seed)


if __name__ == "__main__":
    main(sys.argv[1:])
