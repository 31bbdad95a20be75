// Listing mode (recorder::list_expenses) over an arbitrary expense file, with a scripted
// keyboard that answers exactly as many prompts as a model of the file says there are
// pages: it must neither ask for more keys nor leave any. The last page on the screen is
// checked against the model's lines, the notice of lines after an end mark included.
//
// Input: the file's bytes; the colour flag is the parity of the length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "recorder/listing.hpp"
#include "recorder/notices.hpp"
#include "screenkit/console.hpp"
#include "screenkit/memory_backend.hpp"

namespace {

constexpr int kHeaderLines = 6;
constexpr std::size_t kLinesPerPage = 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* raw, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(raw), size);
    const std::string path = fuzz::scratch_path("purslog.dat");
    fuzz::write_file(path, content);

    std::uint64_t hidden = 0;
    std::vector<std::string> lines = fuzz::dos_lines(content, &hidden);
    std::vector<std::string> records;
    if (lines.size() > kHeaderLines) records.assign(lines.begin() + kHeaderLines, lines.end());
    // The notice of hidden lines comes after the records, as one more line of the listing.
    if (hidden != 0) records.push_back("  " + recorder::hidden_lines_text(path, hidden) + "  ");
    const std::size_t pages = records.empty() ? 0 : (records.size() + kLinesPerPage - 1) / kLinesPerPage;
    const std::size_t prompts = pages == 0 ? 1 : pages;

    sk::MemoryBackend keys;
    for (std::size_t i = 0; i < prompts; ++i) keys.add_keys({'x'});
    sk::Console console(keys);
    try {
        console.set_monochrome((size & 1) == 0);
        recorder::list_expenses(console, path);
    } catch (const sk::ScriptEnd&) {
        fuzz::fail(__FILE__, __LINE__, "listing asked for more keys than it has prompts",
                   std::to_string(records.size()) + " record lines, " + std::to_string(prompts) + " prompts");
    }
    FUZZ_CHECK(keys.keys_left() == 0, std::to_string(keys.keys_left()) + " keys left of " + std::to_string(prompts) +
                                          " for " + std::to_string(records.size()) + " record lines");

    // The screen of the last prompt: its prompt, and the last page's lines from row 4 on,
    // each as far as it reaches on its own row.
    const sk::Screen& last = keys.snapshots().back();
    FUZZ_CHECK(last.row_text(24).substr(25, 29) == "  Press any key to continue  ",
               "row 24 reads " + fuzz::show(last.row_text(24)));
    FUZZ_CHECK(!last.cursor_visible(), "the cursor shows at the prompt");
    if (pages > 0) {
        FUZZ_CHECK(last.row_text(2).substr(0, 22) == "Month Day       Amount", "no page header on the last page");
        const std::size_t first = (pages - 1) * kLinesPerPage;
        for (std::size_t i = first; i < records.size(); ++i) {
            const int row = 4 + static_cast<int>(i - first);
            const std::size_t n = std::min<std::size_t>(records[i].size(), sk::kCols);
            FUZZ_CHECK(last.row_text(row).substr(0, n) == records[i].substr(0, n),
                       "row " + std::to_string(row) + " reads " + fuzz::show(last.row_text(row)) + ", record " +
                           fuzz::show(records[i]));
        }
    }
    return 0;
}
