/*
 * Collects the tagged clouds as this component is created and gives each a Clouds2_ whose
 * direction comes from the number in the cloud's name.
 */
#include "game/ui/CloudController_.h"

#include <charconv>
#include <string>

#include "engine/app/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "game/ui/Clouds2_.h"

void CloudController_::OnCreate() { SetUpClouds_(); }

void CloudController_::SetUpClouds_() {
    // The pooled copies are made on the pool's first frame, so only the scene's own clouds are found.
    clouds_ = object().world().FindAllWithTag("Cloud");
    for (engine::SceneObject* cloud : clouds_) {
        const std::string& name = cloud->name();
        int number = 1;
        // Skips the first five characters: Cloud4 leaves 4, which is even and drifts right. Cloud
        // alone leaves an empty range, which from_chars reports as an error, and Cloud4b stops
        // before the end; both fall back to 1.
        const char* first = name.data() + (name.size() > 5 ? 5 : name.size());
        const char* last = name.data() + name.size();
        const auto [end, ec] = std::from_chars(first, last, number);
        if (ec != std::errc() || end != last) {
            engine::Log::Error("A cloud must be named Cloud and a whole number; drifting left: " + name);
            number = 1;
        }
        auto* clouds = cloud->AddComponent<Clouds2_>();
        _movingRight_ = number % 2 == 0;
        clouds->SetDirection_(_movingRight_);
    }
}
