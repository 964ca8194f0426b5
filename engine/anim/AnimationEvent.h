#pragma once
// Animation events: at a time of a clip, the animator calls a named method on the components of
// its object. A component takes part by also deriving from AnimationEventReceiver and answering
// for the names it knows.
#include <string>

namespace engine {

struct AnimationEvent {
    float time = 0;
    std::string functionName;
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;

    bool operator==(const AnimationEvent& o) const {
        return time == o.time && functionName == o.functionName && stringParameter == o.stringParameter &&
               floatParameter == o.floatParameter && intParameter == o.intParameter;
    }
};

class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    // True when this component has a method of that name (and ran it).
    virtual bool OnAnimationEvent(const AnimationEvent& event) = 0;
};

}  // namespace engine
