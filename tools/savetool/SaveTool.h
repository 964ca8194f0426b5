#pragma once
// The save inspector's commands:
//   show FILE                 the file's object graph as JSON
//   check FILE                whether the file loads as a player save, and why not
//   set FILE FIELD VALUE      change one PlayerData member and save through the game's own writer;
//                             values the game cannot hold are refused unless --force is given
//   --help                    the usage text, on `out`
// Everything printed from a file is escaped, so a damaged file cannot drive the terminal.
// Answers the process exit code: 0 success, 1 a file that fails the command, 2 a usage error.
#include <iosfwd>
#include <string>
#include <vector>

int RunSaveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
