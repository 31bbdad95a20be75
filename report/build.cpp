/*
 * Totals dated expense records by period and key and lays the totals out as tables. The
 * constructor works out from the options which tallies are needed and keeps their indices; take()
 * adds a record to the tallies whose period contains its date, and report() settles the month sums
 * and builds the tables. The tallies, the heap of the largest transactions and the first and last
 * dates live in State, which these steps share. All records must be taken before report() is
 * called, and a false from take() means the totals are not to be used, with the reason in error().
 */
#include "report/build.hpp"

#include <algorithm>
#include <optional>
#include <queue>
#include <string_view>
#include <unordered_map>

#include "dostext/utf8.hpp"
#include "ledger/dated_records.hpp"
#include "report/format.hpp"

namespace report {

namespace {

using ledger::Period;

struct Sum {
    Cents cents = 0;
    std::int64_t count = 0;
};

// The amount's value ("12.50", "-5.00") in cents; none when it cannot be held.
std::optional<Cents> cents_of(std::string_view amount) {
    // The sign is set aside and put on at the end, so the overflow tests below only meet growing
    // positive values.
    bool negative = false;
    if (!amount.empty() && amount[0] == '-') {
        negative = true;
        amount.remove_prefix(1);
    }
    Cents c = 0;
    for (char ch : amount) {
        // Skipping the point makes the digits read as cents, "12.50" as 1250. This counts on two
        // decimals in the text: "12.5" would come out as 125.
        if (ch == '.') continue;
        if (ch < '0' || ch > '9') return std::nullopt;
        if (__builtin_mul_overflow(c, 10, &c) || __builtin_add_overflow(c, ch - '0', &c)) return std::nullopt;
    }
    return negative ? -c : c;
}

// False means the sum has overflowed and holds a wrapped value, so the caller must give up; the
// count has gone up all the same.
bool add(Sum& s, Cents c) {
    ++s.count;
    return !__builtin_add_overflow(s.cents, c, &s.cents);
}

// "2026-03": a month's key and its label.
std::string month_key(int year, int month) { return ledger::iso_date(dos::Date{year, month, 1}).substr(0, 7); }

// The year is lowered first so that the day is limited by the month as it is in that year:
// 2024-02-29 becomes 2023-02-28.
dos::Date a_year_before(dos::Date d) {
    --d.year;
    d.day = std::min(d.day, ledger::days_in_month(d.month, d.year));
    return d;
}

// The totals of one period by one key.
struct Tally {
    Period period;
    Key key = Key::category;
    std::unordered_map<std::string, Sum> sums;  // by the key's text, code page 437, or "2026-03"
    Sum total;
    // While the records come: the months by number (year * 12 + month - 1), and the sum
    // of the last key, which the next record often has too.
    std::unordered_map<int, Sum> months;
    // Points into months or sums. An unordered_map does not move its elements when it grows, so
    // the pointer holds until settle() clears the months and resets it.
    Sum* last = nullptr;
    std::string last_key;
    int last_month = -1;

    Sum& sum_of(const ledger::Record& r) {
        if (key == Key::month) {
            // Counting months from 0 lets settle() split the number again: 2026-03 is 2026 * 12 +
            // 2 = 24314, and 24314 / 12 is 2026 with 2 left, so month 3.
            const int m = r.year * 12 + r.month - 1;
            if (last == nullptr || m != last_month) {
                last = &months[m];
                last_month = m;
            }
            return *last;
        }
        const std::string& k = key == Key::category ? r.category : key == Key::person ? r.person : r.item;
        // Records of the same key in a row compare one string here and save the hash lookup.
        if (last == nullptr || k != last_key) {
            last = &sums[k];
            last_key = k;
        }
        return *last;
    }

    // The months under their keys, once the records are in.
    void settle() {
        // This assigns rather than adds: a record taken after settling would start its month anew
        // and replace the sum at the next settling.
        for (const auto& [m, sum] : months) sums[month_key(m / 12, m % 12 + 1)] = sum;
        months.clear();
        last = nullptr;
    }

