// The exporter streams: a ledger of tens of megabytes, with a line of many megabytes in it,
// goes through in memory that does not grow with the file. The output beyond its memory
// spool waits in a temporary file until the run has succeeded.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <new>
#include <string>

#include "exporter/run.hpp"

#include "largest_allocation.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kHeader = "Cash expenses of 2024\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
const std::string kRecord = " Mar   5          12.50   Office Depot               paper          office         \r\n";
const std::string kRow = "2024-03-05,12.50,Office Depot,paper,office\r\n";

TEST(Streaming, AHugeLedgerNeedsLittleMemory) {
    const fs::path dir = fs::temp_directory_path() / ("streaming_test." + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string in_path = (dir / "purslog.dat").string();
    const std::string out_path = (dir / "out.csv").string();
    constexpr std::size_t kRecords = 200000;
    // 24 MiB, twelve times the allocation limit checked at the end.
    constexpr std::size_t kLongLine = 24u << 20;
    {
        std::ofstream out(in_path, std::ios::binary);
        out << kHeader << std::string(kLongLine, 'x') << "\r\n";
        for (std::size_t i = 0; i < kRecords; ++i) out << kRecord;
    }

    exporter::Options options;
    options.read.skip_bad = true;
    std::string messages;
    // Tracking starts only now, because building the input above allocates the long line whole.
    g_largest_allocation = 0;
    g_tracking = true;
    int status;
    {
        // The block destroys reader, spool and export before tracking stops, so their cleanup is
        // measured too.
        ledger::LedgerReader in(in_path, exporter::kLongestLine);
        // 256 KiB, far below the 8.8 MB of output, so most of it has to go beyond the spool's
        // memory.
        exporter::Spool spool(1 << 18);
        exporter::Export run(options, spool, [&](const std::string& m) { messages += m; });
        run.add(in, "purslog.dat");
        status = run.finish();
        const int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_TRUE(spool.copy_to(fd));
        ::close(fd);
    }
    // Off before the output is read back, as text holds the whole file.
    g_tracking = false;

    EXPECT_EQ(status, 0);
    EXPECT_EQ(messages, "pursexport: purslog.dat:7: not a transaction: " + std::to_string(kLongLine) +
                            " characters, longer than any record line\n"
                            "pursexport: purslog.dat: 1 line left out\n");
    // 34 bytes of heading and 200000 rows of 44 bytes: 8,800,034.
    EXPECT_EQ(fs::file_size(out_path),
              std::string("date,amount,person,item,category\r\n").size() + kRecords * kRow.size());
    std::ifstream out(out_path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(out), {}};
    EXPECT_EQ(text.substr(text.size() - kRow.size()), kRow);
    // Bounds the largest single allocation, not the total: the long line or the whole output in
    // one buffer would exceed 2 MiB.
    EXPECT_LT(g_largest_allocation, 2u << 20);
    fs::remove_all(dir);
}

}  // namespace
