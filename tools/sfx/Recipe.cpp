/*
 * Turns recipe JSON into a Recipe, or into one error message that names the path of the bad value,
 * such as "voices[2].freq". parseRecipe() parses the text and hands the tree to Parser, which
 * descends from recipe() through voices(), song() and effects() to small readers that check type
 * and range before they store a value. Order matters in that descent: the recipe's seed is read
 * before the voices derived from it, and in a song instruments come before patterns and patterns
 * before tracks, because each stage looks up names the previous one recorded. The Curve, Song and
 * note helpers at the top answer questions about the finished data, and noteFrequency() also
 * serves the parser.
 */
#include "tools/sfx/Recipe.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>

#include <nlohmann/json.hpp>

namespace sfx {

using nlohmann::json;

// The single point sits at time 0, and at() answers a lone point's value for whatever time it is
// asked.
Curve Curve::constant(double value, bool exponential) {
    Curve c;
    c.points.emplace_back(0.0, value);
    c.exponential = exponential;
    return c;
}

// Before the first point and after the last the curve holds that point's value, so it need not
// start at time 0. An empty curve reads as 0. The points must be in time order, which
// Parser::curve() enforces.
double Curve::at(double seconds) const {
    if (points.size() == 1) return points[0].second;
    if (points.empty()) return 0.0;
    if (seconds <= points.front().first) return points.front().second;
    if (seconds >= points.back().first) return points.back().second;
    // Curves have a handful of points; a linear scan beats anything cleverer here.
    std::size_t i = 1;
    while (points[i].first < seconds) ++i;
    // The two early returns leave a time strictly between the first and last points, so the scan
    // stops inside the list and i - 1 is valid. Two points may share a time to make a jump: with
    // (0, 1), (1, 2), (1, 5), (2, 5), time 1 gives 2 and any later moment gives 5.
    const auto& [t0, v0] = points[i - 1];
    const auto& [t1, v1] = points[i];
    const double span = t1 - t0;
    const double x = span > 0.0 ? (seconds - t0) / span : 1.0;
    // Equal times give equal ratios, which the ear hears as an even glide: 220 to 880 over one
    // second passes 440 at the half, where the linear form would give 550. The division needs v0
    // to be non-zero; the parser marks only frequency curves exponential and holds those to 1 Hz
    // or more.
    if (exponential) return v0 * std::pow(v1 / v0, x);
    return v0 + (v1 - v0) * x;
}

// Looking at the points is enough, because at() stays between the two neighbouring points.
// Starting from the first point instead of 0 keeps a curve that is wholly negative, such as a
// downward bend, from reporting 0.
double Curve::maxValue() const {
    double m = points.empty() ? 0.0 : points.front().second;
    for (const auto& p : points) m = std::max(m, p.second);
    return m;
}

// Mirrors maxValue(): a curve that stays above 0 reports its lowest point, not 0.
double Curve::minValue() const {
    double m = points.empty() ? 0.0 : points.front().second;
    for (const auto& p : points) m = std::min(m, p.second);
    return m;
}

// Sums the steps along each track and keeps the largest sum: tracks of 64 and 32 steps give 64.
// The pattern numbers index the list unchecked, so they must come from song(), which stores only
// numbers of patterns it has added.
int Song::lengthInSteps() const {
    int longest = 0;
    for (const Track& track : tracks) {
        int steps = 0;
        for (int p : track.patterns) steps += patterns[static_cast<std::size_t>(p)].steps;
        longest = std::max(longest, steps);
    }
    return longest;
}

// Reads a capital letter, an optional # or b, an optional minus and one octave digit. `hz` is
// written only on success, so a caller's value survives a bad name.
bool noteFrequency(std::string_view name, double& hz) {
    if (name.size() < 2) return false;
    static constexpr int kSemitoneOfLetter[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = name[0];
    if (letter < 'A' || letter > 'G') return false;
    int semitone = kSemitoneOfLetter[letter - 'A'];
    std::size_t i = 1;
    // The semitone may leave 0 to 11 here, and the sum below carries it into the next octave: Cb4
    // becomes 59, the same as B3, and B#3 becomes 60, the same as C4.
    if (name[i] == '#') { ++semitone; ++i; }
    else if (name[i] == 'b') { --semitone; ++i; }
    if (i >= name.size()) return false;
    bool negative = false;
    if (name[i] == '-') { negative = true; ++i; }
    // Exactly one character may remain, so "A10" is refused. The length test comes first because
    // after "C-" there is no name[i] to read.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return false;
    const int octave = (negative ? -1 : 1) * (name[i] - '0');
    // Octaves start at C and C4 is 60, so A4 is 5 * 12 + 9 = 69 and gives exactly 440 Hz. C5 is
    // 72, three semitones above A4, about 523.25 Hz.
    const int midi = (octave + 1) * 12 + semitone;
    hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

namespace {

// The reading methods share one convention: false means `error` is set and the caller must return
// at once, true means go on. An absent optional key counts as success and leaves the output
// untouched, so the default already in the structure stands. Outputs may be half filled after a
// failure, which is harmless because parseRecipe() drops them.
class Parser {
public:
    std::string error;

    // Keeps the first message, the one closest to the bad value, and answers false so that callers
    // can write `return fail(...)`. An empty path means the top level and is shown as "recipe".
    bool fail(const std::string& path, const std::string& message) {
        if (error.empty()) error = (path.empty() ? std::string("recipe") : path) + ": " + message;
        return false;
    }

    bool checkKeys(const json& j, const std::string& path, std::initializer_list<const char*> allowed) {
        // json::find() answers end() for anything but an object, so without this test a number or
        // list in an object's place would pass as one with no keys and take the defaults.
        if (!j.is_object()) return fail(path, "expected an object");
        for (auto it = j.begin(); it != j.end(); ++it) {
            // A "comment" key is let through with whatever value it holds, as JSON has no comments
            // of its own.
            if (it.key() == "comment") continue;
            bool known = false;
            for (const char* a : allowed) known = known || it.key() == a;
            if (!known) return fail(join(path, it.key()), "unknown key");
        }
        return true;
    }

    static std::string join(const std::string& path, const std::string& key) {
        return path.empty() ? key : path + "." + key;
    }
    static std::string index(const std::string& path, std::size_t i) {
        return path + "[" + std::to_string(i) + "]";
    }

    bool number(const json& j, const char* key, const std::string& path, double& out, double lo, double hi) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        const std::string where = join(path, key);
        // Type tests must precede get<>(), which throws json::type_error on a mismatch, while
        // parseRecipe() catches only parse errors.
        if (!it->is_number()) return fail(where, "expected a number");
        const double v = it->get<double>();
        // Both limits are allowed. The negated form also refuses NaN, which would slip past `v <
        // lo || v > hi`.
        if (!(v >= lo && v <= hi)) {
            return fail(where, "must lie between " + format(lo) + " and " + format(hi));
        }
        out = v;
        return true;
    }

    bool integer(const json& j, const char* key, const std::string& path, int& out, int lo, int hi) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        const std::string where = join(path, key);
        // The JSON type decides, not the value: 4 is accepted and 4.0 is refused.
        if (!it->is_number_integer()) return fail(where, "expected a whole number");
        const auto v = it->get<long long>();
        // The range is tested while the value is still a long long, before the cast to int could
        // cut it down.
        if (v < lo || v > hi) return fail(where, "must lie between " + std::to_string(lo) + " and " + std::to_string(hi));
        out = static_cast<int>(v);
        return true;
    }

    bool boolean(const json& j, const char* key, const std::string& path, bool& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        if (!it->is_boolean()) return fail(join(path, key), "expected true or false");
        out = it->get<bool>();
        return true;
    }

    bool seed(const json& j, const std::string& path, std::uint32_t& out) {
        auto it = j.find("seed");
        if (it == j.end()) return true;
        // The JSON parser stores non-negative whole numbers as unsigned, so this refuses negatives
        // and fractions, and the second test keeps the cast to 32 bits lossless.
        if (!it->is_number_unsigned() || it->get<unsigned long long>() > 0xffffffffull) {
            return fail(join(path, "seed"), "expected a whole number from 0 to 4294967295");
        }
        out = static_cast<std::uint32_t>(it->get<unsigned long long>());
        return true;
    }

    // A point value: a number, or for frequencies also a note name.
    bool value(const json& j, const std::string& path, bool allowNote, double& out) {
        // The range is left to curve(), which then treats numbers and notes alike: C-1 is about
        // 8.18 Hz, good enough for a voice's freq but below the 10 Hz a cutoff needs.
        if (j.is_number()) {
            out = j.get<double>();
            return true;
        }
        if (allowNote && j.is_string()) {
            if (noteFrequency(j.get<std::string>(), out)) return true;
            return fail(path, quoted(j.get<std::string>()) + " is not a note name (like A4, C#5 or Bb3)");
        }
        return fail(path, allowNote ? "expected a number or a note name" : "expected a number");
    }

    // Accepts a bare value, stored as one point at time 0, or a list of points. Success leaves at
    // least one point, so voice() and song() can take an empty freq curve to mean that none was
    // given.
    bool curve(const json& j, const std::string& path, bool frequency, double lo, double hi, Curve& out) {
        out = Curve{};
        out.exponential = frequency;
        if (j.is_array()) {
            if (j.empty()) return fail(path, "a curve needs at least one [time, value] point");
            double lastTime = 0.0;
            for (std::size_t i = 0; i < j.size(); ++i) {
                const std::string where = index(path, i);
                const json& p = j[i];
                if (!p.is_array() || p.size() != 2 || !p[0].is_number()) {
                    return fail(where, "expected a [time, value] pair");
                }
                const double t = p[0].get<double>();
                // Equal times are allowed and make a jump; only a step back is refused, since
                // Curve::at() scans forward through the points.
                if (t < 0.0 || (i > 0 && t < lastTime)) return fail(where, "times must start at 0 or later and never go back");
                double v = 0.0;
                if (!value(p[1], where, frequency, v)) return false;
                out.points.emplace_back(t, v);
                lastTime = t;
            }
        } else {
            double v = 0.0;
            if (!value(j, path, frequency, v)) return false;
            out.points.emplace_back(0.0, v);
        }
        // Runs over the finished points, so notes are checked by their frequency. For frequency
        // curves the lower limit is 1 or 10, which also keeps Curve::at() from dividing by zero.
        for (const auto& [t, v] : out.points) {
            if (!(v >= lo && v <= hi)) return fail(path, "values must lie between " + format(lo) + " and " + format(hi));
        }
        return true;
    }

    bool optionalCurve(const json& j, const char* key, const std::string& path, bool frequency, double lo, double hi,
                       Curve& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        return curve(*it, join(path, key), frequency, lo, hi, out);
    }

    bool envelope(const json& j, const std::string& path, Envelope& env) {
        if (!checkKeys(j, path, {"attack", "decay", "sustain", "release"})) return false;
        return number(j, "attack", path, env.attack, 0.0, 60.0) && number(j, "decay", path, env.decay, 0.0, 60.0) &&
               number(j, "sustain", path, env.sustain, 0.0, 1.0) && number(j, "release", path, env.release, 0.0, 60.0);
    }

    bool effect(const json& j, const std::string& path, Effect& fx) {
        // Tested here and not by checkKeys(), because the allowed keys are known only once the
        // type has been read.
        if (!j.is_object()) return fail(path, "expected an object");
        auto type = j.find("type");
        if (type == j.end() || !type->is_string()) return fail(join(path, "type"), "expected the effect's type");
        const std::string t = type->get<std::string>();
        static const std::map<std::string, FilterType> kFilters = {
            {"lowpass", FilterType::LowPass},
            {"highpass", FilterType::HighPass},
            {"bandpass", FilterType::BandPass},
            {"onepole_lowpass", FilterType::OnePoleLowPass},
            {"onepole_highpass", FilterType::OnePoleHighPass},
        };
        if (auto f = kFilters.find(t); f != kFilters.end()) {
            fx.kind = Effect::Kind::Filter;
            fx.filter.type = f->second;
            if (!checkKeys(j, path, {"type", "cutoff", "q"})) return false;
            // Must stay ahead of j["cutoff"]: operator[] on a const json may not be given a key
            // that is missing.
            if (!j.contains("cutoff")) return fail(join(path, "cutoff"), "a filter needs a cutoff");
            return curve(j["cutoff"], join(path, "cutoff"), true, 10.0, 20000.0, fx.filter.cutoff) &&
                   number(j, "q", path, fx.filter.q, 0.1, 30.0);
        }
        if (t == "delay") {
            fx.kind = Effect::Kind::Delay;
            // Feedback has to stay below 1 for the echoes to die away, and effectTailSamples()
            // divides by its logarithm. At the limit of 0.95 that function counts 135 repeats
            // before the echoes are 60 dB down.
            return checkKeys(j, path, {"type", "time", "feedback", "mix", "damping"}) &&
                   number(j, "time", path, fx.delay.time, 0.001, 5.0) &&
                   number(j, "feedback", path, fx.delay.feedback, 0.0, 0.95) &&
                   number(j, "mix", path, fx.delay.mix, 0.0, 1.0) &&
                   number(j, "damping", path, fx.delay.damping, 0.0, 1.0);
        }
        if (t == "reverb") {
            fx.kind = Effect::Kind::Reverb;
            // Size 1 gives combFeedback() its highest value, 0.7 + 0.27 = 0.97, so the combs still
            // decay and the tail stays finite.
            return checkKeys(j, path, {"type", "size", "damping", "mix"}) &&
                   number(j, "size", path, fx.reverb.size, 0.0, 1.0) &&
                   number(j, "damping", path, fx.reverb.damping, 0.0, 1.0) &&
                   number(j, "mix", path, fx.reverb.mix, 0.0, 1.0);
        }
        if (t == "drive") {
            fx.kind = Effect::Kind::Drive;
            // The lower limit keeps the amount off 0, where applyDrive() would divide by tanh(0).
            return checkKeys(j, path, {"type", "amount"}) && number(j, "amount", path, fx.drive, 0.1, 50.0);
        }
        return fail(join(path, "type"), "unknown effect '" + t +
                                            "' (lowpass, highpass, bandpass, onepole_lowpass, onepole_highpass, "
                                            "delay, reverb, drive)");
    }

    bool effects(const json& j, const char* key, const std::string& path, std::vector<Effect>& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        const std::string where = join(path, key);
        if (!it->is_array()) return fail(where, "expected a list of effects");
        for (std::size_t i = 0; i < it->size(); ++i) {
            // A fresh Effect for each entry keeps settings from leaking into the next one. The
            // list keeps its order, which is the order applyChain() runs it in.
            Effect fx;
            if (!effect((*it)[i], index(where, i), fx)) return false;
            out.push_back(fx);
        }
        return true;
    }

    // `layer` voices belong to an instrument: the note supplies the pitch, so freq is optional.
    bool voice(const json& j, const std::string& path, bool layer, Voice& v) {
        if (!checkKeys(j, path, {"wave", "start", "length", "freq", "bend", "duty", "brightness", "ring", "vibrato",
                                 "tremolo", "fm", "envelope", "gain", "effects", "repeat", "interval", "repeat_gain",
                                 "repeat_bend", "seed"})) {
            return false;
        }
        static const std::map<std::string, Wave> kWaves = {
            {"sine", Wave::Sine},         {"square", Wave::Square}, {"saw", Wave::Saw},
            {"triangle", Wave::Triangle}, {"noise", Wave::Noise},   {"pluck", Wave::Pluck},
        };
        auto wave = j.find("wave");
        if (wave == j.end() || !wave->is_string() || !kWaves.contains(wave->get<std::string>())) {
            return fail(join(path, "wave"), "expected one of sine, square, saw, triangle, noise, pluck");
        }
        v.wave = kWaves.at(wave->get<std::string>());
        // Reads straight into `v`, which arrives with a seed already set by voices(); a "seed" key
        // replaces it and a missing one leaves it alone.
        if (!number(j, "start", path, v.start, 0.0, 600.0) || !number(j, "length", path, v.length, 0.0, 600.0) ||
            !optionalCurve(j, "freq", path, true, 1.0, 20000.0, v.freq) ||
            !optionalCurve(j, "bend", path, false, -96.0, 96.0, v.bend) ||
            !number(j, "duty", path, v.duty, 0.01, 0.99) || !number(j, "brightness", path, v.brightness, 0.0, 1.0) ||
            !number(j, "ring", path, v.ring, 0.01, 30.0) || !number(j, "gain", path, v.gain, 0.0, 16.0) ||
            !integer(j, "repeat", path, v.repeat, 1, 1000) || !number(j, "interval", path, v.interval, 0.0, 60.0) ||
            !number(j, "repeat_gain", path, v.repeatGain, 0.0, 4.0) ||
            !number(j, "repeat_bend", path, v.repeatBend, -48.0, 48.0) || !seed(j, path, v.seed) ||
            !effects(j, "effects", path, v.effects)) {
            return false;
        }
        // Noise can do without a pitch, and a layer can take it from the note. song() makes up for
        // the leniency by refusing an unpitched hit on a layer that has no freq.
        if (v.freq.points.empty() && !layer && v.wave != Wave::Noise) {
            return fail(join(path, "freq"), "this wave needs a frequency");
        }
        if (auto e = j.find("envelope"); e != j.end() && !envelope(*e, join(path, "envelope"), v.env)) return false;
        if (auto vib = j.find("vibrato"); vib != j.end()) {
            const std::string where = join(path, "vibrato");
            if (!checkKeys(*vib, where, {"rate", "depth", "delay"}) ||
                !number(*vib, "rate", where, v.vibrato.rate, 0.0, 200.0) ||
                !number(*vib, "depth", where, v.vibrato.depth, 0.0, 24.0) ||
                !number(*vib, "delay", where, v.vibrato.delay, 0.0, 60.0)) {
                return false;
            }
        }
        if (auto trem = j.find("tremolo"); trem != j.end()) {
            const std::string where = join(path, "tremolo");
            if (!checkKeys(*trem, where, {"rate", "depth"}) ||
                !number(*trem, "rate", where, v.tremolo.rate, 0.0, 200.0) ||
                !number(*trem, "depth", where, v.tremolo.depth, 0.0, 1.0)) {
                return false;
            }
        }
        if (auto fm = j.find("fm"); fm != j.end()) {
            const std::string where = join(path, "fm");
            if (v.wave != Wave::Sine) return fail(where, "frequency modulation works on the sine wave only");
            if (!checkKeys(*fm, where, {"ratio", "index"}) || !number(*fm, "ratio", where, v.fm.ratio, 0.01, 32.0)) {
                return false;
            }
            if (!fm->contains("index")) return fail(join(where, "index"), "expected the modulation index");
            if (!curve((*fm)["index"], join(where, "index"), false, 0.0, 100.0, v.fm.index)) return false;
            // Set last, once ratio and index have both passed.
            v.hasFm = true;
        }
        // A voice played once may leave the interval at 0, so number() allows it and the pair is
        // judged here, after both values are known.
        if (v.repeat > 1 && v.interval <= 0.0) return fail(join(path, "interval"), "repeats need an interval above 0");
        return true;
    }

    // Seeds follow from the base seed and the voice's place in the list, with unsigned
    // wrap-around: base 1 gives 7919 + 17 = 7936 for the first voice and 112665 for the second.
    // Inserting a voice therefore changes the derived seeds of those after it.
    bool voices(const json& j, const std::string& path, bool layer, std::vector<Voice>& out, std::uint32_t baseSeed) {
        if (!j.is_array() || j.empty()) return fail(path, "expected a list of voices");
        for (std::size_t i = 0; i < j.size(); ++i) {
            Voice v;
            // Each voice gets its own noise unless the recipe pins it down.
            v.seed = baseSeed * 7919u + static_cast<std::uint32_t>(i) * 104729u + 17u;
            if (!voice(j[i], index(path, i), layer, v)) return false;
            out.push_back(std::move(v));
        }
        return true;
    }

    // Reads one word of a step line: "C4+E4:0.5" becomes a hit with two frequencies at velocity
    // 0.5. The hits x, X and o leave `freqs` empty, which tells song() that the instrument must
    // supply the pitch.
    bool step(std::string_view token, const std::string& path, Step& s) {
        s = Step{};
        // Rests and ties are matched before a velocity is split off, so ".:0.5" ends up in the
        // note reader and is refused.
        if (token == ".") return true;
        if (token == "-") {
            s.kind = Step::Kind::Tie;
            return true;
        }
        s.kind = Step::Kind::Hit;
        // An optional ":velocity" suffix scales any hit.
        if (auto colon = token.find(':'); colon != std::string_view::npos) {
            const std::string number(token.substr(colon + 1));
            char* end = nullptr;
            const double v = std::strtod(number.c_str(), &end);
            // strtod() reads an empty text as 0 with nothing left over, so that case needs its own
            // test. The check on `end` refuses trailing text as in "0.5x", and the negated range
            // refuses "nan", which strtod() accepts.
            if (number.empty() || *end != '\0' || !(v >= 0.0 && v <= 4.0)) {
                return fail(path, "bad velocity in " + quoted(token));
            }
            s.velocity = v;
            token = token.substr(0, colon);
        }
        if (token == "x") return true;
        if (token == "X") {
            // Multiplies, so an accent combines with the suffix: "X:2" gives 2 * 1.35 = 2.7,
            // beyond the limit of 4 only for suffixes near the top.
            s.velocity *= 1.35;
            return true;
        }
        if (token == "o") {
            s.velocity *= 0.45;
            return true;
        }
        // A chord is notes joined by '+'.
        std::size_t begin = 0;
        // The <= gives a trailing '+' one more round with an empty name, which noteFrequency()
        // refuses, so "C4+" is an error. After a proper last note `begin` is size + 1 and the loop
        // ends.
        while (begin <= token.size()) {
            std::size_t end = token.find('+', begin);
            if (end == std::string_view::npos) end = token.size();
            double hz = 0.0;
            if (!noteFrequency(token.substr(begin, end - begin), hz)) {
                return fail(path, quoted(token) +
                                      " is neither a note (C5, F#4, Eb3+G3), a hit (x, X, o), a tie (-) nor a rest (.)");
            }
            s.freqs.push_back(hz);
            begin = end + 1;
        }
        return true;
    }

    bool song(const json& j, const std::string& path, std::uint32_t baseSeed, Song& s) {
        if (!checkKeys(j, path, {"tempo", "steps_per_beat", "instruments", "patterns", "tracks"}) ||
            !number(j, "tempo", path, s.tempo, 20.0, 400.0) ||
            !integer(j, "steps_per_beat", path, s.stepsPerBeat, 1, 16)) {
            return false;
        }
        std::map<std::string, int> instrumentIndex;
        auto instruments = j.find("instruments");
        if (instruments == j.end() || !instruments->is_object() || instruments->empty()) {
            return fail(join(path, "instruments"), "expected an object of named instruments");
        }
        // nlohmann::json walks an object's keys in sorted order, so instrument numbers, and the
        // seeds made from them, follow the names and not their order in the text.
        for (auto it = instruments->begin(); it != instruments->end(); ++it) {
            const std::string where = join(join(path, "instruments"), it.key());
            Instrument inst;
            inst.name = it.key();
            if (!checkKeys(*it, where, {"layers", "effects", "gain", "legato"}) ||
                !number(*it, "gain", where, inst.gain, 0.0, 16.0) ||
                !number(*it, "legato", where, inst.legato, 0.01, 1.0) || !effects(*it, "effects", where, inst.effects)) {
                return false;
            }
            if (!it->contains("layers")) return fail(join(where, "layers"), "an instrument needs its layers");
            // Counting from 1 keeps the first instrument off the base seed itself, which recipe()
            // gives to the top-level voices. With base 0 the instruments get 31, 62 and so on.
            const std::uint32_t instSeed = baseSeed + 31u * static_cast<std::uint32_t>(s.instruments.size() + 1);
            if (!voices((*it)["layers"], join(where, "layers"), true, inst.layers, instSeed)) return false;
            // Recorded before the push, while size() is still the new instrument's index, and
            // before `inst` and its name are moved away.
            instrumentIndex[inst.name] = static_cast<int>(s.instruments.size());
            s.instruments.push_back(std::move(inst));
        }

        std::map<std::string, int> patternIndex;
        auto patterns = j.find("patterns");
        if (patterns == j.end() || !patterns->is_object() || patterns->empty()) {
            return fail(join(path, "patterns"), "expected an object of named patterns");
        }
        for (auto it = patterns->begin(); it != patterns->end(); ++it) {
            const std::string where = join(join(path, "patterns"), it.key());
            if (!it->is_object() || it->empty()) {
                return fail(where, "expected an object from instrument names to step lines");
            }
            Pattern pattern;
            pattern.name = it.key();
            for (auto line = it->begin(); line != it->end(); ++line) {
                const std::string lineWhere = join(where, line.key());
                // Step lines are keyed by instrument name, so checkKeys() cannot be used here and
                // "comment" has to be skipped by hand.
                if (line.key() == "comment") continue;
                auto inst = instrumentIndex.find(line.key());
                if (inst == instrumentIndex.end()) return fail(lineWhere, "no instrument of that name");
                if (!line->is_string()) return fail(lineWhere, "expected a line of steps");
                PatternLine pl;
                pl.instrument = inst->second;
                const std::string text = line->get<std::string>();
                std::size_t pos = 0;
                while (true) {
                    // Blanks and bar lines separate steps and runs of them count once, so "C4 - |
                    // . x" has four steps.
                    pos = text.find_first_not_of(" \t\n|", pos);
                    if (pos == std::string::npos) break;
                    std::size_t end = text.find_first_of(" \t\n|", pos);
                    if (end == std::string::npos) end = text.size();
                    Step st;
                    // The step number in the path counts from 1: it is the number of steps already
                    // stored, plus one.
                    if (!step(std::string_view(text).substr(pos, end - pos),
                              lineWhere + " step " + std::to_string(pl.steps.size() + 1), st)) {
                        return false;
                    }
                    if (st.kind == Step::Kind::Tie && pl.steps.empty()) {
                        return fail(lineWhere, "a line cannot begin with a tie");
                    }
                    // A hit without notes needs a pitch from the instrument itself, so one layer
                    // with neither a freq nor noise is enough to refuse it.
                    if (st.kind == Step::Kind::Hit && st.freqs.empty()) {
                        for (const Voice& layer : s.instruments[static_cast<std::size_t>(pl.instrument)].layers) {
                            if (layer.freq.points.empty() && layer.wave != Wave::Noise) {
                                return fail(lineWhere + " step " + std::to_string(pl.steps.size() + 1),
                                            "the instrument has no pitch of its own; write a note here");
                            }
                        }
                    }
                    pl.steps.push_back(st);
                    pos = end;
                }
                if (pl.steps.empty()) return fail(lineWhere, "the line has no steps");
                // A count of 0 means this is the pattern's first line, which sets the length for
                // the others. That reading holds because empty lines were refused just above.
                if (pattern.steps != 0 && static_cast<int>(pl.steps.size()) != pattern.steps) {
                    return fail(lineWhere, "has " + std::to_string(pl.steps.size()) + " steps, the pattern's other lines " +
                                               std::to_string(pattern.steps));
                }
                pattern.steps = static_cast<int>(pl.steps.size());
                pattern.lines.push_back(std::move(pl));
            }
            // Reached by a pattern whose only key is "comment".
            if (pattern.lines.empty()) return fail(where, "the pattern has no lines");
            patternIndex[pattern.name] = static_cast<int>(s.patterns.size());
            s.patterns.push_back(std::move(pattern));
        }

        auto tracks = j.find("tracks");
        if (tracks == j.end() || !tracks->is_array() || tracks->empty()) {
            return fail(join(path, "tracks"), "expected a list of tracks");
        }
        for (std::size_t t = 0; t < tracks->size(); ++t) {
            const std::string where = index(join(path, "tracks"), t);
            const json& list = (*tracks)[t];
            if (!list.is_array() || list.empty()) return fail(where, "expected a list of pattern names");
            Track track;
            for (std::size_t k = 0; k < list.size(); ++k) {
                if (!list[k].is_string()) return fail(index(where, k), "expected a pattern name");
                std::string name = list[k].get<std::string>();
                int times = 1;
                // "verse*4" plays a pattern four times in a row.
                if (auto star = name.find('*'); star != std::string::npos) {
                    const std::string count = name.substr(star + 1);
                    char* end = nullptr;
                    // Overflow needs no check of its own: strtol() then answers the largest or
                    // smallest long, and both fall outside 1 to 1000. "a*2*3" fails because text
                    // is left after the 2.
                    const long n = std::strtol(count.c_str(), &end, 10);
                    if (count.empty() || *end != '\0' || n < 1 || n > 1000) {
                        return fail(index(where, k), "bad repeat count in '" + name + "'");
                    }
                    times = static_cast<int>(n);
                    name.resize(star);
                }
                auto p = patternIndex.find(name);
                if (p == patternIndex.end()) return fail(index(where, k), "no pattern named '" + name + "'");
                // Repeats are written out in full, so lengthInSteps() can simply add: four entries
                // of a 16-step pattern make 64 steps.
                track.patterns.insert(track.patterns.end(), static_cast<std::size_t>(times), p->second);
            }
            s.tracks.push_back(std::move(track));
        }
        return true;
    }

    bool recipe(const json& j, Recipe& r) {
        if (!checkKeys(j, "", {"duration", "loop", "normalize", "peak", "gain", "seed", "voices", "music", "effects"})) {
            return false;
        }
        // The seed has to be read before voices() and song() below, which derive theirs from it.
        if (!number(j, "duration", "", r.duration, 0.001, 600.0) || !boolean(j, "loop", "", r.loop) ||
            !boolean(j, "normalize", "", r.normalize) || !number(j, "peak", "", r.peak, 0.01, 0.98) ||
            !number(j, "gain", "", r.gain, 0.0, 64.0) || !seed(j, "", r.seed) || !effects(j, "effects", "", r.effects)) {
            return false;
        }
        if (auto v = j.find("voices"); v != j.end() && !voices(*v, "voices", false, r.voices, r.seed)) return false;
        if (auto m = j.find("music"); m != j.end()) {
            if (!song(*m, "music", r.seed, r.song)) return false;
            r.hasSong = true;
        }
        if (r.voices.empty() && !r.hasSong) return fail("", "a recipe needs voices or music");
        // number() accepts no duration under 0.001, so a negative one can only be the default,
        // meaning the key was absent.
        if (r.loop && r.duration < 0.0 && !r.hasSong) {
            return fail("duration", "a looping clip needs its duration (music loops over its own length)");
        }
        return true;
    }

private:
    static std::string quoted(std::string_view text) {
        std::string q(1, '\'');
        q += text;
        q += '\'';
        return q;
    }

    // std::to_string() writes six decimals, and the trailing zeros are cut: 0.010000 becomes
    // "0.01". For 20000.000000 the cut stops at the point, which is then dropped too, so the zeros
    // of the whole part survive.
    static std::string format(double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }
};

}  // namespace

// `out` is assigned only after the whole recipe has passed, so on failure it keeps its old
// contents. `error` is written only on failure.
bool parseRecipe(std::string_view text, Recipe& out, std::string& error) {
    json j;
    try {
        j = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        error = std::string("not valid JSON: ") + e.what();
        return false;
    }
    Parser parser;
    Recipe recipe;
    if (!parser.recipe(j, recipe)) {
        error = parser.error;
        return false;
    }
    out = std::move(recipe);
    return true;
}

}  // namespace sfx
