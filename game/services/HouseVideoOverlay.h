#pragma once
// Draws the local rewarded videos ("house videos") as an in-game overlay with a countdown: the
// reward is earned when the countdown runs out; closing earlier earns nothing. The program keeps
// one for its whole run and hands it to the service.
#include "platform/LocalRewardedVideo.h"

class HouseVideoOverlay final : public platform::HouseVideoPresenter {
public:
    bool CanPresentHouseVideo() const override;
    // An overlay lost with its scene drops the session, which the service then ends as closed.
    void PresentHouseVideo(platform::HouseVideoSession session) override;
};
