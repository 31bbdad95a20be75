"""The words that must agree wherever they stand: each program's options in its --help and
its manual page, pursexport's formats wherever they are listed, the six programs, where the
data files are (PURSLOG_DIR), and what a listing reads. The texts are the programs' --help,
the manual pages as man shows them (groff), the guide, the catalogue, the README and the
package description."""

import os
import re
import subprocess
import unittest

SOURCE = os.environ["PURS_SOURCE_DIR"]
PROGRAMS = ["purslog", "purshelp", "vellorix", "pursexport", "pursreport", "pursadd"]
TOOLS = ["pursexport", "pursreport", "pursadd"]
DATA_PROGRAMS = ["purslog", "pursexport", "pursreport", "pursadd"]
FORMATS = ["csv", "journal", "beancount"]

# An option as written in a text: "-h", "--help", "--format=" (not "-/path/", "-6" or "--").
OPTION = re.compile(r"(?<![\w/-])(--[a-z][a-z-]*[a-z]|-[a-zA-Z])(?![\w/-])")
FORMAT_LIST = re.compile(r"\bcsv\b(\s+[\w()]+){0,4}?(,| or)\s+(an? )?(hledger|journal)|csv\s*\|\s*journal", re.I)
NUMBER_WORDS = "two three four five six seven eight nine ten".split()


def read(*path):
    with open(os.path.join(SOURCE, *path), encoding="utf-8") as f:
        return f.read()


def help_text(program):
    result = subprocess.run([os.environ["PURS_" + program.upper()], "--help"], capture_output=True,
                            timeout=20, env={**os.environ, "PURSLOG_DIR": ""})
    assert result.returncode == 0, result.stderr
    return result.stdout.decode()


def man_source(program):
    return read("man", program + ".1")


def plain_roff(line):
    """A roff line's words without its macro, font changes and quotes."""
    line = re.sub(r"^\.\w+\s*", "", line)
    line = re.sub(r"\\f[BIRP]|\\c|\\\(\w\w", "", line).replace("\\-", "-")
    return line.replace('"', " ")


def man_options(program):
    """The options a page names in its SYNOPSIS and in the tags of its OPTIONS."""
    options, section, tag_next = set(), None, False
    for line in man_source(program).splitlines():
        if line.startswith(".SH "):
            section = line[4:].strip('"')
            continue
        if section == "SYNOPSIS" or (section == "OPTIONS" and tag_next):
            options |= set(OPTION.findall(plain_roff(line)))
        tag_next = line.startswith(".TP")
    return options


def help_options(program, text):
    """The options a --help names at the start of its lines (its table, "purslog -h,
    --help") and in its usage lines."""
    options = set()
    for line in text.splitlines():
        if re.match(r"(Usage:|\s*or:)", line):
            options |= set(OPTION.findall(line))
            continue
        for token in re.sub(r"^\s*%s\s" % program, "", line).split():
            option = re.fullmatch(r"(--[a-z][a-z-]*[a-z]|-[a-zA-Z])(=\S*)?,?", token)
            if not option:
                break
            options.add(option.group(1))
    return options


def man_sections(program):
    """The page as man shows it, by section heading, without hyphenation or wrapping."""
    result = subprocess.run(["groff", "-man", "-Tutf8", "-P-cbou", "-rLL=250n", "-rHY=0",
                             os.path.join(SOURCE, "man", program + ".1")],
                            capture_output=True, timeout=20, env={**os.environ, "LC_ALL": "C.UTF-8"})
    assert result.returncode == 0, result.stderr
    text = result.stdout.decode().replace("\u2010", "-").replace("\u2212", "-")
    sections, name = {}, None
    for line in text.splitlines():
        if re.fullmatch(r"[A-Z][A-Z ]+", line):
            name = line
            sections[name] = []
        elif name is not None:
            sections[name].append(line.strip())
    return {k: " ".join(v) for k, v in sections.items()}


def guide_sections():
    """The guide's ten sections as text, by their menu digit, from the guide's source."""
    lines = [m.group(1).replace('\\"', '"') for m in
             re.finditer(r'^\s*"((?:[^"\\]|\\.)*)",\s*$', read("manual", "guide.cpp"), re.M)]
    sections, digit = {}, None
    for line in lines[12:]:
        heading = re.fullmatch(r"  (\d)\. .* ", line)
        if heading and len(line) < 65:
            digit = heading.group(1)
            sections[digit] = []
        else:
            sections[digit].append(line.strip())
    return {k: " ".join(v) for k, v in sections.items()}


def catalogue_text():
    return " ".join(m.group(1).strip() for m in
                    re.finditer(r'^\s*"((?:[^"\\]|\\.)*)",\s*$', read("catalogue", "catalogue_text.cpp"), re.M))


def package_description():
    return re.search(r'CPACK_DEBIAN_PACKAGE_DESCRIPTION "([^"]*)"', read("cmake", "install.cmake")).group(1)


