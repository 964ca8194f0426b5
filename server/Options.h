#pragma once
// The command line of flapstrike-server.
#include <filesystem>
#include <string>
#include <vector>

namespace server {

struct Options {
    std::string bind = "127.0.0.1";  // loopback unless told otherwise
    int port = 8642;
    std::filesystem::path dataDir;   // empty: the default folder
    std::string database;            // a postgresql:// address; empty: SQLite in the data folder
    std::filesystem::path portFile;  // where to write the port actually used (with --port 0)
    std::filesystem::path logFile;   // empty: <data dir>/requests.log
    // Game events older than this many days are deleted (checked at start and every hour).
    int eventRetentionDays = 400;
    int postsPerMinute = 60;
    // HTTPS: a certificate and its key, or a folder where a self-signed pair is kept (made when missing).
    std::filesystem::path tlsCert;
    std::filesystem::path tlsKey;
    std::filesystem::path tlsSelfSigned;
    // The dashboard's operator token: given, or read from a file (made with a new token when it
    // does not exist; default <data dir>/operator-token).
    std::string operatorToken;
    std::filesystem::path operatorTokenFile;
    std::filesystem::path simulatorCsv;  // a flapstrike-sim --csv run shown beside the players' figures
    std::filesystem::path webDir;    // the browser build served under /play/; empty: none
    // Posted rounds are checked by the game's program (empty: flapstrike beside this server), with
    // this many at a time (0: one per core), this many waiting at most, and these limits each.
    std::filesystem::path game;
    int checkWorkers = 0;
    int checkQueue = 64;
    int checkSeconds = 20;
    int checkMemoryMb = 1024;
    bool quiet = false;
    bool printFeedback = false;
    bool help = false;
};

// False with `error` set for an unknown option or a bad value.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error);
std::string UsageText();
// $XDG_DATA_HOME/flapstrike-server, else ~/.local/share/flapstrike-server, else ./flapstrike-server-data.
std::filesystem::path DefaultDataDir();

}  // namespace server
