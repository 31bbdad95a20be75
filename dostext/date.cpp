/*
 * Reads the clock and converts it to a local calendar date.
 */
#include "dostext/date.hpp"

#include <ctime>

namespace dos {

Date local_today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) return {};
    // tm_mon counts from 0, so January becomes 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace dos
