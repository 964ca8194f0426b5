/*
 * Turns the command line into an Options and supplies the help text and the fallback data folder.
 * ParseOptions() walks the arguments once, and two small lambdas take an option's value and move
 * the index past it. Checks that concern a single value happen as it is read; those that compare
 * options wait until the walk is over. Options that are not given keep the defaults of the struct.
 */
#include "server/Options.h"

#include <charconv>
#include <cstdlib>

#include "server/Database.h"

namespace server {

// Expects the arguments without the program's name, as main passes them. Parsing stops at the
// first problem, and by then earlier options are already stored, so the caller must not use
// `options` after false. A repeated option overwrites its earlier value.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) {
            // The bounds test must come first, since it keeps args[i + 1] from being read past the
            // end. An empty value is refused like a missing one, so an empty string in Options
            // still means "not given".
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = arg + " needs a value";
                return false;
            }
            // Moving i here makes the loop's own step land on the next option: with "--port 80
            // --quiet" i goes from 0 to 1 here, then to 2. `arg` still refers to the option's
            // name, so later messages can quote it.
            out = args[++i];
            return true;
        };
        // A whole number from `least` to `most`; `what` says what it is, for the message.
        auto number = [&](int& out, int least, int most, const std::string& what) {
            std::string text;
            if (!value(text)) return false;
            int n = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
            // from_chars stops at the first character that does not fit, so the end is compared
            // too: "80x" parses as 80 but stops at the x and is refused. A number too large for
            // int sets ec. `out` is written only after all the tests, so a refused number leaves
            // the default in place.
            if (ec != std::errc() || end != text.data() + text.size() || n < least || n > most) {
                error = arg + " must be " + what + ", not \"" + text + "\"";
                return false;
            }
            out = n;
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a bad option later on the line still gives an error
            // instead of the help text.
            options.help = true;
        } else if (arg == "--port") {
            if (!number(options.port, 0, 65535, "a number from 0 to 65535 (0 picks a free port)")) return false;
        } else if (arg == "--bind") {
            if (!value(options.bind)) return false;
        } else if (arg == "--data-dir") {
            if (!value(text)) return false;
            options.dataDir = text;
        } else if (arg == "--database") {
            if (!value(options.database)) return false;
            // Tested after the value is stored; on failure the refused address stays in
            // options.database.
            if (!IsPostgresUrl(options.database)) {
                error =
                    "--database must be a postgresql:// address (without it the store is SQLite in the data folder)";
                return false;
            }
        } else if (arg == "--port-file") {
            if (!value(text)) return false;
            options.portFile = text;
        } else if (arg == "--log") {
            if (!value(text)) return false;
            options.logFile = text;
        } else if (arg == "--event-retention-days") {
            // main deletes events before today - N + 1, so the smallest value, 1, puts the cutoff
            // at today itself.
            if (!number(options.eventRetentionDays, 1, 36500, "a number of days from 1 to 36500")) return false;
        } else if (arg == "--tls-cert" || arg == "--tls-key" || arg == "--tls-self-signed") {
            // The three options share one read; the conditional below yields a reference to the
            // field that matches, and the assignment goes to it.
            if (!value(text)) return false;
            (arg == "--tls-cert" ? options.tlsCert : arg == "--tls-key" ? options.tlsKey : options.tlsSelfSigned) = text;
        } else if (arg == "--posts-per-minute") {
            // main allows a burst of twice this number, so 60 a minute comes with a burst of 120.
            if (!number(options.postsPerMinute, 0, 1000000, "a number from 0 (no limit) to 1000000")) return false;
        } else if (arg == "--operator-token") {
            if (!value(options.operatorToken)) return false;
            if (options.operatorToken.size() < 16) {
                error = "--operator-token must be at least 16 characters";
                return false;
            }
        } else if (arg == "--operator-token-file") {
            if (!value(text)) return false;
            options.operatorTokenFile = text;
        } else if (arg == "--simulator-csv") {
            if (!value(text)) return false;
            options.simulatorCsv = text;
        } else if (arg == "--web-dir") {
            if (!value(text)) return false;
            options.webDir = text;
        } else if (arg == "--game") {
            if (!value(text)) return false;
            options.game = text;
        } else if (arg == "--check-workers") {
            // The lower bounds of this and the next options matter beyond the message: main casts
            // the worker, queue and memory numbers to std::size_t, where a negative one would
            // become huge.
            if (!number(options.checkWorkers, 0, 1024, "a number from 0 (one per core) to 1024")) return false;
        } else if (arg == "--check-queue") {
            if (!number(options.checkQueue, 1, 100000, "a number from 1 to 100000")) return false;
        } else if (arg == "--check-seconds") {
            // main derives the wall-clock limit from this, rounding the half up: 20 gives 30, and
            // 1 gives 2.
            if (!number(options.checkSeconds, 1, 3600, "a number of seconds from 1 to 3600")) return false;
        } else if (arg == "--check-memory-mb") {
            if (!number(options.checkMemoryMb, 0, 1 << 20, "a number of megabytes, 0 for no limit")) return false;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--print-feedback") {
            options.printFeedback = true;
        } else {
            // Names are compared whole, so "--port=80" and a bare word without dashes end here as
            // well.
            error = "unknown option \"" + arg + "\" (see --help)";
            return false;
        }
    }
    // Done after the loop because the options may come in any order. The two sides differ exactly
    // when one of the pair is given without the other.
    if (options.tlsCert.empty() != options.tlsKey.empty()) {
        error = "--tls-cert and --tls-key go together";
        return false;
    }
    // Looking at tlsCert alone is enough: the check above has made sure that the key is present
    // exactly when the certificate is.
    if (!options.tlsSelfSigned.empty() && !options.tlsCert.empty()) {
        error = "--tls-self-signed makes its own pair; leave out --tls-cert and --tls-key";
        return false;
    }
    return true;
}

