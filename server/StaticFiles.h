#pragma once
// The browser game's files under /play/: the page, its program and its content, as `make web`
// leaves them in one folder. Names carrying their content's hash are cached for good; the page is
// checked again on every visit (a 304 when it is unchanged), so a new build reaches players at once
// and an unchanged one loads from their cache. A file's gzip copy beside it (NAME.gz) is sent to
// clients that take gzip.
#include <filesystem>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace server {

class StaticFiles {
public:
    // `folder` empty: the server was started without a web build, and /play/ says so.
    StaticFiles(std::filesystem::path folder, std::string prefix);

    // The address pattern this answers (a regular expression for the whole path).
    std::string pattern() const;
    void Serve(const httplib::Request& req, httplib::Response& res) const;

    // The type sent for a file name, or empty for a name this never serves.
    static std::string_view ContentType(std::string_view name);
    // Whether a name is one of a build's content-hashed files (NAME-HASH.EXT), never changed in place.
    static bool IsHashedName(std::string_view name);

private:
    std::filesystem::path folder_;
    std::string prefix_;  // "/play"
};

}  // namespace server
