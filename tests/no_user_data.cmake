# Read by ctest before it runs any test: PURSLOG_DIR points every program of the suite at
# the user's own data files, and no test may read or write those. A test that wants a data
# directory sets PURSLOG_DIR for its own runs.
unset(ENV{PURSLOG_DIR})
