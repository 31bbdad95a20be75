// A ledger that a group shares (mode 0664, owned by one member) saved into and started anew
// by another member: in place, the file keeping its owner, group and mode; what a killed run
// leaves (an unfinished change in place, a replacement never put in place) tidied by the
// next run that takes the lock; the new year through a link that leads to no file yet.
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "file_bytes.hpp"
#include "sample_record.hpp"
#include "ledger/file_safety.hpp"
#include "ledger/ledger_file.hpp"

namespace {

namespace fs = std::filesystem;

using purs_test::kLine;
using purs_test::kRecord;
const std::string kHeader = "Cash expenses of 1991\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
const std::string kRecords = " Jan   2           1.00   a" + std::string(54, ' ') + "\r\n";
const std::string kHidden = "\x1anotes kept after the end mark\r\n";

// The owner of the ledger, another member of its group, and the group.
constexpr uid_t kOwner = 4321;
constexpr uid_t kMember = 4322;
constexpr gid_t kGroup = 8765;

class SharedLedger : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("shared_ledger_test." + std::to_string(::getpid()) + "." +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "purslog.dat").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The ledger and its directory as a group keeps them: the owner's, the group may write.
    void share(const std::string& bytes) {
        purs_test::put(path_, bytes);
        ASSERT_EQ(::chown(path_.c_str(), kOwner, kGroup), 0);
        ASSERT_EQ(::chmod(path_.c_str(), 0664), 0);
        ASSERT_EQ(::chown(dir_.c_str(), kOwner, kGroup), 0);
        ASSERT_EQ(::chmod(dir_.c_str(), 02775), 0);
    }

    // body's result as run by the other member of the group, in a child process.
    static int as_member(const std::function<int()>& body) {
        const pid_t child = ::fork();
        if (child == 0) {
            const gid_t groups[] = {kGroup};
            if (::setgroups(1, groups) != 0 || ::setgid(kMember) != 0 || ::setuid(kMember) != 0) ::_exit(100);
            ::_exit(body());
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 101;
        return WEXITSTATUS(status);
    }

    static void expect_kept(const std::string& file, uid_t uid, gid_t gid, mode_t mode) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_uid, uid) << file;
        EXPECT_EQ(st.st_gid, gid) << file;
        EXPECT_EQ(st.st_mode & 07777, mode) << file;
    }

    std::vector<std::string> names() const { return purs_test::names(dir_); }

    fs::path dir_;
    std::string path_;
};