    // A key without records gets a shared zero sum and is not inserted, so tables can ask for any
    // month or category without changing the tally.
    const Sum& of(const std::string& k) const {
        static const Sum none;
        const auto it = sums.find(k);
        return it == sums.end() ? none : it->second;
    }
};

// A name as the report shows it: UTF-8, "(none)" for an empty text.
std::string label(const std::string& key, Key k) {
    // Month keys are plain digits and a dash, so they need no conversion.
    if (k == Key::month) return key;
    return key.empty() ? "(none)" : dos::to_utf8(key);
}

std::string key_heading(Key k) {
    switch (k) {
        case Key::category: return "Category";
        case Key::person: return "Person";
        case Key::item: return "Item";
        case Key::month: return "Month";
    }
    return "";
}

// One of the largest transactions.
struct Large {
    Cents cents = 0;
    std::uint64_t order = 0;  // in reading order, so that ties keep it
    ledger::Record record;
    std::string where;
};

// The worse of two for the list of the largest: the smaller, or of two the same the later.
struct Worse {
    // The queue keeps on top what compares highest, and this order makes that the entry to drop
    // first. Of 900 (order 1), 500 (order 2) and 500 (order 3), the top is order 3.
    bool operator()(const Large& a, const Large& b) const {
        return a.cents != b.cents ? a.cents > b.cents : a.order < b.order;
    }
};

// The cell holds tenths of a percent, so 250 stands for 25.0%; it stays empty when no percentage
// can be formed.
Cell percent_cell(Cents part, Cents whole) {
    const auto tenths = tenths_of_percent(part, whole);
    return tenths ? Cell::of(*tenths) : Cell::none();
}

// The change from before to now and what part of before it is.
void add_change(Row& row, Cents now, Cents before) {
    row.push_back(Cell::of(before));
    row.push_back(Cell::of(now - before));
    // A percentage needs a positive base. From 2000 to 2500 the change is 500 and the cell 250
    // tenths; from 0 or a negative sum it is left empty.
    row.push_back(before > 0 ? percent_cell(now - before, before) : Cell::none());
}

// These three columns must stay in step with the three cells add_change appends, or the rows no
// longer fit their headings.
void add_change_columns(Table& t, const std::string& before_name) {
    t.columns.push_back({before_name, Kind::money});
    t.columns.push_back({"Change", Kind::change});
    t.columns.push_back({"%", Kind::change_percent});
}

// The keys of the tallies, each once: largest in the first first, then by name.
std::vector<std::string> keys_by_size(const Tally& first, const std::vector<const Tally*>& others) {
    std::vector<std::string> keys;
    for (const auto& [k, s] : first.sums) keys.push_back(k);
    // A key found in two of the others goes in twice here and is reduced to one after the sort.
    for (const Tally* t : others)
        for (const auto& [k, s] : t->sums)
            if (!first.sums.contains(k)) keys.push_back(k);
    // A key the first tally lacks counts as 0 there, so it comes after the positive sums. Ties are
    // ordered by name, which puts equal keys side by side as std::unique needs.
    std::sort(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
        const Cents ca = first.of(a).cents, cb = first.of(b).cents;
        return ca != cb ? ca > cb : a < b;
    });
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());  // a key of several others, once
    return keys;
}

// The tally of a year before with its months under the keys of the year after, so that
// each month of a period is beside the same month a year before.
Tally a_year_later(const Tally& t) {
    // Only the keys move, "2025-03" to "2026-03"; period and total stay those of the earlier year.
    // It reads sums, so the tally must be settled already.
    Tally later;
    later.period = t.period;
    later.key = t.key;
    later.total = t.total;
    for (const auto& [k, sum] : t.sums)
        later.sums[month_key(std::stoi(k.substr(0, 4)) + 1, std::stoi(k.substr(5)))] = sum;
    return later;
}

