// The largest single allocation while g_tracking is on: a line or a file held whole shows
// here. It replaces the program's operator new and delete, so one source file of a test
// program includes it, and only one.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
std::size_t g_largest_allocation = 0;
bool g_tracking = false;
}  // namespace

// The replacements pair malloc with free, which g++ cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    if (g_tracking && n > g_largest_allocation) g_largest_allocation = n;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
