// Names for the cases of a parameterised test table: readable in `ctest -N`, usable with
// `ctest -R`, and the same in every build (gtest's own would print a case's bytes).
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace purs_test {

// "INDEX_LABEL": the label's words (runs of ASCII letters and digits) joined by "_", as
// many as fit in 24 characters; the index keeps two cases with the same label apart.
inline std::string case_name(std::size_t index, std::string_view label) {
    std::string words;
    std::string word;
    auto keep = [&] {
        if (!word.empty() && words.size() + 1 + word.size() <= 25) words += '_' + word;
        word.clear();
    };
    for (unsigned char c : label) {
        if (c < 128 && std::isalnum(c) != 0) {
            word += static_cast<char>(c);
        } else {
            keep();
        }
    }
    keep();
    if (words.empty()) words = label.find_first_not_of(' ') == std::string_view::npos ? "_blank" : "_signs";
    return std::to_string(index) + words;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for a table whose cases `label` describes
// (a callable from the case to a string).
template <typename Label>
auto case_names(Label label) {
    return [label](const auto& info) { return case_name(info.index, std::string(label(info.param))); };
}

}  // namespace purs_test