// The budget of a period from a monthly one: each month's part by its days in the
// period, to the cent.
Cents budget_for(Cents monthly, const Period& p) {
    // Both sides of the period must be set, as they are read without a test; budget_table fills
    // open ones in before it calls this.
    Cents total = 0;
    for (dos::Date m{p.begin->year, p.begin->month, 1}; m < *p.end; m = ledger::next_month(m)) {
        const dos::Date next = ledger::next_month(m);
        // The first and last month are cut to the period, whose end day is not part of it, so the
        // difference of the day numbers is the count of days covered.
        const dos::Date from = m < *p.begin ? *p.begin : m;
        const dos::Date to = *p.end < next ? *p.end : next;
        const long days = ledger::day_number(to) - ledger::day_number(from);
        const long in_month = ledger::days_in_month(m.month, m.year);
        // Adding half the divisor rounds to the nearest cent: 100.00 for 20 of 30 days is (10000 *
        // 20 * 2 + 30) / 60 = 6667. A whole month gives the monthly amount exactly.
        total += (monthly * days * 2 + in_month) / (2 * in_month);
    }
    return total;
}

}  // namespace

Period year_before(const Period& p) {
    // An open side stays open in the earlier period.
    Period b;
    if (p.begin) b.begin = a_year_before(*p.begin);
    if (p.end) b.end = a_year_before(*p.end);
    return b;
}

Period month_before(const Period& month) {
    // January gives month 0, which the next line turns into December of the year before: 2026-01
    // leads to 2025-12-01.
    dos::Date first{month.begin->year, month.begin->month - 1, 1};
    if (first.month == 0) first = {first.year - 1, 12, 1};
    return Period{first, month.begin};
}

struct Collector::State {
    State(const Options& o, const dos::Date& t, const Budget* b) : options(o), today(t), budget(b) {}

    // A tally of the period by the key; its index.
    std::size_t tally(const Period& p, Key k) {
        Tally t;
        t.period = p;
        t.key = k;
        tallies.push_back(std::move(t));
        // An index and not a pointer, since the next push_back may move the tallies.
        return tallies.size() - 1;
    }

    // Without a key, a list of the largest or a budget to show, the report is the summary: the
    // months, then the categories.
    bool summary() const { return !options.by && options.top == 0 && options.budget.empty(); }

    Table months_table() const;
    Table keys_table(std::size_t now, std::optional<std::size_t> year_earlier, const std::string& title) const;
    Table focus_table() const;
    Table top_table() const;
    Table budget_table() const;
    std::string nothing_text() const;

    Options options;
    dos::Date today;
    // Not owned: the budget must outlive the collector, and it must not be null when
    // options.budget is set, as budget_table reads it untested.
    const Budget* budget;
    Period main;           // the period asked for, this year by default
    Period compared_with;  // what --compare puts beside it
    std::vector<Tally> tallies;
    // Indices into tallies; an empty one means that tally is not collected, and report() and the
    // tables choose by that what to show.
    std::optional<std::size_t> months, months_before, focus, focus_previous, focus_year, by, by_before, spent;
    Period budget_period;
    std::priority_queue<Large, std::vector<Large>, Worse> largest;
    std::uint64_t order = 0;
    std::optional<dos::Date> first, last;  // of every record read
    std::string error;
};

