#include "report/html.hpp"
namespace report {
std::string html_page(const Report& report) { return "<!DOCTYPE html>" + report.title; }
}  // namespace report
