// vellorix: the catalogue viewer.
#include "catalogue/catalogue_text.hpp"
#include "catalogue/viewer.hpp"
#include "screenkit/terminal.hpp"

int main() {
    return sk::run_on_terminal("vellorix", [](sk::Console& console) {
        catalogue::view(console, catalogue::catalogue_lines());
    });
}