Collector::Collector(const Options& options, const dos::Date& today, const Budget* budget)
    : state_(std::make_unique<State>(options, today, budget)) {
    State& s = *state_;
    // A period's end is the first day after it, so this year runs from January 1 to January 1 of
    // the next.
    s.main = options.period ? *options.period : Period{dos::Date{today.year, 1, 1}, dos::Date{today.year + 1, 1, 1}};
    // This year is compared up to today with the year before up to the same day.
    s.compared_with = options.period ? year_before(s.main)
                                     : Period{dos::Date{today.year - 1, 1, 1}, ledger::day_after(a_year_before(today))};
    if (s.summary()) {
        s.months = s.tally(s.main, Key::month);
        if (options.compare) s.months_before = s.tally(s.compared_with, Key::month);
        // One month, by default the current one, is set beside the month before it and the same
        // month a year before; any other period gets a plain category table instead.
        if (!options.period || options.period_is_month) {
            const Period month = options.period ? *options.period
                                                : Period{dos::Date{today.year, today.month, 1},
                                                         ledger::next_month(dos::Date{today.year, today.month, 1})};
            s.focus = s.tally(month, Key::category);
            s.focus_previous = s.tally(month_before(month), Key::category);
            s.focus_year = s.tally(year_before(month), Key::category);
        } else {
            s.by = s.tally(s.main, Key::category);
            if (options.compare) s.by_before = s.tally(s.compared_with, Key::category);
        }
    }
    // No clash with s.by above, since a chosen key rules out the summary.
    if (options.by) {
        s.by = s.tally(s.main, *options.by);
        if (options.compare) s.by_before = s.tally(s.compared_with, *options.by);
    }
    // Without a period the budget is measured against the current month, while the other tables
    // cover the year.
    if (!options.budget.empty()) {
        s.budget_period = options.period ? *options.period
                                         : Period{dos::Date{today.year, today.month, 1},
                                                  ledger::next_month(dos::Date{today.year, today.month, 1})};
        s.spent = s.tally(s.budget_period, Key::category);
    }
    // The period's count, to say when it holds nothing.
    if (!s.months && !s.by) s.months = s.tally(s.main, Key::month);
}

Collector::~Collector() = default;

std::set<int> Collector::years() const {
    std::set<int> years;
    for (const Tally& t : state_->tallies) {
        // An open period has no last or first year to count to, so it adds nothing to the set.
        if (!t.period.begin || !t.period.end) continue;
        // The end day is outside the period, so the day before it decides: an end of 2026-01-01
        // makes 2025 the last year.
        for (int y = t.period.begin->year; y <= ledger::day_before(*t.period.end).year; ++y) years.insert(y);
    }
    return years;
}

const std::string& Collector::error() const { return state_->error; }

bool Collector::take(const ledger::Record& r, const std::string& file, std::uint64_t line) {
    State& s = *state_;
    // The amount is read before anything is counted, so a record refused for it leaves the
    // tallies, the dates and the heap as they were.
    const std::optional<Cents> cents = cents_of(r.amount);
    if (!cents) {
        s.error = file + ":" + std::to_string(line) + ": the amount " + r.amount + " is too large to total";
        return false;
    }
    const dos::Date d = ledger::date_of(r);
    // Taken from every record with a readable amount, in or out of the periods, because
    // nothing_text() tells the user which dates the files do cover.
    if (!s.first || d < *s.first) s.first = d;
    if (!s.last || *s.last < d) s.last = d;
    for (Tally& t : s.tallies) {
        if (!t.period.contains(d)) continue;
        // A failure here may leave some tallies with the record and others without it, so the
        // collecting cannot go on after it.
        if (!add(t.sum_of(r), *cents) || !add(t.total, *cents)) {
            s.error = "the totals grow beyond what can be summed (at " + file + ":" + std::to_string(line) + ")";
            return false;
        }
    }
    if (s.options.top > 0 && s.main.contains(d)) {
        ++s.order;
        // A later one of the same amount as the smallest kept never displaces it.
        if (s.largest.size() < s.options.top || *cents > s.largest.top().cents) {
            s.largest.push(Large{*cents, s.order, r, file + ":" + std::to_string(line)});
            // The heap holds one entry too many for a moment, and the top, the smallest and
            // latest, is dropped. It thus never keeps more than top records in memory.
            if (s.largest.size() > s.options.top) s.largest.pop();
        }
    }
    return true;
}

