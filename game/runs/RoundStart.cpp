/*
 * Turns the program's state at a scene change into a list of keys with text values, and puts such
 * a list back. CaptureRoundStart turns down unsuitable moments first and then writes the entries;
 * RestoreRoundStart parses and range-checks them before it sets the progress, the random stream,
 * the clock and the input. RestoreAfterLoad follows once the scene is in place, and StartScene and
 * StartSequence read out single entries for the caller. The tokens inside an entry have no names,
 * so their order in the writer and in the reader must change together.
 */
#include "game/runs/RoundStart.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <type_traits>

#include "engine/audio/AudioSource.h"
#include "engine/base/Context.h"
#include "engine/base/Os.h"
#include "engine/base/Random.h"
#include "engine/input/Input.h"
#include "engine/routine/Time.h"
#include "game/data/ComfortSettings.h"
#include "game/data/DataController_.h"
#include "game/data/PlayerSaveFile.h"
#include "game/ui/MusicPlayer.h"
#include "platform/LocalServices.h"

namespace runs {
namespace {

constexpr std::string_view kScene = "scene";
constexpr std::string_view kRandom = "random";
constexpr std::string_view kClock = "clock";
constexpr std::string_view kInput = "input";
constexpr std::string_view kHttp = "http-next";
constexpr std::string_view kSignedIn = "signed-in";
constexpr std::string_view kMusic = "music";
// Put before a progress field's name to form its key, which keeps those names apart from the fixed
// keys above.
constexpr std::string_view kData = "data.";
// A year of play in seconds: no launch runs longer, and a made-up clock past it is refused.
constexpr double kLongestRun = 365.0 * 24 * 60 * 60;
// The seconds of kLongestRun times a thousand, 31,536,000,000; it bounds both the frame count and
// the physics step count.
constexpr unsigned long long kMostFrames = 365ull * 24 * 60 * 60 * 1000;

// Hexadecimal floats come back bit for bit.
std::string Hex(double v) {
    // The longest double in this form, such as -0x1.fffffffffffffp-1022, takes 24 characters, so
    // the text is not cut.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

// The whole token must be a number: "1.5x" stops strtod at the x and is refused. So are "inf",
// "nan" and a value too large for a double, which strtod turns into infinity.
bool ReadDouble(const std::string& token, double& out) {
    char* end = nullptr;
    out = std::strtod(token.c_str(), &end);
    return !token.empty() && *end == '\0' && std::isfinite(out);
}

template <class T>
bool ReadWhole(const std::string& token, T& out) {
    std::istringstream in(token);
    in >> out;
    // The stream is tested before peek, because a number that runs to the end of the token has
    // already set the end flag and peek would then set the fail flag too. "12" passes, while "12x"
    // reads 12 and is refused for the x left over.
    return !token.empty() && in && in.peek() == std::char_traits<char>::eof();
}

// Splits at white space. Runs of blanks count as one and an empty string gives no tokens, so
// callers check the count before they index.
std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// The progress fields a round start notes: the plain ones. The save holds the dates and the skins
// (a cut needs a readable save).
std::string Encode(int v) { return std::to_string(v); }
std::string Encode(std::uint8_t v) { return std::to_string(static_cast<int>(v)); }
std::string Encode(bool v) { return v ? "1" : "0"; }
// Text is stored as it is, blanks included, which works because a progress value fills its entry
// alone and does not go through Split.
std::string Encode(const std::string& v) { return v; }
bool Decode(const std::string& s, int& v) { return ReadWhole(s, v); }
bool Decode(const std::string& s, std::uint8_t& v) {
    // Read through an int because a stream reads a std::uint8_t as a character: "7" would give 55.
    // The range test comes before the narrowing, so "300" is refused and does not wrap to 44.
    int n = 0;
    if (!ReadWhole(s, n) || n < 0 || n > 255) return false;
    v = static_cast<std::uint8_t>(n);
    return true;
}
bool Decode(const std::string& s, bool& v) {
    if (s != "0" && s != "1") return false;
    v = s == "1";
    return true;
}
bool Decode(const std::string& s, std::string& v) {
    v = s;
    return true;
}

// Never called: the fields they would stand for are left out above.
template <class T>
std::string Encode(const T&) {
    return {};
}
// These two templates must exist although they do not run: the macros below expand in ordinary
// functions, where the branch an if constexpr discards is still type-checked, so a call for the
// other field types has to compile.
template <class T>
bool Decode(const std::string&, T&) {
    return false;
}

// Picks the field types a start notes. A type added here also needs its own Encode and Decode
// above, or the templates would store an empty text and refuse it on the way back.
template <class T>
constexpr bool kNoted = std::is_same_v<T, int> || std::is_same_v<T, std::uint8_t> || std::is_same_v<T, bool> ||
                        std::is_same_v<T, std::string>;

// The save's path and the instance are this program's own; the price of a continue never changes
// while the game runs, so a start cannot name another.
bool OwnToThisProgram(std::string_view field) {
    // Both directions ask this, so such a field is not written, and a state that names one is
    // refused as an unknown field.
    return field == "_saveFilePath_" || field == "_dataController_" || field == "_costForExtraLife";
}

// Gives the first entry with this key, or null when there is none. The pointer leads into `state`,
// so it holds only while the list is left unchanged.
const std::string* Find(const StartState& state, std::string_view key) {
    for (const auto& [k, v] : state) {
        if (k == key) return &v;
    }
    return nullptr;
}

// The save the new scene loads gives back what the game holds now: the dates and the skins, which
// a start does not note, among it. Without a file the scene keeps them, and they must still be the
// launch's.
bool SaveHoldsMemory() {
    const PlayerSaveFile::LoadResult saved =
        PlayerSaveFile(engine::Os::DataDirectory() / PlayerSaveFile::kFileName).Load();
    if (saved.status == PlayerSaveFile::LoadStatus::NoFile) {
        return DataController_::_lastDailyRewardClaim == DataController_::InitialDailyRewardClaim() &&
               DataController_::_purchasedSkins_ == StartingPurchasedSkinList();
    }
    // A save that exists but does not load cannot vouch for what is in memory.
    if (!saved.ok()) return false;
    // Builds the record a save made now would hold, member by member from the static fields, so
    // that one comparison covers the whole list.
    PlayerData memory;
#define ROUND_START_MEMORY(Type, Member, StoreField) memory.Member = DataController_::StoreField;
    PLAYER_DATA_MEMBERS(ROUND_START_MEMORY)
#undef ROUND_START_MEMORY
    return memory == saved.data;
}

}  // namespace

bool CaptureRoundStart(platform::LocalServices& services, const std::string& scene, StartState& state,
                       std::string& why) {
    // The entries are added after the last refusal, so a false return leaves the caller with an
    // empty list.
    state.clear();
    engine::Context* context = engine::Context::Current();
    if (!context || !context->clock || !context->input) {
        why = "no application is running";
        return false;
    }
    // The replay takes the save from the disk, so progress that is not yet written would be
    // missing from it.
    if (!DataController_::_saveUnreadable.empty() || DataController_::SaveIsDue()) {
        why = "the save is unreadable or not yet written";
        return false;
    }
    if (!SaveHoldsMemory()) {
        why = "the progress in memory is not what the save holds";
        return false;
    }
    if (!services.GetGames().Idle() || services.GetAnalytics().QueuedEvents() > 0 ||
        !services.GetRewardedVideo().Idle() || !services.GetReview().Idle()) {
        why = "the services still wait for answers, hold events to send or show a video or a prompt";
        return false;
    }

    state.emplace_back(kScene, scene);
    const engine::Random::State r = engine::Random::Save();
    char buf[128];
    // Padded to 16 digits a word, because RestoreRoundStart refuses any other length: the value
    // 255 is written as 00000000000000ff.
    std::snprintf(buf, sizeof buf, "%016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64, r.s[0], r.s[1], r.s[2],
                  r.s[3]);
    state.emplace_back(kRandom, buf);

    const engine::Clock& c = *context->clock;
    // Eight tokens. The fractions go out in hexadecimal and the two counts in decimal, and the
    // reader expects them in this order.
    state.emplace_back(kClock, Hex(c.deltaTime) + " " + Hex(c.unscaledDeltaTime) + " " + Hex(c.time) + " " +
                                   Hex(c.unscaledTime) + " " + Hex(c.timeScale) + " " + std::to_string(c.frameCount) +
                                   " " + std::to_string(c.physicsStepCount) + " " + Hex(c.physicsAccumulator));

    const engine::InputState& in = *context->input;
    // Six tokens. The held keys and buttons are one unbroken run of 0 and 1 each, with a character
    // per key or button, so each run counts as a single token.
    state.emplace_back(kInput, std::string(in.pointerHeld ? "1" : "0") + " " + Hex(in.pointerPosition.x) + " " +
                                   Hex(in.pointerPosition.y) + " " + (in.multiTouch ? "1" : "0") + " " +
                                   in.keyHeld.to_string() + " " + in.buttonHeld.to_string());

    // RestoreRoundStart checks this number but does not apply it; StartSequence gives it to the
    // caller.
    state.emplace_back(kHttp, std::to_string(services.GetHttp().nextSequence()));
    state.emplace_back(kSignedIn, services.GetGames().IsSignedIn() ? "1" : "0");
    // With no music source there is no entry, and both restoring functions accept its absence.
    if (const engine::AudioSource* music = MusicPlayer::musicPlayerAudioSource) {
        state.emplace_back(kMusic, Hex(music->volume()) + " " + (music->mute() ? "1" : "0"));
    }
// #Field makes the member's own name part of the key, so a field _x is stored as "data._x" and
// renaming it changes the stored form.
#define ROUND_START_NOTE(Type, Field, LaunchValue)                                           \
    if constexpr (kNoted<Type>) {                                                            \
        if (!OwnToThisProgram(#Field))                                                       \
            state.emplace_back(std::string(kData) + #Field, Encode(DataController_::Field)); \
    }
    DATA_CONTROLLER_FIELDS(ROUND_START_NOTE)
#undef ROUND_START_NOTE
    return true;
}

bool RestoreRoundStart(const StartState& state, platform::LocalServices& services, std::string& error) {
    engine::Context* context = engine::Context::Current();
    if (!context || !context->clock || !context->input) {
        error = "no application is running";
        return false;
    }
    // Fills in the error and gives false, so that a check can refuse in one statement.
    auto bad = [&error](std::string_view what) {
        error = "its start state's " + std::string(what) + " is damaged";
        return false;
    };
    const std::string* random = Find(state, kRandom);
    const std::string* clock = Find(state, kClock);
    const std::string* input = Find(state, kInput);
    const std::string* http = Find(state, kHttp);
    // These four entries are required. The scene, the sign-in and the music may be missing without
    // a refusal here.
    if (!random || !clock || !input || !http) {
        error = "its start state lacks the random stream, the clock, the input or the web client's place";
        return false;
    }

    std::vector<std::string> t = Split(*random);
    engine::Random::State r{};
    if (t.size() != 4) return bad("random stream");
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        r.s[i] = std::strtoull(t[static_cast<std::size_t>(i)].c_str(), &end, 16);
        // With at most 16 hexadecimal digits a word fits its 64 bits, so the conversion cannot
        // overflow.
        if (t[static_cast<std::size_t>(i)].size() != 16 || *end != '\0') return bad("random stream");
    }

    t = Split(*clock);
    double dt = 0, udt = 0, time = 0, utime = 0, scale = 0, acc = 0;
    unsigned long long frames = 0, steps = 0;
    // The count is tested first, as the tests after it index the tokens. The ranges then refuse
    // what parses but is out of bounds: a time scale of 101, say, or an accumulator below 0 or
    // above 1.
    if (t.size() != 8 || !ReadDouble(t[0], dt) || !ReadDouble(t[1], udt) || !ReadDouble(t[2], time) ||
        !ReadDouble(t[3], utime) || !ReadDouble(t[4], scale) || !ReadWhole(t[5], frames) || !ReadWhole(t[6], steps) ||
        !ReadDouble(t[7], acc) || dt < 0 || udt < 0 || dt > engine::Time::kMaxFrameDelta ||
        udt > engine::Time::kMaxFrameDelta || time < 0 || utime < 0 || time > kLongestRun || utime > kLongestRun ||
        frames > kMostFrames || steps > kMostFrames || scale < 0 || scale > 100 || acc < 0 || acc > 1) {
        return bad("clock");
    }

    t = Split(*input);
    engine::InputState& in = *context->input;
    double px = 0, py = 0;
    // The two runs must be exactly as long as this program's sets of keys and buttons and hold
    // nothing but 0 and 1, since they are converted further down without another check.
    if (t.size() != 6 || (t[0] != "0" && t[0] != "1") || !ReadDouble(t[1], px) || !ReadDouble(t[2], py) ||
        (t[3] != "0" && t[3] != "1") || t[4].size() != in.keyHeld.size() || t[5].size() != in.buttonHeld.size() ||
        t[4].find_first_not_of("01") != std::string::npos || t[5].find_first_not_of("01") != std::string::npos) {
        return bad("input");
    }
    long long sequence = 0;
    if (!ReadWhole(*http, sequence) || sequence < 0 || sequence > 1'000'000) return bad("web client's place");
    if (const std::string* music = Find(state, kMusic)) {
        // Split into a list of its own, because t still holds the input's tokens, which are put in
        // place near the end.
        const std::vector<std::string> m = Split(*music);
        double volume = 0;
        if (m.size() != 2 || !ReadDouble(m[0], volume) || volume < 0 || volume > 1 || (m[1] != "0" && m[1] != "1")) {
            return bad("music");
        }
    }

    // The first change to the program: the checks above come before it, so a damaged clock, input
    // or music entry is refused with everything still as it was. The reset has to precede the
    // loop, which sets the noted fields over the launch values.
    DataController_::ResetToLaunchValues();
    for (const auto& [key, value] : state) {
        if (!key.starts_with(kData)) continue;
        const std::string_view field = std::string_view(key).substr(kData.size());
        bool known = false, ok = true;
// Expands to one comparison for each noted field. `known` stays false when no field has the name,
// so a misspelt or withheld name is refused like a value that does not decode.
#define ROUND_START_PUT(Type, Field, LaunchValue)           \
    if constexpr (kNoted<Type>) {                           \
        if (field == #Field && !OwnToThisProgram(#Field)) { \
            known = true;                                   \
            ok = Decode(value, DataController_::Field);     \
        }                                                   \
    }
        DATA_CONTROLLER_FIELDS(ROUND_START_PUT)
#undef ROUND_START_PUT
        if (!known || !ok) return bad("progress field " + std::string(field));
    }

    if (!engine::Random::Restore(r)) return bad("random stream");
    engine::Clock& c = *context->clock;
    // The capture widened these floats to double, which loses nothing, so narrowing them gives
    // back the same bits.
    c.deltaTime = static_cast<float>(dt);
    c.unscaledDeltaTime = static_cast<float>(udt);
    c.time = time;
    c.unscaledTime = utime;
    c.timeScale = static_cast<float>(scale);
    c.frameCount = frames;
    c.physicsStepCount = steps;
    c.physicsAccumulator = static_cast<float>(acc);
    in.pointerHeld = t[0] == "1";
    in.pointerPosition = {static_cast<float>(px), static_cast<float>(py)};
    in.multiTouch = t[3] == "1";
    in.keyHeld = decltype(in.keyHeld)(t[4]);
    in.buttonHeld = decltype(in.buttonHeld)(t[5]);
    // Any value but "1", or no entry, leaves the games service as it is.
    if (const std::string* signedIn = Find(state, kSignedIn); signedIn && *signedIn == "1")
        services.GetGames().ResumeSignedIn();
    // The comfort settings were in force before the scene loaded (the launch read them): so they are
    // from the first frame on, and the scene builds under the same text size and motion.
    ComfortSettings::Get();
    return true;
}

void RestoreAfterLoad(const StartState& state) {
    // Does nothing when the state notes no music or when there is no music source now.
    const std::string* music = Find(state, kMusic);
    engine::AudioSource* source = MusicPlayer::musicPlayerAudioSource;
    if (!music || !source) return;
    const std::vector<std::string> t = Split(*music);
    double volume = 0;
    // RestoreRoundStart has refused any other form.
    if (t.size() != 2 || !ReadDouble(t[0], volume)) return;
    source->SetVolume(static_cast<float>(volume));
    source->SetMute(t[1] == "1");
}

// An empty string means the state names no scene.
std::string StartScene(const StartState& state) {
    const std::string* scene = Find(state, kScene);
    return scene ? *scene : std::string();
}

long long StartSequence(const StartState& state) {
    long long sequence = 0;
    const std::string* http = Find(state, kHttp);
    // A missing, unreadable or negative number gives 0: "-3" parses, fails the range test and
    // becomes 0.
    return http && ReadWhole(*http, sequence) && sequence >= 0 ? sequence : 0;
}

}  // namespace runs
