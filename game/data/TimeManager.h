#pragma once
// Fetches the date from the game's web server, which decides whether a daily reward is due.
#include "engine/core/Component.h"

class TimeManager : public engine::Component {
    ENGINE_COMPONENT(TimeManager)
public:
    // Fetching the server date is not part of the game yet: nothing is started and nothing is known.
    engine::RoutineHandle GetTime();
    bool GetWasTimeRetrived() const { return _wasTimeRetrieved; }

    bool _wasTimeRetrieved = false;
};