TEST_F(SharedLedger, AnotherMemberSavesAfterAnEndMarkAndStartsTheNewYear) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a ledger of another user's to share";
    share(kHeader + kRecords + kHidden);
    struct stat before {};
    ASSERT_EQ(::stat(path_.c_str(), &before), 0);

    EXPECT_EQ(as_member([&] { return ledger::append_record(path_, kRecord, 1991).error; }), 0);
    EXPECT_EQ(purs_test::bytes(path_), kHeader + kRecords + kLine + kHidden);
    expect_kept(path_, kOwner, kGroup, 0664);
    struct stat after {};
    ASSERT_EQ(::stat(path_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "changed in place";
    EXPECT_EQ(names(), std::vector<std::string>{"purslog.dat"});

    EXPECT_EQ(as_member([&] { return ledger::start_new_year(path_, 1992).result.error; }), 0);
    EXPECT_EQ(purs_test::bytes(path_), "Cash expenses of 1992\r\n2\r\n3\r\n4\r\n5\r\n6\r\n");
    expect_kept(path_, kOwner, kGroup, 0664);
    const std::string archive = (dir_ / "purslog-1991.dat").string();
    EXPECT_EQ(purs_test::bytes(archive), kHeader + kRecords + kLine + kHidden);
    // Last year's copy is the member's new file, but in the group and readable as the ledger was.
    expect_kept(archive, kMember, kGroup, 0664);
    EXPECT_EQ(names(), (std::vector<std::string>{"purslog-1991.dat", "purslog.dat"}));
}

TEST_F(SharedLedger, ANewYearWithNothingToKeepIsStillSafeInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a ledger of another user's to share";
    share("Cash expenses of 1991\n2\n3\r4\r\n5\r\n6\r\n\x1a\x1a");
    EXPECT_EQ(as_member([&] { return ledger::start_new_year(path_, 1992).result.error; }), 0);
    EXPECT_EQ(purs_test::bytes(path_), "Cash expenses of 1992\r\n2\r\n3\r\n4\r\n5\r\n6\r\n");
    expect_kept(path_, kOwner, kGroup, 0664);
    EXPECT_EQ(names(), std::vector<std::string>{"purslog.dat"});
}

// A run killed in the middle of a change in place (here: a child that starts one and exits
// without finishing) leaves the file half changed and the copy beside it; the next writer
// puts the old bytes back before it saves.
TEST_F(SharedLedger, AHalfDoneChangeInPlaceIsPutBackByTheNextSave) {
    const std::string old = kHeader + kRecords + kHidden;
    purs_test::put(path_, old);
    const pid_t child = ::fork();
    if (child == 0) {
        ledger::Fd fd;
        struct stat st {};
        if (!ledger::open_locked(path_, O_RDWR, {}, fd, st).ok()) ::_exit(1);
        auto* change = new ledger::InPlaceRewrite;  // never destroyed: the run is "killed"
        if (!change->begin(ledger::real_path(path_), fd.get(), st, kHeader.size()).ok()) ::_exit(2);
        if (!change->write(std::string(100, '#')).ok()) ::_exit(3);
        if (!change->copy_old(kHeader.size(), kHeader.size() + 10).ok()) ::_exit(4);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_NE(purs_test::bytes(path_), old);
    ASSERT_TRUE(fs::exists(path_ + ".restore"));

    ASSERT_TRUE(ledger::append_record(path_, kRecord, 1991).ok());
    EXPECT_EQ(purs_test::bytes(path_), kHeader + kRecords + kLine + kHidden);
    EXPECT_EQ(names(), std::vector<std::string>{"purslog.dat"});
}

TEST_F(SharedLedger, ARestoreFileOfAnotherFileStopsTheSave) {
    const std::string old = kHeader + kRecords;
    purs_test::put(path_, old);
    purs_test::put(path_ + ".restore", "my own notes, not a copy\r\n");
    const ledger::IoResult r = ledger::append_record(path_, kRecord, 1991);
    EXPECT_EQ(r.error, ledger::kBadRestore) << r.message();
    EXPECT_EQ(purs_test::bytes(path_), old);
    EXPECT_EQ(purs_test::bytes(path_ + ".restore"), "my own notes, not a copy\r\n");
}

// Whenever the ledger's lock is taken, the replacements a killed run left go, and only
// those: one that a running program holds locked stays.
TEST_F(SharedLedger, EverySaveRemovesTheReplacementsOfKilledRuns) {
    purs_test::put(path_, kHeader);
    const std::string dead = path_ + ".tmpAb12Cd", live = path_ + ".tmpLive00";
    purs_test::put(dead, "half a copy");
    purs_test::put(live, "being written");
    ledger::Fd held(::open(live.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
    ASSERT_TRUE(ledger::append_record(path_, kRecord, 1991).ok());
    EXPECT_EQ(names(), (std::vector<std::string>{"purslog.dat", "purslog.dat.tmpLive00"}));
    EXPECT_EQ(purs_test::bytes(path_), kHeader + kLine);
}

// A new year through a link that leads to no file yet starts the ledger there, as a save
// through the same link does.
TEST_F(SharedLedger, ANewYearThroughADanglingLinkStartsTheLedgerItNames) {
    fs::create_directory(dir_ / "money");
    const fs::path target = dir_ / "money" / "purslog.dat";
    fs::create_symlink(target, path_);
    const ledger::NewYearResult r = ledger::start_new_year(path_, 1992);
    ASSERT_TRUE(r.ok()) << r.result.message();
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(purs_test::bytes(target.string()), ledger::new_ledger_header(1992));
}

}  // namespace
