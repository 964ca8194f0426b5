#pragma once
// A content file read as JSON. Content comes from a folder anyone can change (--assets): a file may be
// missing, be something else than a file (a folder in its place), be unreadable, or not be JSON, and
// none of these may stop the program with an exception; each answers what it is and why.
#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine {

enum class JsonFileStatus {
    Ok,
    Missing,  // nothing at the path; callers that can do without the file go on
    Failed,   // something is there that cannot be used as this file: `why` says what
};

JsonFileStatus ReadJsonFile(const std::filesystem::path& file, nlohmann::json& out, std::string& why);

}  // namespace engine
