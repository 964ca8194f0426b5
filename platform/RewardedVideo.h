#pragma once
// The advertising SDK as the game sees it: set-up, rewarded-video availability, the show request and the
// notices about the video. Show requests return at once; the outcome arrives only as notices, delivered
// to the listener from Poll() on the main thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class AdType : std::uint32_t {
    Interstitial = 1u << 0,
    Banner = 1u << 1,
    RewardedVideo = 1u << 2,
};

class AdTypes {
public:
    constexpr AdTypes() = default;
    constexpr AdTypes(AdType type) : bits_(static_cast<std::uint32_t>(type)) {}
    constexpr AdTypes operator|(AdTypes other) const { return FromBits(bits_ | other.bits_); }
    constexpr bool Has(AdType type) const { return (bits_ & static_cast<std::uint32_t>(type)) != 0; }
    constexpr std::uint32_t Bits() const { return bits_; }
    constexpr bool operator==(const AdTypes&) const = default;

private:
    static constexpr AdTypes FromBits(std::uint32_t bits) {
        AdTypes t;
        t.bits_ = bits;
        return t;
    }
    std::uint32_t bits_ = 0;
};

constexpr AdTypes operator|(AdType a, AdType b) { return AdTypes(a) | AdTypes(b); }

// The form of an application key: 48 lower-case hexadecimal characters.
bool IsAdAppKey(std::string_view key);

class RewardedVideoListener {
public:
    virtual ~RewardedVideoListener() = default;
    virtual void OnRewardedVideoLoaded(bool /*precache*/) {}
    virtual void OnRewardedVideoFailedToLoad() {}
    virtual void OnRewardedVideoShown() {}
    virtual void OnRewardedVideoShowFailed() {}
    virtual void OnRewardedVideoClosed(bool /*finished*/) {}
    virtual void OnRewardedVideoFinished(double /*amount*/, const std::string& /*name*/) {}
    virtual void OnRewardedVideoClicked() {}
    virtual void OnRewardedVideoExpired() {}
};

// One notice, as queued for delivery.
struct RewardedVideoNotice {
    enum class Kind { Loaded, FailedToLoad, Shown, ShowFailed, Closed, Finished, Clicked, Expired };
    Kind kind = Kind::Loaded;
    bool flag = false;      // Loaded: precache; Closed: finished
    double amount = 0;      // Finished
    std::string name;       // Finished

    static RewardedVideoNotice Loaded(bool precache) { return {Kind::Loaded, precache, 0, {}}; }
    static RewardedVideoNotice FailedToLoad() { return {Kind::FailedToLoad, false, 0, {}}; }
    static RewardedVideoNotice Shown() { return {Kind::Shown, false, 0, {}}; }
    static RewardedVideoNotice ShowFailed() { return {Kind::ShowFailed, false, 0, {}}; }
    static RewardedVideoNotice Closed(bool finished) { return {Kind::Closed, finished, 0, {}}; }
    static RewardedVideoNotice Finished(double amount, std::string name) {
        return {Kind::Finished, false, amount, std::move(name)};
    }
    static RewardedVideoNotice Clicked() { return {Kind::Clicked, false, 0, {}}; }
    static RewardedVideoNotice Expired() { return {Kind::Expired, false, 0, {}}; }

    bool operator==(const RewardedVideoNotice&) const = default;
};

std::string_view ToString(RewardedVideoNotice::Kind kind);
void Deliver(RewardedVideoListener& listener, const RewardedVideoNotice& notice);

class RewardedVideo {
public:
    virtual ~RewardedVideo() = default;
    virtual void SetTesting(bool testing) = 0;
    // May be called again (every load of the game scene does); the last call's values count.
    virtual void Initialize(std::string_view appKey, AdTypes types, bool consent) = 0;
    // One listener at a time; setting another replaces it. The listener must call
    // RemoveRewardedVideoListener before it is destroyed; notices with no listener are dropped.
    virtual void SetRewardedVideoListener(RewardedVideoListener* listener) = 0;
    // Only removes `listener` if it is still the registered one, so a new scene's listener that
    // registered first stays.
    virtual void RemoveRewardedVideoListener(const RewardedVideoListener* listener) = 0;
    virtual bool IsRewardedVideoLoaded() const = 0;
    virtual bool CanShowRewardedVideo() const = 0;
    // True when the request was taken; what happens next arrives as notices.
    virtual bool ShowRewardedVideo() = 0;
    // Delivers queued notices; call once per frame.
    virtual void Poll() = 0;
};

// The queue and listener handling both implementations share.
class RewardedVideoNotices {
public:
    void Push(RewardedVideoNotice notice) { queue_.push_back(std::move(notice)); }
    void SetListener(RewardedVideoListener* listener) { listener_ = listener; }
    void RemoveListener(const RewardedVideoListener* listener) {
        if (listener_ == listener) listener_ = nullptr;
    }
    RewardedVideoListener* Listener() const { return listener_; }
    bool Empty() const { return queue_.empty(); }
    // Notices queued by a listener while this runs wait for the next call.
    void DeliverAll();

private:
    std::vector<RewardedVideoNotice> queue_;
    RewardedVideoListener* listener_ = nullptr;
};

}  // namespace platform
