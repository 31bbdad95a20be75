/*
 * Feeds records to RecordSorter and compares what drain hands back with std::stable_sort on the
 * date. The first test repeats this with several memory limits and fan-ins; the second covers
 * empty input and a callback that stops the drain early. Every add comes before the one drain,
 * which passes records on singly.
 */
#include "exporter/sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using ledger::Record;

std::vector<Record> sorted_by(std::size_t memory_limit, std::size_t fan_in, const std::vector<Record>& in) {
    exporter::RecordSorter sorter(memory_limit, fan_in);
    // EXPECT, since gtest's ASSERT macros need a function returning void.
    for (const Record& r : in) EXPECT_TRUE(sorter.add(r));
    std::vector<Record> out;
    EXPECT_TRUE(sorter.drain([&](const Record& r) {
        out.push_back(r);
        return true;
    }));
    return out;
}

bool same(const Record& a, const Record& b) {
    return std::tie(a.year, a.month, a.day, a.amount, a.person, a.item, a.category) ==
           std::tie(b.year, b.month, b.day, b.amount, b.person, b.item, b.category);
}

// In memory, in runs merged in one pass, and in runs merged over several passes, the order
// is the one of a stable sort by date; every text comes back whole, a very long one too.
TEST(RecordSorter, GivesTheStableSortByDateWhateverTheMemory) {
    std::mt19937 random(7);
    std::vector<Record> records;
    // 3000 records share at most 3 * 12 * 28 = 1008 dates, so ties are certain.
    for (int i = 0; i < 3000; ++i) {
        Record r;
        r.year = 2024 + static_cast<int>(random() % 3);
        r.month = 1 + static_cast<int>(random() % 12);
        r.day = 1 + static_cast<int>(random() % 28);
        r.amount = std::to_string(i) + ".00";  // the file order, to see stability
        r.person = std::string(random() % 25, 'p');
        r.item = i % 2 ? "item" : "";
        // Any byte can turn up here, NUL and line ends included, so no byte value can serve as a
        // text's end mark.
        r.category = std::string(1, static_cast<char>(random() % 256));
        records.push_back(r);
    }
    records[1234].person = std::string(100000, 'x');  // longer than a read block
    std::vector<Record> want = records;
    std::stable_sort(want.begin(), want.end(), [](const Record& a, const Record& b) {
        return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
    });

    for (auto [memory, fan_in] : {std::pair<std::size_t, std::size_t>{1 << 24, 64}, {4096, 64}, {512, 2}, {512, 3}}) {
        const std::vector<Record> got = sorted_by(memory, fan_in, records);
        // Must stop here on a mismatch: the loop below indexes want by got's size.
        ASSERT_EQ(got.size(), want.size()) << memory << " " << fan_in;
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_TRUE(same(got[i], want[i])) << memory << " " << fan_in << " " << i;
    }
}

TEST(RecordSorter, StopsWhenAskedAndHandlesNothing) {
    EXPECT_TRUE(sorted_by(512, 2, {}).empty());
    exporter::RecordSorter sorter(64, 2);
    Record r;
    r.year = 2024;
    r.month = 1;
    // Added latest day first, so the order expected below cannot come from the input order.
    for (int d = 28; d >= 1; --d) {
        r.day = d;
        ASSERT_TRUE(sorter.add(r));
    }
    std::vector<int> days;
    EXPECT_TRUE(sorter.drain([&](const Record& x) {
        days.push_back(x.day);
        // The size is tested after the push, so the third record is kept and then ends the drain,
        // which still returns true.
        return days.size() < 3;
    }));
    EXPECT_EQ(days, (std::vector<int>{1, 2, 3}));
}

}  // namespace
