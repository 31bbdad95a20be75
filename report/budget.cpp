/*
 * Reads a plain text budget into lines of category and monthly cents, gathering a message for each
 * bad line instead of stopping at it. read_budget cuts the bytes into numbered lines and hands
 * those with content to budget_line, which has parse_dollars read the amount and as_cp437 turn the
 * category into the ledger's encoding. A line is added only once all its checks have passed.
 */
#include "report/budget.hpp"

#include <algorithm>
#include <optional>

#include "dostext/cp437.hpp"
#include "dostext/text.hpp"
#include "dostext/utf8.hpp"
#include "ledger/record.hpp"

namespace report {

namespace {

// The text in code page 437: UTF-8 turned back, or the bytes as they are when they are not
// UTF-8. A character code page 437 lacks becomes "?", which no ledger text can match.
std::string as_cp437(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto cp = dos::next_code_point(text, i);
        // One bad sequence drops what was converted so far, so a text is read wholly as UTF-8 or
        // wholly as it stands.
        if (!cp) return std::string(text);
        if (*cp < 0x80) {
            out += static_cast<char>(*cp);
            continue;
        }
        const std::uint8_t b = dos::cp437::from_unicode(*cp);
        out += b == 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

}  // namespace

namespace {

// Whole dollars, with a "," before each group of three digits or none at all.
std::optional<Cents> whole_dollars(std::string_view whole) {
    Cents dollars = 0;
    std::size_t since_separator = 0;
    bool separated = false;
    for (char c : whole) {
        if (c == ',') {
            // A comma needs digits before it, and exactly three since an earlier comma:
            // "1,234,567" passes, ",500" and "1,23,456" do not.
            if (since_separator == 0 || (separated && since_separator != 3)) return std::nullopt;
            separated = true;
            since_separator = 0;
            continue;
        }
        // The limit is tested before the digit is added, so dollars stays below 10^14 and the
        // cents made from it below 10^16.
        if (c < '0' || c > '9' || dollars > 1'000'000'000'000) return std::nullopt;
        dollars = dollars * 10 + (c - '0');
        ++since_separator;
    }
    if (separated && since_separator != 3) return std::nullopt;
    return dollars;
}

}  // namespace

std::optional<Cents> parse_dollars(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    // The minus comes before the dollar sign: "-$5" is read, "$-5" is refused because its "-" is
    // no digit.
    if (negative) text.remove_prefix(1);
    if (!text.empty() && text[0] == '$') text.remove_prefix(1);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals = point == std::string_view::npos ? "" : text.substr(point + 1);
    if (whole.empty() && decimals.empty()) return std::nullopt;
    if (decimals.size() > 2 || (point != std::string_view::npos && decimals.empty())) return std::nullopt;
    const std::optional<Cents> dollars = whole_dollars(whole);
    if (!dollars) return std::nullopt;
    Cents cents = *dollars * 100;
    // A missing decimal counts as 0: "12.5" gives 1200 + 5 * 10 + 0 = 1250 cents.
    for (std::size_t k = 0; k < 2; ++k) {
        const char c = k < decimals.size() ? decimals[k] : '0';
        if (c < '0' || c > '9') return std::nullopt;
        cents += static_cast<Cents>(c - '0') * (k == 0 ? 10 : 1);
    }
    return negative ? -cents : cents;
}

namespace {

// One line that is not blank and no comment, into the budget; what is wrong with it.
std::optional<std::string> budget_line(std::string_view text, std::size_t number, Budget& budget) {
    const std::size_t blank = text.find_first_of(" \t");
    const std::string_view amount = text.substr(0, blank);
    const std::optional<Cents> cents = parse_dollars(amount);
    // parse_dollars accepts a negative amount but a budget does not; the rounding in budget_for
    // (build.cpp) counts on that.
    if (!cents || *cents < 0) {
        return "not a budget line: \"" + dos::to_utf8(as_cp437(text)) +
               "\" (an amount such as 250.00, then the category)";
    }
    std::string_view rest = blank == std::string_view::npos ? "" : text.substr(blank);
    // When only blanks are left the search gives npos and min removes the whole text; on the next
    // line npos + 1 wraps to 0 and keeps it empty.
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
    rest = rest.substr(0, rest.find_last_not_of(" \t") + 1);
    std::string category = as_cp437(rest);
    std::replace(category.begin(), category.end(), '\t', ' ');
    if (category.empty()) return "no category after the amount " + std::string(amount);
    // Measured after the conversion, when a character is one byte, so "é" takes one place and not
    // the two it has in UTF-8.
    if (category.size() > ledger::kCategoryWidth - ledger::kTextIndent) {
        return "the category \"" + dos::to_utf8(category) + "\" is longer than the 12 characters a category has";
    }
    for (const BudgetLine& b : budget.lines) {
        if (b.category == category) {
            return "the category \"" + dos::to_utf8(category) + "\" has a budget already, on line " +
                   std::to_string(b.line);
        }
    }
    budget.lines.push_back(BudgetLine{std::move(category), *cents, number});
    return std::nullopt;
}

}  // namespace

Budget read_budget(std::string_view bytes, const std::string& name) {
    Budget budget;
    std::size_t number = 0;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
        // Blank and comment lines count too, so that a message names the line an editor shows.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view text = dos::trimmed(line);
        if (text.empty() || text[0] == '#') continue;
        if (auto wrong = budget_line(text, number, budget)) {
            budget.errors.push_back(name + ":" + std::to_string(number) + ": " + *wrong);
        }
    }
    return budget;
}

}  // namespace report
