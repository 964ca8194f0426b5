#pragma once
// Exact replays: everything a run depends on (program version, seed, screen size and its changes,
// the build's settings, the data files it started from, every input event, every frame time that was
// not the fixed one and every answer of the web server), written as text with a checksum so a
// damaged file is refused instead of replayed wrong.
//
// A recording wraps the front end and notes what its PollEvents hands out; a replay wraps it the
// other way round: the platform's own events are dropped (except quitting and fullscreen) and the
// recorded ones are handed out on their frames, with the recorded frame times and screen sizes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/FrontEnd.h"
#include "engine/app/InputScript.h"

namespace engine {

struct FrameDelta {
    long long frame = 0;
    float seconds = 0;
};

// The screen took a new size at the start of `frame`.
struct ScreenResize {
    long long frame = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenResize&) const = default;
};

// A web exchange the run depended on: the request (its place in the run's order, method, address)
// and the answer, seen by the game from `frame` on.
struct RecordedExchange {
    long long frame = 0;
    long long sequence = 0;
    std::string method;
    std::string url;
    bool networkError = true;
    long status = 0;
    std::string body;
    std::string error;
    bool operator==(const RecordedExchange&) const = default;
};

struct ReplayFile {
    static constexpr std::string_view kMagic = "flapstrike-replay";
    static constexpr int kFormat = 3;
    // Format 2 (every replay from the launch on) reads and plays as it always did.
    static constexpr int kOldestFormat = 2;

    std::string version;  // the program's version; a replay only plays on the same one
    std::string build;    // how the program was built (optimised, with sanitizers)
    std::string machine;  // the processor family it was built for
    unsigned long long seed = 0;
    int width = 0;
    int height = 0;
    long long frames = 0;  // frames the run lasted
    std::vector<std::pair<std::string, std::string>> settings;  // key, value
    std::vector<std::pair<std::string, std::string>> files;     // data-directory file name, bytes
    std::vector<ScriptedEvent> events;                          // in frame order
    std::vector<FrameDelta> deltas;                             // frames whose time was not the fixed one
    std::vector<ScreenResize> resizes;                          // in frame order
    std::vector<RecordedExchange> exchanges;                    // in the order they were seen

    // A replay of one round begins where that round's scene was loaded, not at the launch: the frame
    // of the whole run it begins at (-1: it begins at the launch), and what the program held then
    // that no data file says, as the game names it (key, value).
    // The run kept its analytics events on the device (the computer's play): sent, they would be
    // web requests the run never made.
    bool eventsOnDevice = false;
    long long startFrame = -1;
    std::vector<std::pair<std::string, std::string>> startState;
    bool beginsInMidRun() const { return startFrame >= 0; }

    // The run from `frame` on, as a replay of its own: its frames, times, sizes and web answers
    // counted from there, the screen as it was then. The files and the state it begins from are the
    // caller's to fill in.
    ReplayFile From(long long frame) const;

    // Past this a file is refused unread: hours of recorded play with their save files stay far below.
    static constexpr std::size_t kMaxBytes = 256u * 1024 * 1024;

    std::string Serialize() const;
    // The text packed for travel (zlib); the text itself where the build has no compression. Both
    // forms load and play alike.
    static std::string Compressed(std::string_view text);
    // A replay in either form as its text: false with `error` when it is damaged or would unpack past
    // kMaxBytes.
    // `tooLarge`, when given, tells the second case from the first.
    static bool Unpacked(std::string_view bytes, std::string& text, std::string& error, bool* tooLarge = nullptr);
    // `body` with the check line that makes it a whole replay file.
    static std::string Sealed(std::string body);
    // False with `error` saying what is wrong (damaged, truncated, not a replay); `text` is the replay
    // text, not its compressed form (Load and Unpacked take either).
    static bool Parse(std::string_view text, ReplayFile& out, std::string& error);
    bool Save(const std::filesystem::path& file, std::string& error) const;
    static bool Load(const std::filesystem::path& file, ReplayFile& out, std::string& error);
};

// Notes every event and frame time of the wrapped front end into a ReplayFile.
class RecordingFrontEnd final : public FrontEnd {
public:
    RecordingFrontEnd(std::unique_ptr<FrontEnd> inner, ReplayFile& record, float fixedDelta);
    void PollEvents(std::vector<InputEvent>& out) override;
    int width() const override { return inner_->width(); }
    int height() const override { return inner_->height(); }
    bool headless() const override { return inner_->headless(); }
    double Now() override { return inner_->Now(); }
    void WaitUntil(double t) override { inner_->WaitUntil(t); }
    void Present() override { inner_->Present(); }
    void Inject(const InputEvent& e) override { inner_->Inject(e); }
    void ShowNotice(std::string_view heading, std::string_view text) override { inner_->ShowNotice(heading, text); }
    float FrameTime(float measured) override;
    FrontEnd& underlying() override { return inner_->underlying(); }
    FrontEnd& inner() { return *inner_; }

private:
    std::unique_ptr<FrontEnd> inner_;
    ReplayFile& record_;
    float fixedDelta_;
    long long frame_ = -1;
    int width_ = 0;
    int height_ = 0;
};

// Hands out a ReplayFile's events and frame times in place of the platform's.
class ReplayFrontEnd final : public FrontEnd {
public:
    ReplayFrontEnd(std::unique_ptr<FrontEnd> inner, const ReplayFile& replay, float fixedDelta);
    void PollEvents(std::vector<InputEvent>& out) override;
    // The recorded screen size of the frame being played, whatever the window's own is.
    int width() const override { return width_; }
    int height() const override { return height_; }
    bool headless() const override { return inner_->headless(); }
    double Now() override { return inner_->Now(); }
    void WaitUntil(double t) override { inner_->WaitUntil(t); }
    void Present() override { inner_->Present(); }
    // Nothing may add to a replay: it would no longer be the recorded run.
    void Inject(const InputEvent&) override {}
    void ShowNotice(std::string_view heading, std::string_view text) override { inner_->ShowNotice(heading, text); }
    float FrameTime(float measured) override;
    FrontEnd& underlying() override { return inner_->underlying(); }

private:
    std::unique_ptr<FrontEnd> inner_;
    const ReplayFile& replay_;
    float fixedDelta_;
    long long frame_ = -1;
    std::size_t nextEvent_ = 0;
    std::size_t nextDelta_ = 0;
    std::size_t nextResize_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<InputEvent> platform_;
};

}  // namespace engine
