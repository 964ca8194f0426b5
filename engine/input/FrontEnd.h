#pragma once
// Where a frame's events come from and where it is shown: a window, or nothing (headless).
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    virtual void PollEvents(std::vector<InputEvent>& out) = 0;
    // Screen size in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual bool headless() const = 0;
    // Seconds on a monotonic clock (virtual when headless).
    virtual double Now() = 0;
    // Waits until the given time on that clock (headless: jumps the virtual clock).
    virtual void WaitUntil(double t) = 0;
    // Shows the frame just rendered.
    virtual void Present() {}
    // An event that the next PollEvents hands out after the platform's own (scripted input).
    virtual void Inject(const InputEvent& e) = 0;
    // Draws a full-window notice in place of the game (content that failed); Present shows it.
    // Headless: nothing.
    virtual void ShowNotice(std::string_view /*heading*/, std::string_view /*text*/) {}
    // The time the coming frame steps by, given the one measured (replays put back the recorded one).
    virtual float FrameTime(float measured) { return measured; }
    // The front end that meets the platform (the window to draw in): this one, or the one a recording
    // or a replay wraps.
    virtual FrontEnd& underlying() { return *this; }
};

// No window: scripted events, a virtual clock that never sleeps.
class HeadlessFrontEnd : public FrontEnd {
public:
    HeadlessFrontEnd(int width, int height) : width_(width), height_(height) {}
    void PollEvents(std::vector<InputEvent>& out) override {
        out.insert(out.end(), queued_.begin(), queued_.end());
        queued_.clear();
    }
    int width() const override { return width_; }
    int height() const override { return height_; }
    bool headless() const override { return true; }
    double Now() override { return now_; }
    void WaitUntil(double t) override {
        if (t > now_) now_ = t;
    }
    void Queue(const InputEvent& e) { queued_.push_back(e); }
    void Inject(const InputEvent& e) override { Queue(e); }
    void Resize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    void Advance(double seconds) { now_ += seconds; }

private:
    int width_;
    int height_;
    double now_ = 0;
    std::vector<InputEvent> queued_;
};

}  // namespace engine
