// purslog: the cash expense recorder.
#include <string>

#include "recorder/recorder.hpp"
#include "screenkit/console.hpp"
#include "screenkit/terminal.hpp"

int main(int argc, char** argv) {
    const std::string tail = sk::command_tail(argc, argv);
    return sk::run_on_terminal("purslog", [&](sk::Console& console) { recorder::run(console, tail); });
}
