// purshelp: the user guide of the cash expense recorder.
#include "manual/viewer.hpp"
#include "screenkit/terminal.hpp"

int main() {
    return sk::run_on_terminal("purshelp", [](sk::Console& console) { manual::run(console); });
}
