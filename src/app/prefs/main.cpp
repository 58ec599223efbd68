// lumenfall-prefs: inspect and edit the player's saved state (the PreferenceStore file) from a shell.
// The commands are in PrefsTool.h.
#include <iostream>
#include <string>
#include <vector>

#include "app/prefs/PrefsTool.h"

int main(int argc, char** argv) {
    return lf::RunPrefsTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
