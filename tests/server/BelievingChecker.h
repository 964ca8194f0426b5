#pragma once
// For tests of the board itself (ranks, identities, limits), where playing real rounds would only
// slow them: a "replay" here is the text "score N", and its check finds N. The real check is
// tested on real rounds in ScoreCheckTest.
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/Base64.h"
#include "server/ScoreCheck.h"

class BelievingChecker final : public server::ScoreChecker {
public:
    server::CheckVerdict Check(std::string replay) override {
        server::CheckVerdict v;
        std::int64_t score = 0;
        const char* start = replay.data() + 6;
        const char* end = replay.data() + replay.size();
        if (replay.rfind("score ", 0) == 0 && std::from_chars(start, end, score).ptr == end) {
            v.outcome = server::CheckVerdict::Outcome::Checked;
            v.score = score;
        } else {
            v.outcome = server::CheckVerdict::Outcome::Refused;
            v.code = "damaged";
            v.reason = "not a replay";
        }
        return v;
    }
};

// What a post to a BelievingChecker's server sends as the replay of a round that scored `score`.
inline std::string BelievedReplay(std::int64_t score) { return "score " + std::to_string(score); }
inline std::string BelievedReplayField(std::int64_t score) { return engine::ToBase64(BelievedReplay(score)); }

// The same belief for a flapstrike-server program (its --game): a stand-in for the game's check mode
// that reads "score N" from the replay file it is given. Written into `dir`; returns its path.
inline std::filesystem::path WriteBelievingGame(const std::filesystem::path& dir) {
    const std::filesystem::path program = dir / "believing-game";
    std::ofstream(program) << "#!/bin/sh\n"
                              "read -r word score rest < \"$2\"\n"
                              "if [ \"$word\" = score ]; then echo \"{\\\"score\\\": $score}\"; exit 0; fi\n"
                              "echo '{\"refused\": \"damaged\", \"reason\": \"not a replay\"}'\n"
                              "exit 1\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
}
