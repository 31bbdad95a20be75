#include "ledger/abbreviations.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The reading rule taken word for word, record after record over the whole data: the text
// of the first record with the letter first and the code third.
std::optional<std::string> by_the_rule(std::string data, char letter, char code) {
    data = data.substr(0, data.find(dos::kEndOfFile));
    auto is_end = [](char c) { return c == ',' || c == '\r' || c == '\n'; };
    std::size_t i = 0;
    const std::size_t n = data.size();
    auto take_end = [&] {
        if (i < n && is_end(data[i])) {
            if (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n') ++i;
            ++i;
        }
    };
    for (;;) {
        while (i < n && data[i] == ' ') ++i;
        if (i == n) return std::nullopt;
        std::string record;
        if (data[i] == '"') {
            const std::size_t q = data.find('"', i + 1);
            record = data.substr(i + 1, q == std::string::npos ? std::string::npos : q - i - 1);
            i = q == std::string::npos ? n : q + 1;
            while (i < n && data[i] == ' ') ++i;
        } else {
            std::size_t e = i;
            while (e < n && !is_end(data[e])) ++e;
            record = data.substr(i, e - i);
            i = e;
        }
        take_end();
        if (record.size() >= 3 && record[0] == letter && record[2] == code)
            return record.size() > 4 ? record.substr(4, ledger::kKeptText) : std::string();
    }
}

// The look-up's reading of data cut into pieces at the given offsets.
std::optional<std::string> in_pieces(const std::string& data, char letter, char code,
                                     const std::vector<std::size_t>& cuts) {
    const std::string_view d = std::string_view(data).substr(0, data.find(dos::kEndOfFile));
    ledger::RecordMatch match(letter, code);
    std::size_t from = 0;
    bool found = false;
    for (std::size_t cut : cuts) {
        if (cut <= from || cut >= d.size()) continue;
        if ((found = match.feed(d.substr(from, cut - from)))) break;
        from = cut;
    }
    if (!found) found = match.feed(d.substr(from)) || match.finish();
    if (!found) return std::nullopt;
    return match.text();
}

// Cut everywhere once, and into single bytes: each cut of a record, a run of blanks, a quoted
// record or a CR LF gives what the rule gives for the whole data.
void expect_as_the_rule(const std::string& data, char letter, char code) {
    const std::optional<std::string> want = by_the_rule(data, letter, code);
    SCOPED_TRACE(::testing::PrintToString(data) + " " + letter + " " + code);
    EXPECT_EQ(in_pieces(data, letter, code, {}), want);
    for (std::size_t cut = 1; cut < data.size(); ++cut) EXPECT_EQ(in_pieces(data, letter, code, {cut}), want) << cut;
    std::vector<std::size_t> bytes;
    for (std::size_t cut = 1; cut < data.size(); ++cut) bytes.push_back(cut);
    EXPECT_EQ(in_pieces(data, letter, code, bytes), want);
}

TEST(RecordMatch, ReadsAsTheRuleWhereverTheDataIsCut) {
    // clang-format off
    const std::string cases[] = {
        "p p Postmaster\r\ni s stamps\r\n",
        "i s stamps\r\n  p p Postmaster\r\n",
        "i s stamps, p p John\r\np p Postmaster",
        "i s stamps\rp p Postmaster\r",
        "\r\n\r\n\n\r ,, p p Postmaster",
        "p\r\npp\r\np,p\r\np p\r\np p Post\r\n",
        "\"i s a\"  ,p p Post\r\n",
        "\"i s a\"p p Post\r\n",
        "\"i s \r\np p hidden\r\n\"\r\np p Post\r\n",
        "\"p p one\r\ntwo, three\"\r\n",
        "\"p p open\r\np p Post\r\n",
        "p \"p Quote\r\n",
        "\"\"p p Post\r\n",
        "p p Post\x1A" "office\r\n",
        "i s stamps\r\n\x1Ap p Post\r\n",
        "pp p Post\r\np pp Other\r\n",
        "",
    };
    // clang-format on
    for (const std::string& data : cases) expect_as_the_rule(data, 'p', 'p');
}

// Short data from the bytes that matter to the rule, many of them: a generated table.
std::vector<std::string> generated_data(unsigned seed) {
    const std::string alphabet = "pp  ,\"\r\nxz\x1A";
    std::mt19937 random(seed);
    std::vector<std::string> table;
    for (int round = 0; round < 3000; ++round) {
        std::string data(random() % 24, ' ');
        for (char& c : data) c = alphabet[random() % alphabet.size()];
        table.push_back(data);
    }
    return table;
}

TEST(RecordMatch, ReadsAsTheRuleOnGeneratedData) {
    for (const std::string& data : generated_data(19)) {
        expect_as_the_rule(data, 'p', 'p');
        if (HasFailure()) return;
    }
}

// The whole file at once: its first record of a letter and code is the one a look-up finds,
// on the same generated data.
TEST(CodeRecords, FindWhatALookUpFinds) {
    for (const std::string& data : generated_data(23)) {
        std::optional<std::string> first;
        for (const ledger::CodeRecord& r : ledger::code_records(data)) {
            if (r.text.size() >= 3 && r.text[0] == 'p' && r.text[2] == 'p') {
                first = r.text.size() > 4 ? r.text.substr(4) : std::string();
                break;
            }
        }
        ASSERT_EQ(first, by_the_rule(data, 'p', 'p')) << ::testing::PrintToString(data);
    }
}

TEST(CodeRecords, KnowTheLineEachStartsOn) {
    struct Case {
        std::string data;
        std::vector<std::pair<std::string, std::uint64_t>> records;
    };
    // clang-format off
    const Case cases[] = {
        {"p p Post\r\ni s stamps\r\n", {{"p p Post", 1}, {"i s stamps", 2}}},
        {"p p a, c c b\r\n\r\n  c o office", {{"p p a", 1}, {"c c b", 1}, {"c o office", 3}}},
        {"i s a\rp p b\nc c c\r\n", {{"i s a", 1}, {"p p b", 2}, {"c c c", 3}}},
        {"\"p q one\r\ntwo, three\"  ,i s x\r\np p y", {{"p q one\r\ntwo, three", 1}, {"i s x", 2}, {"p p y", 3}}},
        {"p p Post\r\n\x1Ap q hidden\r\n", {{"p p Post", 1}}},
        {"\"p p open\r\nto the end", {{"p p open\r\nto the end", 1}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::uint64_t>> got;
        for (const ledger::CodeRecord& r : ledger::code_records(c.data)) got.emplace_back(r.text, r.line);
        EXPECT_EQ(got, c.records) << ::testing::PrintToString(c.data);
    }
}

TEST(RecordMatch, KeepsTheFirstCharactersOfALongText) {
    const std::string text(3 * ledger::kKeptText, 'x');
    for (const std::string& data : {"p p " + text + "\r\n", "\"p p " + text + "\"", "p p " + text}) {
        const std::optional<std::string> got = in_pieces(data, 'p', 'p', {10, 700, 1500, 2000});
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, text.substr(0, ledger::kKeptText));
    }
}

// ---- the table of codes ----

std::optional<std::string> found_in(const ledger::CodeTable& table, char letter, char code) {
    const std::string* text = table.find(letter, code);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// The table of the letters p and i fed the data (the file's bytes, end mark and all) in
// pieces cut at the given offsets.
ledger::CodeTable table_in_pieces(const std::string& data, const std::vector<std::size_t>& cuts) {
    ledger::CodeTable table("pi");
    std::size_t from = 0;
    bool more = true;
    for (std::size_t cut : cuts) {
        if (cut <= from || cut >= data.size()) continue;
        if (!(more = table.feed(std::string_view(data).substr(from, cut - from)))) break;
        from = cut;
    }
    if (more) table.feed(std::string_view(data).substr(from));
    table.finish();
    return table;
}

// Every code of p and i that the data could hold is what the rule finds for it.
void expect_table_as_the_rule(const std::string& data, const ledger::CodeTable& table, const std::string& how) {
    std::string codes = " ";
    for (char c : data)
        if (codes.find(c) == std::string::npos) codes += c;
    for (char letter : {'p', 'i'}) {
        for (char code : codes) {
            ASSERT_EQ(found_in(table, letter, code), by_the_rule(data, letter, code))
                << how << ": " << letter << " " << ::testing::PrintToString(std::string(1, code)) << " in "
                << ::testing::PrintToString(data);
        }
    }
}

// The data whole, cut once at each place, and in single bytes.
void expect_table_wherever_cut(const std::string& data) {
    expect_table_as_the_rule(data, table_in_pieces(data, {}), "whole");
    for (std::size_t cut = 1; cut < data.size(); ++cut)
        expect_table_as_the_rule(data, table_in_pieces(data, {cut}), "cut at " + std::to_string(cut));
    std::vector<std::size_t> bytes;
    for (std::size_t cut = 1; cut < data.size(); ++cut) bytes.push_back(cut);
    expect_table_as_the_rule(data, table_in_pieces(data, bytes), "in bytes");
}

// Filler records of the item letter with codes other than those the cases look for: the
// table skims them sixty-four bytes at a time.
std::string filler(int lines) {
    std::string f;
    for (int i = 0; i < lines; ++i) f += std::string("i ") + "abc"[i % 3] + " filler\r\n";
    return f;
}

TEST(CodeTable, ReadsAsTheRuleWhereverTheDataIsCut) {
    // clang-format off
    const std::string cases[] = {
        "p p Postmaster\r\ni s stamps\r\n",
        "i s stamps, p p John\r\np p Postmaster\r\ni s second",
        "\r\n\r\n\n\r ,, p p Postmaster",
        "p\r\npp\r\np,p\r\np p\r\np p Post\r\n",
        "\"i s a\"  ,p p Post\r\n\"p q x, y\"p r z",
        "\"i s \r\np p hidden\r\n\"\r\np p Post\r\n",
        "\"p p open\r\np q Post\r\n",
        "p \"p Quote\r\n\"\"p p Post\r\n\" p q blank\"",
        "p p Post\x1A" "office\r\np q hidden\r\n",
        "\"p p a\x1A\"p q b",
        "pp p Post\r\np pp Other\r\n",
        "",
        // Long runs of records that need no closer look, with what does between them.
        filler(20) + "p p Post\r\n" + filler(20) + "p p Second\r\ni a taken late\r\n",
        filler(9) + "  p b blanks first\r\n" + filler(9) + "\"p q a\r\ni z inside\r\n\"" + filler(9) + "i z out\r\n",
        filler(13) + "p\r\ni\r\np p\r\ni x," + filler(13) + "p,\r\np q\x1A" + filler(3) + "p z hidden\r\n",
        filler(7) + "i s last, p p no line end",
        filler(13) + "i a \x1A" + filler(13) + "p z hidden\r\n",
        filler(30) + "\"i q open to the end\r\n" + filler(3),
    };
    // clang-format on
    for (const std::string& data : cases) {
        expect_table_wherever_cut(data);
        if (HasFatalFailure()) return;
    }
}

TEST(CodeTable, ReadsAsTheRuleOnGeneratedData) {
    // Records of p and i among the bytes that matter to the rule, long enough for the skim:
    // now and then an end mark.
    const std::string alphabet = "pipip  ,\"\r\n\r\n\nxzzab";
    std::mt19937 random(29);
    for (int round = 0; round < 2000; ++round) {
        std::string data(random() % 300, ' ');
        for (char& c : data) c = random() % 400 == 0 ? dos::kEndOfFile : alphabet[random() % alphabet.size()];
        expect_table_as_the_rule(data, table_in_pieces(data, {}), "whole");
        const std::size_t cut = data.empty() ? 0 : random() % data.size();
        expect_table_as_the_rule(data, table_in_pieces(data, {cut, cut + 1 + random() % 70}), "cut");
        if (HasFatalFailure()) return;
    }
}

// What the form defines during a transaction: found unless an earlier record has the code,
// kept to kKeptText characters; never for a letter the table does not keep, nor for a
// definition that could not be read back.
TEST(CodeTable, DefinitionsAddedAreFoundAsTheFileWouldGiveThem) {
    ledger::CodeTable table("pi");
    table.feed("p p Post\r\n\"i s open");
    table.finish();
    const std::string lengthy(2 * ledger::kKeptText, 'x');
    table.add('p', 'p', "Other");
    table.add('p', 'q', "Queen");
    table.add('i', 's', "stamps");
    table.add('i', 'l', lengthy);
    table.add('c', 'c', "computer");
    table.add('p', '\r', "line end");
    table.add('p', ',', "comma");
    table.add('p', 'b', "both, \"quoted\"");
    EXPECT_EQ(found_in(table, 'p', 'p'), "Post");
    EXPECT_EQ(found_in(table, 'p', 'q'), "Queen");
    EXPECT_EQ(found_in(table, 'i', 's'), "open");
    EXPECT_EQ(found_in(table, 'i', 'l'), lengthy.substr(0, ledger::kKeptText));
    EXPECT_EQ(found_in(table, 'c', 'c'), std::nullopt);
    EXPECT_EQ(found_in(table, 'p', '\r'), std::nullopt);
    EXPECT_EQ(found_in(table, 'p', ','), "comma");
    EXPECT_EQ(found_in(table, 'p', 'b'), std::nullopt);
}

// The file is read up to its end mark and no further; reading again forgets the last file.
TEST(CodeTable, ReadsUpToTheEndMarkOnly) {
    const std::string path = (fs::path(::testing::TempDir()) / "marked.brf").string();
    const std::string data = filler(15000);  // several blocks of the reader
    ASSERT_GT(data.size(), 2u * 65536);
    ledger::CodeTable table("pi");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data << "p p after\r\n";
    ASSERT_TRUE(table.read(path).ok());
    EXPECT_EQ(table.bytes_read(), data.size() + 11);
    EXPECT_EQ(found_in(table, 'p', 'p'), "after");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "p q first\x1A" << data;
    ASSERT_TRUE(table.read(path).ok());
    EXPECT_EQ(table.bytes_read(), 65536u);
    EXPECT_EQ(found_in(table, 'p', 'q'), "first");
    EXPECT_EQ(found_in(table, 'p', 'p'), std::nullopt);
    EXPECT_EQ(found_in(table, 'i', 'a'), std::nullopt);
    fs::remove(path);
    ASSERT_TRUE(table.read(path).ok());  // missing: no records
    EXPECT_EQ(found_in(table, 'p', 'q'), std::nullopt);
    EXPECT_EQ(table.bytes_read(), 0u);
}

// Through the file: the first block of the reader ends inside what follows.
TEST(LookUp, FindsRecordsThatTheFileBlocksCut) {
    const std::string dir = ::testing::TempDir();
    const std::string path = (fs::path(dir) / "blocks.brf").string();
    struct Tail {
        std::string bytes;
        char code;
        std::optional<std::string> found;
    };
    // clang-format off
    const std::vector<Tail> tails = {
        {"\r\np p Postmaster\r\n", 'p', "Postmaster"},
        {"\r\n   p p Postmaster\r\n", 'p', "Postmaster"},
        {"\r\ni s a, p p Postmaster\r\n", 'p', "Postmaster"},
        {"\r\n\"i s a\r\np p hidden\r\n\"\r\np q Post\r\n", 'p', std::nullopt},
        {"\r\n\"i s a\r\np p hidden\r\n\"\r\np q Post\r\n", 'q', "Post"},
        {"\r\np s stamps\x1Ap p Postmaster\r\n", 'p', std::nullopt},
        {"\r\np s stamps\x1Ap p Postmaster\r\n", 's', "stamps"},
    };
    // clang-format on
    constexpr std::size_t kBlock = 65536;
    for (const Tail& t : tails) {
        for (std::size_t before = 0; before <= t.bytes.size() + 1; ++before) {
            // Filler lines of the item field, then the tail, which starts `before` bytes
            // ahead of the block's end.
            std::string data;
            while (data.size() + 40 < kBlock - before) data += "i a filler line of the item field\r\n";
            data += std::string(kBlock - before - data.size(), 'x');
            data += t.bytes;
            std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
            std::string text;
            bool found = false;
            ASSERT_TRUE(ledger::look_up(path, 'p', t.code, text, found).ok());
            EXPECT_EQ(found ? std::optional<std::string>(text) : std::nullopt, t.found)
                << ::testing::PrintToString(t.bytes) << " from " << before << " bytes before the block's end";
            ledger::CodeTable table("ip");
            ASSERT_TRUE(table.read(path).ok());
            EXPECT_EQ(found_in(table, 'p', t.code), t.found)
                << "the table, " << ::testing::PrintToString(t.bytes) << " from " << before << " bytes before";
            EXPECT_EQ(by_the_rule(data, 'p', t.code), t.found);
        }
    }
    fs::remove(path);
}

}  // namespace