def sentences(text):
    return re.split(r"(?<=[.;:])\s+", " ".join(text.split()))


class Words(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.helps = {p: help_text(p) for p in PROGRAMS}
        cls.man = {p: man_sections(p) for p in PROGRAMS}
        cls.guide = guide_sections()
        cls.readme = read("README.md")
        cls.texts = {"the README": cls.readme, "the guide": " ".join(cls.guide.values()),
                     "the catalogue": catalogue_text(), "the package description": package_description()}
        for p in PROGRAMS:
            cls.texts[p + " --help"] = cls.helps[p]
            cls.texts["man " + p] = " ".join(cls.man[p].values())

    def test_each_program_has_the_same_options_in_its_help_and_its_page(self):
        for program in PROGRAMS:
            with self.subTest(program):
                in_page = man_options(program)
                in_help = help_options(program, self.helps[program])
                self.assertEqual(in_help - in_page, set(), "in --help, not in the page's SYNOPSIS or OPTIONS")
                self.assertEqual(in_page - in_help, set(), "in the page, not in --help")
                self.assertTrue({"-h", "--help", "-V", "--version"} <= in_help)

    def test_every_list_of_the_export_formats_names_them_all(self):
        # A list: CSV, then at most a few words, then "," or "or" and a journal or hledger;
        # or csv|journal.
        found = 0
        for where, text in self.texts.items():
            for sentence in sentences(text):
                if FORMAT_LIST.search(sentence):
                    found += 1
                    with self.subTest(where=where, sentence=sentence[:120]):
                        self.assertIn("beancount", sentence.lower())
        self.assertGreater(found, 5)
        help_formats = re.findall(r"^  (\w+) +\S", self.helps["pursexport"].split("Formats")[1], re.M)
        self.assertEqual(help_formats[:3], FORMATS)

    def test_the_six_programs(self):
        self.assertEqual(sorted(f[:-2] for f in os.listdir(os.path.join(SOURCE, "man"))), sorted(PROGRAMS))
        table = re.findall(r"^\| `(\w+)` \|", self.readme.split("The suite:")[1].split("\n\n")[1], re.M)
        self.assertEqual(sorted(table), sorted(PROGRAMS), "the README's table of the suite")
        for where, text in [("guide section 6", self.guide["6"]), ("guide section 9", self.guide["9"])]:
            for program in PROGRAMS:
                self.assertRegex(text, r"\b%s\b" % program, where)
        for program in PROGRAMS:
            see_also = self.man[program]["SEE ALSO"]
            for other in set(PROGRAMS) - {program}:
                self.assertIn(other + "(1)", see_also, "SEE ALSO of man " + program)
        for where, text in self.texts.items():
            for word in re.findall(r"\b(%s) programs\b" % "|".join(NUMBER_WORDS), text, re.I):
                self.assertEqual(word.lower(), "six", "%s: %s programs" % (where, word))

    def test_where_the_data_files_are(self):
        for program in DATA_PROGRAMS:
            with self.subTest(program):
                self.assertIn("PURSLOG_DIR", self.man[program]["ENVIRONMENT"])
                self.assertIn("PURSLOG_DIR", self.helps[program])
                files = self.man[program]["FILES"]
                self.assertIn("purslog.dat", files)
                if program in ("purslog", "pursadd"):
                    self.assertIn("purslog.brf", files)
        self.assertIn("PURSLOG_DIR", self.guide["6"])
        # Where the "m" of a path is warned of, PURSLOG_DIR is the way around it.
        for where, text in [("purslog --help", self.helps["purslog"]),
                            ("man purslog", self.man["purslog"]["COMMAND LINE"]),
                            ("guide section 6", self.guide["6"]),
                            ("the README", self.readme.split("## The recorder's command line")[1])]:
            warning = re.search(r"/ho/me/|an \"m\" in the path", text)
            self.assertIsNotNone(warning, where)
            self.assertIn("PURSLOG_DIR", text[warning.start():warning.start() + 400], where)
        # The first section of the README, before what the suite does, says it.
        self.assertIn("PURSLOG_DIR", self.readme.split("## What it does")[0])

    def test_a_listing_reads_no_abbreviations(self):
        for where, text in [("purslog --help", self.helps["purslog"]),
                            ("man purslog", self.man["purslog"]["COMMAND LINE"]),
                            ("the README", self.readme.split("## The recorder's command line")[1].split("\n## ")[0])]:
            said = [s for s in sentences(text) if re.search(r"\blist", s) and
                    re.search(r"purslog\.brf|abbreviations", s)]
            self.assertTrue(said, where)
            for sentence in said:
                self.assertRegex(sentence, r"\b(no|not)\b", "%s: %s" % (where, sentence))


if __name__ == "__main__":
    unittest.main(verbosity=2)