Table Collector::State::months_table() const {
    const Tally& t = tallies[*months];
    Table table;
    table.title = ledger::period_text(main) + " month by month";
    table.columns = {{"Month", Kind::text}, {"Total", Kind::money}, {"Count", Kind::count}};
    if (months_before) add_change_columns(table, "Year before");
    table.chart = Chart::bars;
    table.chart_column = 1;
    table.text_bars = true;
    // Every month of the period, those without a transaction too; of this year up to this
    // month (and any later one that has transactions).
    dos::Date from = main.begin ? *main.begin : first.value_or(today);
    // An open end falls back to the last record's date, or to today when there were no records; a
    // set end is turned into the period's last day.
    dos::Date to = main.end ? ledger::day_before(*main.end) : last.value_or(today);
    if (!options.period) {
        // Takes the place of December 31, so that months still to come do not fill the table with
        // empty rows.
        to = today;
        for (const auto& [k, sum] : t.sums)
            to = std::max(to, dos::Date{std::stoi(k.substr(0, 4)), std::stoi(k.substr(5)), 1});
    }
    // Starting from the first of the month keeps a period that begins mid-month from skipping its
    // first row, and m <= to takes in the month of the last day.
    for (dos::Date m{from.year, from.month, 1}; m <= to; m = ledger::next_month(m)) {
        const std::string k = month_key(m.year, m.month);
        const Sum& sum = t.of(k);
        Row row{Cell::of_text(k), Cell::of(sum.cents), Cell::of(sum.count)};
        // The earlier tally keeps its own year in its keys, so 2026-03 looks up "2025-03".
        if (months_before) add_change(row, sum.cents, tallies[*months_before].of(month_key(m.year - 1, m.month)).cents);
        table.rows.push_back(std::move(row));
        // Stops at December of the last year the ledger can hold, before next_month would step
        // past it.
        if (m.year >= ledger::kLastYear && m.month == 12) break;
    }
    Row total{Cell::of_text("Total"), Cell::of(t.total.cents), Cell::of(t.total.count)};
    if (months_before) add_change(total, t.total.cents, tallies[*months_before].total.cents);
    table.total = std::move(total);
    return table;
}

Table Collector::State::keys_table(std::size_t now, std::optional<std::size_t> year_earlier,
                                   const std::string& title) const {
    const Tally& t = tallies[now];
    Table table;
    table.title = title;
    table.columns = {
        {key_heading(t.key), Kind::text}, {"Total", Kind::money}, {"Count", Kind::count}, {"Share", Kind::percent}};
    if (year_earlier) add_change_columns(table, "Year before");
    table.chart = Chart::bars;
    // By month, a month is beside the same month a year before.
    const std::optional<Tally> earlier =
        !year_earlier
            ? std::nullopt
            : std::optional<Tally>(t.key == Key::month ? a_year_later(tallies[*year_earlier]) : tallies[*year_earlier]);
    // Points into the local copy, which lives until the table is done.
    std::vector<const Tally*> others;
    if (earlier) others.push_back(&*earlier);
    // Keys found only in the year before get a row too, with 0 now and the change below zero for
    // what was spent then.
    for (const std::string& k : keys_by_size(t, others)) {
        const Sum& sum = t.of(k);
        Row row{Cell::of_text(label(k, t.key)), Cell::of(sum.cents), Cell::of(sum.count),
                percent_cell(sum.cents, t.total.cents)};
        if (earlier) add_change(row, sum.cents, earlier->of(k).cents);
        table.rows.push_back(std::move(row));
    }
    // 1000 tenths is 100.0%, the share of the whole in itself; a total of 0 has no shares, so the
    // cell is empty.
    Row total{Cell::of_text("Total"), Cell::of(t.total.cents), Cell::of(t.total.count),
              t.total.cents != 0 ? Cell::of(1000) : Cell::none()};
    if (year_earlier) add_change(total, t.total.cents, tallies[*year_earlier].total.cents);
    table.total = std::move(total);
    return table;
}

