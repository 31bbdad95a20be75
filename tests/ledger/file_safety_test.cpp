// The two data files against what may stand in their place: a FIFO, a socket or a device
// (directly or through a link), a link planted in a shared sticky directory, a lock that
// another program holds, and inputs far larger than any ledger, read in bounded memory.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "file_bytes.hpp"
#include "sample_record.hpp"
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "ledger/abbreviations.hpp"
#include "ledger/ledger_file.hpp"

#include "largest_allocation.hpp"

namespace {

namespace fs = std::filesystem;

using purs_test::kLine;
using purs_test::kRecord;
const std::string kHeader = "Cash expenses of 1991\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
constexpr int kYear = 1992;

class FileSafety : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("file_safety_test." + std::to_string(::getpid()) + "." +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        dat_ = (dir_ / "purslog.dat").string();
        brf_ = (dir_ / "purslog.brf").string();
    }
    void TearDown() override {
        g_tracking = false;
        fs::remove_all(dir_);
    }

    static void put(const std::string& path, const std::string& data) { purs_test::put(path, data); }
    static std::string bytes(const std::string& path) { return purs_test::bytes(path); }

    fs::path dir_;
    std::string dat_, brf_;
};

// ---- a FIFO, a socket or a device where a file belongs ----

enum class Thing { fifo, socket, device_link, fifo_link };

struct ThingCase {
    const char* name;
    Thing thing;
};

