/*
 * Passes the arguments after the program name to RunSaveTool and exits with its answer.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/savetool/SaveTool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunSaveTool(args, std::cout, std::cerr);
}
