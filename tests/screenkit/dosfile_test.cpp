/*
 * Tests reading and writing of DOS text files, where CR LF ends a line and byte 26 ends the data.
 * Each test writes raw bytes to a file in its own directory, runs the reader, an append or a
 * replacement on it, and compares lines or the exact bytes left on disk. Both ends use binary
 * mode, so no line end is translated on the way.
 */
#include "screenkit/dosfile.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The process id in the directory name keeps test processes that run at the same time apart. The
// directory is removed after each test, so every test starts without f.dat.
class DosFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("dosfile_test." + std::to_string(::getpid()));
        fs::create_directories(dir_);
        path_ = (dir_ / "f.dat").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // bytes are on disk before the next call reads them.
    void put(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string bytes() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(DosFile, ReadsLinesToCrDroppingOneLf) {
    put("one\r\ntwo\rthree\n\nfour\r\n\r\nfive");
    sk::DosReader r(path_);
    EXPECT_EQ(r.read_line(), "one");
    EXPECT_EQ(r.read_line(), "two");
    EXPECT_EQ(r.read_line(), "three\n\nfour");  // a lone LF is part of the line
    EXPECT_EQ(r.read_line(), "");
    // The empty line was a real one, so an empty result alone does not mean the end; eof() has to
    // tell the two apart.
    EXPECT_FALSE(r.eof());
    EXPECT_EQ(r.read_line(), "five");
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(r.read_line(), "");  // reading past the end gives ""
}

TEST_F(DosFile, ByteTwentySixEndsTheData) {
    // The literal is split after \x1a because a hex escape takes in every hex digit that follows,
    // and c is one.
    put("a\r\nb\x1a" "c\r\n"s);
    sk::DosReader r(path_);
    EXPECT_EQ(r.read_line(), "a");
    EXPECT_EQ(r.read_line(), "b");
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(r.read_line(), "");
}

TEST_F(DosFile, MissingFileReadsAsEmpty) {
    sk::DosReader r((dir_ / "none").string());
    EXPECT_FALSE(r.is_open());
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(r.read_line(), "");
    sk::DosReader d(dir_.string());  // a directory opens but reads nothing
    EXPECT_TRUE(d.eof());
}

TEST_F(DosFile, LongLinesAreReadPastWithoutBeingHeld) {
    put(std::string(200000, 'x') + "\r\nnext\r\n");
    sk::DosReader r(path_);
    // The limit caps what is returned, not what is consumed: the other 199900 bytes are skipped up
    // to the CR, so the next call starts at the next line.
    EXPECT_EQ(r.read_line(100), std::string(100, 'x'));
    EXPECT_EQ(r.read_line(100), "next");
}

TEST_F(DosFile, AppendCreatesKeepsCrLfAndWritesOverAFinalEndMark) {
    ASSERT_TRUE(sk::append_dos(path_, "l1\r\n").ok());
    EXPECT_EQ(bytes(), "l1\r\n");
    ASSERT_TRUE(sk::append_dos(path_, "l2\r\n").ok());
    EXPECT_EQ(bytes(), "l1\r\nl2\r\n");
    put("h\r\n\x1a");
    ASSERT_TRUE(sk::append_dos(path_, "r\r\n").ok());
    EXPECT_EQ(bytes(), "h\r\nr\r\n");
    put("h\r\n\x1a\x1a\x1a");  // every end mark that closes the file
    ASSERT_TRUE(sk::append_dos(path_, "r\r\n").ok());
    EXPECT_EQ(bytes(), "h\r\nr\r\n");
    // A file of nothing but end marks is cut back to empty, so the new line becomes its first.
    put(std::string(1000, '\x1a'));
    ASSERT_TRUE(sk::append_dos(path_, "r\r\n").ok());
    EXPECT_EQ(bytes(), "r\r\n");
}

TEST_F(DosFile, FirstLinesGoOnlyIntoAMissingOrEmptyFile) {
    ASSERT_TRUE(sk::append_dos(path_, "r1\r\n", "h\r\n").ok());
    ASSERT_TRUE(sk::append_dos(path_, "r2\r\n", "h\r\n").ok());
    EXPECT_EQ(bytes(), "h\r\nr1\r\nr2\r\n");
    // An existing file of length zero counts as new and still gets the heading.
    put("");
    ASSERT_TRUE(sk::append_dos(path_, "r\r\n", "h\r\n").ok());
    EXPECT_EQ(bytes(), "h\r\nr\r\n");
}

TEST_F(DosFile, AppendAfterALastLineWithoutLineEndStartsANewLine) {
    put("h1\r\nh2");
    ASSERT_TRUE(sk::append_dos(path_, "r\r\n").ok());
    EXPECT_EQ(bytes(), "h1\r\nh2\r\nr\r\n");
    // The end mark goes first; only then does h2 prove to lack a line end, so CR LF is put in
    // before the new line.
    put("h1\nh2\x1a");
    ASSERT_TRUE(sk::append_dos(path_, "r\r\n").ok());
    EXPECT_EQ(bytes(), "h1\nh2\r\nr\r\n");
    put("h1\n");  // a line end written on Linux counts as one
    ASSERT_TRUE(sk::append_dos(path_, "r\r\n").ok());
    EXPECT_EQ(bytes(), "h1\nr\r\n");
}

TEST_F(DosFile, FailedAppendIsReportedAndChangesNothing) {
    sk::IoResult r = sk::append_dos((dir_ / "no" / "such" / "f.dat").string(), "x\r\n");
    EXPECT_FALSE(r.ok());
    // The missing parent directories are not created; the system's error number is handed back.
    EXPECT_EQ(r.error, ENOENT);
    EXPECT_FALSE(r.message().empty());
    EXPECT_FALSE(sk::append_dos(dir_.string(), "x\r\n").ok());  // a directory, not a file
}

TEST_F(DosFile, ReplaceKeepsPermissionsAndLeavesNoTemporaryFile) {
    put("old\r\n");
    // The new text arrives in a new file renamed over the old, so the mode has to be carried over.
    // It is set explicitly because the umask decides the mode that put() gives.
    ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
    ASSERT_TRUE(sk::replace_file(path_, "new\r\n").ok());
    EXPECT_EQ(bytes(), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A rename onto the link's own name would turn the link into a plain file and leave its target
// old, so the target must be the one replaced.
TEST_F(DosFile, ReplaceWritesThroughASymbolicLink) {
    put("old\r\n");
    std::string link = (dir_ / "link.dat").string();
    fs::create_symlink(path_, link);
    ASSERT_TRUE(sk::replace_file(link, "new\r\n").ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(bytes(), "new\r\n");
}

TEST_F(DosFile, FailedReplaceLeavesTheOldFile) {
    put("old\r\n");
    fs::create_directories(dir_ / "sub");
    // Renaming a file over a non-empty directory fails after the temporary file was written.
    std::ofstream(dir_ / "sub" / "keep") << "k";
    sk::IoResult r = sk::replace_file((dir_ / "sub").string(), "new\r\n");
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
    EXPECT_EQ(bytes(), "old\r\n");
    // The two entries are f.dat and sub; the iterator does not go down into sub, so keep is not
    // counted.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // no temp left
    EXPECT_FALSE(sk::replace_file((dir_ / "none" / "f").string(), "x").ok());
}

}  // namespace
