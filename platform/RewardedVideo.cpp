/*
 * Checks application keys, names notices for display, and turns queued notices into listener
 * calls. Services push notices at any time, and DeliverAll() later hands them over in the order
 * they were queued, through Deliver(), which picks the callback and passes only the fields that
 * kind uses.
 */
#include "platform/RewardedVideo.h"

namespace platform {

bool IsAdAppKey(std::string_view key) {
    // The length is exact, so a key with a trailing space or line break is refused, as is one
    // containing an upper-case A to F.
    if (key.size() != 48) return false;
    for (char c : key) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string_view ToString(RewardedVideoNotice::Kind kind) {
    using K = RewardedVideoNotice::Kind;
    switch (kind) {
        case K::Loaded: return "loaded";
        case K::FailedToLoad: return "failed to load";
        case K::Shown: return "shown";
        case K::ShowFailed: return "show failed";
        case K::Closed: return "closed";
        case K::Finished: return "finished";
        case K::Clicked: return "clicked";
        case K::Expired: return "expired";
    }
    return "?";
}

void Deliver(RewardedVideoListener& listener, const RewardedVideoNotice& notice) {
    using K = RewardedVideoNotice::Kind;
    switch (notice.kind) {
        case K::Loaded: listener.OnRewardedVideoLoaded(notice.flag); break;
        case K::FailedToLoad: listener.OnRewardedVideoFailedToLoad(); break;
        case K::Shown: listener.OnRewardedVideoShown(); break;
        case K::ShowFailed: listener.OnRewardedVideoShowFailed(); break;
        case K::Closed: listener.OnRewardedVideoClosed(notice.flag); break;
        case K::Finished: listener.OnRewardedVideoFinished(notice.amount, notice.name); break;
        case K::Clicked: listener.OnRewardedVideoClicked(); break;
        case K::Expired: listener.OnRewardedVideoExpired(); break;
    }
}

void RewardedVideoNotices::DeliverAll() {
    if (queue_.empty()) return;
    std::vector<RewardedVideoNotice> due;
    // Emptying the queue first lets a listener push notices while this runs without disturbing the
    // loop. With three queued and one more pushed by a handler, this call delivers three and the
    // next delivers one. If a handler replaces the listener, the new one receives the rest of this
    // batch.
    due.swap(queue_);
    for (const RewardedVideoNotice& notice : due) {
        // Looked up per notice: a listener may remove itself while handling one.
        if (listener_) Deliver(*listener_, notice);
    }
}

}  // namespace platform
