// loccheck: checks the localization table and the keys the game uses; see LocCheckApp.cpp for the rules.
//
//   loccheck                         the shipped table against src/ and data/ui/screens
//   loccheck --fonts                 also each language's font and glyph coverage
//   loccheck --table FILE --src DIR  another table and source folder
#include <iostream>
#include <string>
#include <vector>

#include "LocCheckApp.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return lf::loccheck::RunLocCheck(args, std::cout);
}
