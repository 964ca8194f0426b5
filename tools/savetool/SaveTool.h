#pragma once
// The save inspector's commands:
//   show FILE                 the file's object graph as JSON
//   check FILE                whether the file loads as a player save, and why not
//   set FILE FIELD VALUE      change one PlayerData member and save through the game's own writer
// Answers the process exit code: 0 success, 1 a file that fails the command, 2 a usage error.
#include <iosfwd>
#include <string>
#include <vector>

int RunSaveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
