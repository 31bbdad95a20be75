// The recorder tests' fixture: a directory of the test's own, empty at its start and removed
// at its end, with purslog's two files named in it. The tests read and write their files
// as bytes with file_bytes.hpp.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "file_bytes.hpp"

namespace purs_test {

class RecorderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        std::replace(name.begin(), name.end(), '/', '_');  // a parameterised test's "Cases/3"
        dir_ = std::filesystem::temp_directory_path() / ("recorder_test." + std::to_string(::getpid()) + "." + name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        expense_file_ = (dir_ / "purslog.dat").string();
        abbreviations_file_ = (dir_ / "purslog.brf").string();
    }
    void TearDown() override {
        if (!old_cwd_.empty()) std::filesystem::current_path(old_cwd_);
        std::filesystem::remove_all(dir_);
    }

    // The directory is the current one until the test ends: purslog finds its files there by
    // their own names, as it does in the directory it is started in.
    void enter_directory() {
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }

    std::filesystem::path dir_;
    std::string expense_file_;        // purslog.dat in the directory
    std::string abbreviations_file_;  // purslog.brf in the directory

private:
    std::filesystem::path old_cwd_;
};

}  // namespace purs_test
