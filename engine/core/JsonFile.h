#pragma once
// A content file read as JSON. Content comes from a folder anyone can change (--assets): a file may be
// missing, be something else than a file (a folder in its place), be unreadable, or not be JSON, and
// none of these may stop the program with an exception; each answers what it is and why.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

enum class JsonFileStatus {
    Ok,
    Missing,  // nothing at the path; callers that can do without the file go on
    Failed,   // something is there that cannot be used as this file: `why` says what
};

// A file handed to Prefetch is taken as it was parsed there (waiting for it if that is under way).
JsonFileStatus ReadJsonFile(const std::filesystem::path& file, nlohmann::json& out, std::string& why);

// Content files read and parsed on a worker ahead of their use: a scene loading in the background,
// with every template it names (and the templates those name), so that the frame that builds the
// scene only takes them.
class JsonPrefetch {
public:
    // Starts reading `scene`; the templates "template": "Path" names are under `root` as
    // Path.json. Drops what an earlier call left untaken.
    static void Begin(const std::filesystem::path& scene, const std::filesystem::path& root);
    // Stops the reading still to do and frees what nobody took.
    static void DropUnclaimed();
    // Files parsed ahead and not taken yet (tests).
    static std::size_t waiting();
};

}  // namespace engine
