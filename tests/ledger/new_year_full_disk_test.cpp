// The new year on a disk that fills up: when last year's copy cannot be written whole the
// ledger is not cut, and no half copy is left; when the copy fits but the new ledger does
// not, the copy stays and the ledger is still as it was.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "file_bytes.hpp"
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "full_disk.hpp"
#include "ledger/ledger_file.hpp"

namespace {

namespace fs = std::filesystem;

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("new_year_full_disk_test." + std::to_string(::getpid()) + "." +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "purslog.dat").string();
        std::ofstream(path_, std::ios::binary) << kOld;
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string bytes(const std::string& path) { return purs_test::bytes(path); }
    std::vector<std::string> names() const { return purs_test::names(dir_); }

    static inline const std::string kHeaderRest = "two\r\nthree\r\nfour\r\nfive\r\nsix\r\n";
    static inline const std::string kOld = "Cash expenses of 2026\r\n" + kHeaderRest +
                                           " Dec  30          12.50   Corner Grocer              Food           "
                                           "Household   \r\n";
    fs::path dir_;
    std::string path_;
};

TEST_F(FullDisk, NoRoomForLastYearLeavesTheLedgerAndNoHalfCopy) {
    for (long long room : {0LL, 1LL, static_cast<long long>(kOld.size()) - 1}) {
        full_disk::Limit limit(room);
        ledger::NewYearResult r = ledger::start_new_year(path_, 2027);
        EXPECT_FALSE(r.ok()) << room;
        EXPECT_TRUE(r.archive_failed) << room;
        EXPECT_EQ(r.result.error, ENOSPC) << room;
        EXPECT_EQ(r.archive, (dir_ / "purslog-2026.dat").string());
        EXPECT_EQ(bytes(path_), kOld) << room;
        EXPECT_EQ(names(), std::vector<std::string>{"purslog.dat"}) << room;
    }
}

TEST_F(FullDisk, RoomForTheCopyOnlyKeepsBothAndTheNextTryAnother) {
    {
        full_disk::Limit limit(static_cast<long long>(kOld.size()));
        ledger::NewYearResult r = ledger::start_new_year(path_, 2027);
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.archive_failed);
        EXPECT_EQ(r.result.error, ENOSPC);
    }
    EXPECT_EQ(bytes(path_), kOld);
    EXPECT_EQ(bytes((dir_ / "purslog-2026.dat").string()), kOld);
    EXPECT_EQ(names(), (std::vector<std::string>{"purslog-2026.dat", "purslog.dat"}));

    // Room again: the new year happens, and the first copy is not written over.
    ledger::NewYearResult r = ledger::start_new_year(path_, 2027);
    ASSERT_TRUE(r.ok()) << r.result.message();
    EXPECT_EQ(r.archive, (dir_ / "purslog-2026-2.dat").string());
    EXPECT_EQ(bytes(r.archive), kOld);
    EXPECT_EQ(bytes((dir_ / "purslog-2026.dat").string()), kOld);
    EXPECT_EQ(bytes(path_), "Cash expenses of 2027\r\n" + kHeaderRest);
}

}  // namespace
