#pragma once
#include <string>
#include "report/report.hpp"
namespace report {
std::string html_page(const Report& report);
}