class NotARegularFile : public FileSafety, public ::testing::WithParamInterface<ThingCase> {
protected:
    // Puts the thing at path; its kind, to check that it is still there afterwards.
    fs::file_type make(const std::string& path) {
        switch (GetParam().thing) {
            case Thing::fifo: EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0); return fs::file_type::fifo;
            case Thing::socket: {
                sockets_.push_back(::socket(AF_UNIX, SOCK_STREAM, 0));
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
                EXPECT_EQ(::bind(sockets_.back(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
                return fs::file_type::socket;
            }
            case Thing::device_link: fs::create_symlink("/dev/zero", path); return fs::file_type::character;
            case Thing::fifo_link: {
                const std::string real = path + ".fifo";
                EXPECT_EQ(::mkfifo(real.c_str(), 0600), 0);
                fs::create_symlink(real, path);
                return fs::file_type::fifo;
            }
        }
        return fs::file_type::none;
    }
    void TearDown() override {
        for (int s : sockets_) ::close(s);
        FileSafety::TearDown();
    }

    std::vector<int> sockets_;
};

// Each is refused at once, neither read nor written nor replaced: nothing here ever writes
// to the FIFO, so an open or a read that waited would hang the test.
TEST_P(NotARegularFile, IsRefusedAtOnceAndLeftAlone) {
    const fs::file_type dat_kind = make(dat_);
    const fs::file_type brf_kind = make(brf_);

    EXPECT_EQ(ledger::append_record(dat_, kRecord, kYear).error, ledger::kNotRegularFile);
    EXPECT_EQ(ledger::start_new_year(dat_, kYear).result.error, ledger::kNotRegularFile);
    ledger::LedgerReader reader(dat_);
    EXPECT_EQ(reader.opened().error, ledger::kNotRegularFile);
    std::string_view line;
    EXPECT_FALSE(reader.next(line));
    EXPECT_EQ(ledger::hidden_from_line(dat_), 0u);

    EXPECT_EQ(ledger::define(brf_, 'p', 'x', "Xavier").error, ledger::kNotRegularFile);
    std::string text;
    bool found = true;
    EXPECT_EQ(ledger::look_up(brf_, 'p', 'x', text, found).error, ledger::kNotRegularFile);
    EXPECT_FALSE(found);
    ledger::CodeTable table("pic");
    EXPECT_EQ(table.read(brf_).error, ledger::kNotRegularFile);
    EXPECT_EQ(table.find('p', 'x'), nullptr);

    EXPECT_EQ(fs::status(dat_).type(), dat_kind);
    EXPECT_EQ(fs::status(brf_).type(), brf_kind);
    EXPECT_EQ(ledger::IoResult{ledger::kNotRegularFile}.message(), "is not a regular file");
}

INSTANTIATE_TEST_SUITE_P(Things, NotARegularFile,
                         ::testing::Values(ThingCase{"Fifo", Thing::fifo}, ThingCase{"Socket", Thing::socket},
                                           ThingCase{"LinkToADevice", Thing::device_link},
                                           ThingCase{"LinkToAFifo", Thing::fifo_link}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- links in a shared sticky directory ----

// As the kernel's fs.protected_symlinks rule: in a world-writable sticky directory, a link
// that belongs neither to this user nor to the directory's owner is not followed for a
// change. Giving a link to another user takes root.
class PlantedLinks : public FileSafety {
protected:
    void SetUp() override {
        FileSafety::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
        shared_ = dir_ / "shared";
        fs::create_directory(shared_);
        ASSERT_EQ(::chmod(shared_.c_str(), 01777), 0);
        victim_ = (dir_ / "victim.dat").string();
        put(victim_, kVictim);
    }
    // A link at shared/name to target, owned by uid.
    std::string link(const std::string& name, const std::string& target, uid_t uid) {
        const std::string at = (shared_ / name).string();
        fs::create_symlink(target, at);
        EXPECT_EQ(::lchown(at.c_str(), uid, static_cast<gid_t>(-1)), 0);
        return at;
    }

    static constexpr uid_t kStranger = 4321;
    const std::string kVictim = "someone else's ledger\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
    fs::path shared_;
    std::string victim_;
};

TEST_F(PlantedLinks, AnotherUsersLinkIsRefusedForEveryChange) {
    const std::string dat = link("purslog.dat", victim_, kStranger);
    const std::string brf = link("purslog.brf", victim_, kStranger);
    EXPECT_EQ(ledger::append_record(dat, kRecord, kYear).error, ledger::kUnsafeLink);
    EXPECT_EQ(ledger::start_new_year(dat, kYear).result.error, ledger::kUnsafeLink);
    EXPECT_EQ(ledger::define(brf, 'p', 'x', "Xavier").error, ledger::kUnsafeLink);
    // Reached through a link of the user's own, elsewhere, it is refused all the same.
    const std::string own = (dir_ / "mine.dat").string();
    fs::create_symlink(dat, own);
    EXPECT_EQ(ledger::append_record(own, kRecord, kYear).error, ledger::kUnsafeLink);
    EXPECT_EQ(bytes(victim_), kVictim);
    EXPECT_EQ(fs::read_symlink(dat), victim_);
}

TEST_F(PlantedLinks, LinksTheRuleAllowsStillWork) {
    // The user's own link.
    const std::string own = link("own.dat", victim_, ::geteuid());
    ASSERT_TRUE(ledger::append_record(own, kRecord, kYear).ok());
    EXPECT_EQ(bytes(victim_), kVictim + kLine);
    // A link of the directory's owner.
    ASSERT_EQ(::chown(shared_.c_str(), kStranger, static_cast<gid_t>(-1)), 0);
    const std::string owners = link("owners.dat", victim_, kStranger);
    EXPECT_TRUE(ledger::append_record(owners, kRecord, kYear).ok());
    // Another user's link in a directory that is not sticky.
    ASSERT_EQ(::chmod(shared_.c_str(), 0777), 0);
    const std::string plain = link("plain.dat", victim_, 1234);
    EXPECT_TRUE(ledger::append_record(plain, kRecord, kYear).ok());
    EXPECT_EQ(bytes(victim_), kVictim + kLine + kLine + kLine);
}

// ---- another program's lock ----

// A lock as another program takes it: flock on an open file of its own.
class HeldLock {
public:
    explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldLock() { release(); }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// What a change of each file does: its name, and the change with a way to wait.
struct Change {
    const char* name;
    bool ledger;  // purslog.dat, else purslog.brf
    std::function<ledger::IoResult(const std::string&, const ledger::KeepWaiting&)> run;
    std::string before, after;
};

class Locked : public FileSafety, public ::testing::WithParamInterface<Change> {
protected:
    const std::string& path() const { return GetParam().ledger ? dat_ : brf_; }
};

TEST_P(Locked, GivingUpChangesNothing) {
    put(path(), GetParam().before);
    HeldLock other(path());
    int asked = 0;
    const ledger::IoResult r = GetParam().run(path(), [&] { return ++asked < 3; });
    EXPECT_EQ(r.error, ledger::kGaveUpWaiting);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(bytes(path()), GetParam().before);
    // Without a way to wait it gives up at once.
    EXPECT_EQ(GetParam().run(path(), {}).error, ledger::kGaveUpWaiting);
    EXPECT_EQ(bytes(path()), GetParam().before);
}

TEST_P(Locked, WaitsUntilTheLockIsFree) {
    put(path(), GetParam().before);
    HeldLock other(path());
    int asked = 0;
    const ledger::IoResult r = GetParam().run(path(), [&] {
        if (++asked == 2) other.release();
        return true;
    });
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(bytes(path()), GetParam().after);
}

// A new year of another recorder puts a new file in place while this one waits: the change
// goes into the file now at the path, not into the old one renamed away.
TEST_P(Locked, AFileReplacedMeanwhileIsOpenedAgain) {
    put(path(), "old file\r\n");
    HeldLock other(path());
    const ledger::IoResult r = GetParam().run(path(), [&] {
        put(path() + ".new", GetParam().before);
        fs::rename(path() + ".new", path());
        other.release();
        return true;
    });
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(bytes(path()), GetParam().after);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Changes, Locked,
    ::testing::Values(
        Change{"Append", true,
               [](const std::string& p, const ledger::KeepWaiting& w) {
                   return ledger::append_record(p, kRecord, kYear, w);
               },
               kHeader, kHeader + kLine},
        Change{"NewYear", true,
               [](const std::string& p, const ledger::KeepWaiting& w) {
                   return ledger::start_new_year(p, 2025, w).result;
               },
               kHeader + kLine, "Cash expenses of 2025\r\n2\r\n3\r\n4\r\n5\r\n6\r\n"},
        Change{"Definition", false,
               [](const std::string& p, const ledger::KeepWaiting& w) { return ledger::define(p, 'p', 'x', "Xavier", w); },
               "p p Postmaster\r\n", "p p Postmaster\r\np x Xavier\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---- bounded memory ----

// Lines of many megabytes are read past or copied in blocks, never held whole.
constexpr std::size_t kHuge = 24u << 20;
constexpr std::size_t kBounded = 1u << 20;

TEST_F(FileSafety, HugeLinesAreNeverHeldWhole) {
    const std::string first = "Cash expenses of 1991 " + std::string(kHuge, 'x');
    const std::string ledger = first + "\r\n2\r\n3\r\n4\r\n5\r\n" + std::string(kHuge, 'y') + "\r\n" + kLine;
    put(dat_, ledger);
    // A record of many megabytes, taken (the code p p) and quoted, which the table of codes
    // keeps the first characters of.
    put(brf_, std::string(kHuge, 'p') + "\r\n\"i s " + std::string(kHuge, 's') + "\"\r\np x Xavier\r\n");

    g_largest_allocation = 0;
    g_tracking = true;
    std::string text;
    bool found = false;
    ASSERT_TRUE(ledger::look_up(brf_, 'p', 'x', text, found).ok());
    ledger::CodeTable table("pic");
    ASSERT_TRUE(table.read(brf_).ok());
    ledger::LedgerReader reader(dat_);
    std::string_view line;
    ASSERT_TRUE(reader.next(line));
    const std::string read_back(line);
    EXPECT_FALSE(reader.next(line));
    ASSERT_TRUE(ledger::start_new_year(dat_, 2025).ok());
    g_tracking = false;

    EXPECT_TRUE(found);
    EXPECT_EQ(text, "Xavier");
    ASSERT_TRUE(table.find('p', 'x') && table.find('p', 'p') && table.find('i', 's'));
    EXPECT_EQ(*table.find('p', 'x'), "Xavier");
    EXPECT_EQ(*table.find('p', 'p'), std::string(ledger::kKeptText, 'p'));
    EXPECT_EQ(*table.find('i', 's'), std::string(ledger::kKeptText, 's'));
    EXPECT_EQ(read_back + "\r\n", kLine);
    EXPECT_EQ(fs::file_size(dat_), ledger.size() - kLine.size());
    EXPECT_LT(g_largest_allocation, kBounded);
}

// Many end marks and line ends after the data are not kept aside in memory for a failure:
// a replacement takes the file's place instead.
TEST_F(FileSafety, AppendOverALongTailHoldsLittle) {
    const std::string tail = "\x1a" + std::string(kHuge / 8, '\n');
    put(dat_, kHeader + tail);
    g_largest_allocation = 0;
    g_tracking = true;
    const ledger::IoResult r = ledger::append_record(dat_, kRecord, kYear);
    g_tracking = false;
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(bytes(dat_), kHeader + kLine + tail);
    EXPECT_LT(g_largest_allocation, kBounded);
}

}  // namespace