Table Collector::State::focus_table() const {
    const Tally& now = tallies[*focus];
    const Tally& previous = tallies[*focus_previous];
    const Tally& year = tallies[*focus_year];
    const std::string month = ledger::period_text(now.period);
    Table table;
    table.title = month + " by category";
    table.columns = {{"Category", Kind::text},
                     {month, Kind::money},
                     {ledger::period_text(previous.period), Kind::money},
                     {ledger::period_text(year.period), Kind::money},
                     {"Change", Kind::change},
                     {"%", Kind::change_percent}};
    table.chart = Chart::bars;
    // The keys come from all three months, so a category with nothing spent this month still shows
    // what it had before.
    for (const std::string& k : keys_by_size(now, {&previous, &year})) {
        Row row{Cell::of_text(label(k, Key::category)), Cell::of(now.of(k).cents), Cell::of(previous.of(k).cents)};
        // The change is measured against the year before, not the previous month. Its first cell
        // is the year's amount, which fills the fourth column.
        add_change(row, now.of(k).cents, year.of(k).cents);
        table.rows.push_back(std::move(row));
    }
    Row total{Cell::of_text("Total"), Cell::of(now.total.cents), Cell::of(previous.total.cents)};
    add_change(total, now.total.cents, year.total.cents);
    table.total = std::move(total);
    return table;
}

Table Collector::State::top_table() const {
    Table table;
    table.title = "The " + std::to_string(options.top) + " largest, " + ledger::period_text(main);
    table.columns = {{"Date", Kind::text}, {"Amount", Kind::money},  {"Person", Kind::text},
                     {"Item", Kind::text}, {"Category", Kind::text}, {"Where", Kind::text}};
    // Reading a heap in order empties it, so this works on a copy and leaves the collected one
    // alone.
    auto heap = largest;
    std::vector<Large> list;
    while (!heap.empty()) {
        list.push_back(heap.top());
        heap.pop();
    }
    // The heap gives the smallest first and, among equal amounts, the latest. Reversed, the list
    // runs from the largest down with ties in reading order.
    std::reverse(list.begin(), list.end());
    for (const Large& l : list) {
        table.rows.push_back(Row{Cell::of_text(ledger::iso_date(ledger::date_of(l.record))), Cell::of(l.cents),
                                 Cell::of_text(dos::to_utf8(l.record.person)),
                                 Cell::of_text(dos::to_utf8(l.record.item)),
                                 Cell::of_text(dos::to_utf8(l.record.category)), Cell::of_text(l.where)});
    }
    return table;
}

Table Collector::State::budget_table() const {
    const Tally& t = tallies[*spent];
    // An open side of the period ends at the records (or today).
    Period p = budget_period;
    if (!p.begin) p.begin = first ? *first : dos::Date{today.year, today.month, 1};
    // The later of today and the last record, plus one day because the end is not part of the
    // period.
    if (!p.end) p.end = ledger::day_after(last && today < *last ? *last : today);
    Table table;
    table.title = "Budget, " + ledger::period_text(budget_period);
    table.columns = {{"Category", Kind::text},
                     {"Budget", Kind::money},
                     {"Spent", Kind::money},
                     {"Left", Kind::money},
                     {"Used", Kind::percent}};
    table.chart = Chart::gauges;
    table.budget_column = 1;
    table.spent_column = 2;
    struct Line {
        std::string category;
        Cents budget, spent;
    };
    std::vector<Line> lines;
    Cents budgeted = 0;
    for (const BudgetLine& b : budget->lines) {
        // A category without spending still gets its row, with 0 spent and the whole budget left.
        lines.push_back(Line{b.category, budget_for(b.monthly, p), t.of(b.category).cents});
        budgeted += lines.back().budget;
    }
    // Over budget first, then by the part used.
    const auto used = [](const Line& l) {
        // Spending against a budget of 0 has no ratio, so a huge number stands in and sorts it
        // above real ratios; 0 of 0 counts as unused.
        return l.budget > 0 ? static_cast<long double>(l.spent) / static_cast<long double>(l.budget)
                            : (l.spent > 0 ? 1e30L : 0.0L);
    };
    // A budget of 100 with 120 spent comes before one of 100 with 90 spent. Equal lines keep the
    // order of the budget file, thanks to the stable sort.
    std::stable_sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) {
        const bool over_a = a.spent > a.budget, over_b = b.spent > b.budget;
        if (over_a != over_b) return over_a;
        return used(a) > used(b);
    });
    for (const Line& l : lines) {
        table.rows.push_back(Row{Cell::of_text(label(l.category, Key::category)), Cell::of(l.budget), Cell::of(l.spent),
                                 Cell::of(l.budget - l.spent), percent_cell(l.spent, l.budget)});
    }
    // What was spent outside the budget, largest first.
    std::vector<std::string> others;
    for (const auto& entry : t.sums) {
        const std::string& k = entry.first;
        // Both sides are code page 437 bytes, so the comparison is exact, capitals included.
        const bool in_budget = std::any_of(budget->lines.begin(), budget->lines.end(),
                                           [&](const BudgetLine& b) { return b.category == k; });
        if (!in_budget) others.push_back(k);
    }
    std::sort(others.begin(), others.end(), [&](const std::string& a, const std::string& b) {
        return t.of(a).cents != t.of(b).cents ? t.of(a).cents > t.of(b).cents : a < b;
    });
    for (const std::string& k : others) {
        table.rows.push_back(Row{Cell::of_text(label(k, Key::category)), Cell::none(), Cell::of(t.of(k).cents),
                                 Cell::none(), Cell::none()});
    }
    // The spent total covers categories without a budget too, so the total left can be less than
    // the sum of the rows' Left cells.
    table.total = Row{Cell::of_text("Total"), Cell::of(budgeted), Cell::of(t.total.cents),
                      Cell::of(budgeted - t.total.cents), percent_cell(t.total.cents, budgeted)};
    return table;
}