// The defaults and limits quoted here are plain text, not taken from Options, so a changed default
// has to be changed here too.
std::string UsageText() {
    return "Usage: flapstrike-server [options]\n"
           "The game's web server: the date for the daily rewards, the tuning values, the privacy and\n"
           "feedback pages and the online leaderboard.\n"
           "\n"
           "  --port N          listen on port N (default 8642; 0 picks a free port)\n"
           "  --bind ADDRESS    listen on ADDRESS (default 127.0.0.1, this machine only;\n"
           "                    0.0.0.0 serves every network the machine is on)\n"
           "  --data-dir DIR    keep the store, the request log and remote-config.json in DIR\n"
           "                    (default $XDG_DATA_HOME/flapstrike-server)\n"
           "  --database postgresql://USER@HOST/DB\n"
           "                    keep the store (leaderboards, identities, feedback, analytics) in\n"
           "                    this PostgreSQL database, which any number of servers may share;\n"
           "                    without it the store is DIR/flapstrike-server.sqlite3. Keep the\n"
           "                    password in PGPASSWORD or ~/.pgpass, not on the command line\n"
           "  --port-file FILE  write the port in use to FILE once the server listens\n"
           "  --log FILE        write the request log to FILE (default DIR/requests.log)\n"
           "  --tls-cert FILE --tls-key FILE\n"
           "                    serve HTTPS with this PEM certificate (chain after it) and key;\n"
           "                    SIGHUP loads them again, so a renewed certificate needs no restart\n"
           "  --tls-self-signed DIR\n"
           "                    serve HTTPS with DIR/cert.pem and DIR/key.pem, made self-signed for\n"
           "                    this machine when missing (the game trusts it with\n"
           "                    --set webServerCertificate=DIR/cert.pem)\n"
           "  --posts-per-minute N  posts one address may make a minute after a burst of twice that\n"
           "                    (default 60; 0: no limit); past it the answer is 429 with Retry-After\n"
           "  --event-retention-days N\n"
           "                    delete the game's analytics events after N days (default 400)\n"
           "  --operator-token-file FILE\n"
           "                    the dashboard's (/dashboard/) operator token, the file's first line;\n"
           "                    made with a new random token when missing (default DIR/operator-token)\n"
           "  --operator-token TOKEN\n"
           "                    the token itself (other users of the machine may see a command line;\n"
           "                    prefer the file)\n"
           "  --simulator-csv FILE\n"
           "                    show this flapstrike-sim --csv run beside the players' figures\n"
           "  --web-dir DIR     serve the browser game built into DIR (make web: build/web) at /play/\n"
           "  --game FILE       the game's program that plays posted rounds through to check their\n"
           "                    scores (default: flapstrike beside this program)\n"
           "  --check-workers N checks run at once (default 0: one per core)\n"
           "  --check-queue N   posts that may wait for a check; more are answered 503 (default 64)\n"
           "  --check-seconds N processor seconds a check may take (default 20, about 40 minutes of\n"
           "                    play); the wall-clock limit is half as much again\n"
           "  --check-memory-mb N  address space a check may take (default 1024; 0: no limit)\n"
           "  --quiet           do not copy the request log to standard output\n"
           "  --print-feedback  print the stored feedback messages and exit\n"
           "  --help            show this text\n";
}

std::filesystem::path DefaultDataDir() {
    // The pointer is tested before its first character, since getenv returns null for an unset
    // variable. One set to an empty string counts as unset, which avoids a path relative to the
    // working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "flapstrike-server";
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "flapstrike-server";
    }
    // Relative to the working directory: without either variable, a server started from another
    // folder uses another data folder.
    return "flapstrike-server-data";
}

}  // namespace server
