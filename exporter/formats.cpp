/*
 * Maps each format to its writer and its options check through one table, so a new format needs a
 * row there. make_writer and options_error look the row up by enum value, format_named by name.
 * write_records drives a writer through start, entry for each record and finish into one buffer,
 * while the string overloads of FormatWriter run a single step into a buffer of their own.
 */
#include "exporter/formats.hpp"

#include "exporter/beancount.hpp"
#include "exporter/csv.hpp"
#include "exporter/journal.hpp"

namespace exporter {

namespace {

// The formats: the one place that knows them all.
struct FormatKind {
    Format format;
    std::string_view name;  // as --format gives it
    std::unique_ptr<FormatWriter> (*writer)(const WriteOptions&);
    std::optional<std::string> (*options_error)(const WriteOptions&);  // none: every option will do
};

const FormatKind kFormats[] = {
    {Format::csv, "csv", csv_writer, nullptr},
    {Format::journal, "journal", journal_writer, nullptr},
    {Format::beancount, "beancount", beancount_writer, beancount_options_error},
};

// The first row, CSV, answers for a value without a row, so the reference returned is valid in any
// case.
const FormatKind& kind_of(Format format) {
    for (const FormatKind& kind : kFormats)
        if (kind.format == format) return kind;
    return kFormats[0];
}

// Blanks at the ends removed, runs inside made one.
std::string squeezed(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The Output that each lambda passes on selects the virtual overload; without that argument the
// string method would call itself.
template <typename F>
std::string text_of(F write) {
    Output out;
    write(out);
    return std::string(out.view());
}

}  // namespace

std::string FormatWriter::start() {
    return text_of([&](Output& out) { start(out); });
}

std::string FormatWriter::entry(const Record& r) {
    return text_of([&](Output& out) { entry(view_of(r), out); });
}

std::string FormatWriter::finish() {
    return text_of([&](Output& out) { finish(out); });
}

std::optional<Format> format_named(std::string_view name) {
    for (const FormatKind& kind : kFormats)
        if (kind.name == name) return kind.format;
    return std::nullopt;
}

std::unique_ptr<FormatWriter> make_writer(const WriteOptions& options) {
    return kind_of(options.format).writer(options);
}

std::optional<std::string> options_error(const WriteOptions& options) {
    const FormatKind& kind = kind_of(options.format);
    if (kind.options_error == nullptr) return std::nullopt;
    return kind.options_error(options);
}

std::optional<std::string> valid_account_prefix(std::string_view prefix) {
    if (prefix.empty() || prefix[0] == '(' || prefix[0] == '[') return std::nullopt;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = prefix.find(':', start);
        const std::string_view segment =
            prefix.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        // A segment passes when squeezing leaves it unchanged: "a b" does, " a" does not. "a::b"
        // and "a:" each yield an empty segment and are refused.
        if (segment.empty() || squeezed(segment) != segment) return std::nullopt;
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    for (char c : prefix) {
        // Where char is signed, bytes above 127 would be negative and fall under 32; the cast lets
        // UTF-8 names through.
        const auto u = static_cast<unsigned char>(c);
        if (c == ';' || u < 32 || u == 127) return std::nullopt;
    }
    return std::string(prefix);
}

std::string write_records(const std::vector<Record>& records, const WriteOptions& options) {
    const std::unique_ptr<FormatWriter> writer = make_writer(options);
    Output out;
    writer->start(out);
    for (const Record& r : records) writer->entry(view_of(r), out);
    writer->finish(out);
    return std::string(out.view());
}

}  // namespace exporter