std::string Collector::State::nothing_text() const {
    std::string text = "No transactions in " + ledger::period_text(main) + ".";
    // first and last are set by the same records, so testing one is enough to read both.
    if (first) {
        text += " The files hold transactions from " + ledger::iso_date(*first) + " to " + ledger::iso_date(*last) +
                "; choose a period with -p, --begin or --end.";
    } else {
        text += " The files hold no transactions.";
    }
    return text;
}

Report Collector::report(std::vector<std::string> notes) {
    // Must come before any table, as they look months up in sums, where the month tallies have
    // nothing until now.
    for (Tally& t : state_->tallies) t.settle();
    const State& s = *state_;
    Report r;
    r.title = "Cash expenses, " + ledger::period_text(s.main);
    r.notes = std::move(notes);
    const std::optional<std::size_t> compared = s.months_before ? s.months_before : s.by_before;
    if (compared) {
        r.notes.push_back("Compared with " + ledger::period_text(s.compared_with) + ".");
        // The count is tested and not the sum, since amounts of both signs can add up to 0.
        if (s.tallies[*compared].total.count == 0) {
            r.notes.push_back(
                "No transactions in " + ledger::period_text(s.compared_with) +
                ": the year before is read from the new year's copy beside the ledger (purslog-" +
                ledger::year_field(s.compared_with.begin ? s.compared_with.begin->year : s.main.begin->year - 1) +
                ".dat for purslog.dat), and none was found.");
        }
    }
    const std::size_t main_tally = s.months ? *s.months : *s.by;
    // A budget is still shown when nothing was spent, as its amounts and what is left of them are
    // worth seeing.
    if (s.tallies[main_tally].total.count == 0 && s.options.budget.empty()) {
        r.nothing = s.nothing_text();
        return r;
    }
    if (s.summary()) {
        r.tables.push_back(s.months_table());
        r.tables.push_back(s.focus ? s.focus_table()
                                   : s.keys_table(*s.by, s.by_before, ledger::period_text(s.main) + " by category"));
        return r;
    }
    // Budget, key table and largest list can all be asked for at once; they follow in this order.
    if (s.spent) r.tables.push_back(s.budget_table());
    if (s.options.by) {
        r.tables.push_back(
            s.keys_table(*s.by, s.by_before, ledger::period_text(s.main) + " by " + key_name(*s.options.by)));
    }
    if (s.options.top > 0) r.tables.push_back(s.top_table());
    return r;
}

}  // namespace report
