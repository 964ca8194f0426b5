#include "engine/input/SdlInput.h"

#include <SDL.h>

#include <algorithm>

namespace engine {

void SdlInputTranslator::SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
    windowWidth_ = std::max(1, windowWidth);
    windowHeight_ = std::max(1, windowHeight);
    pixelWidth_ = std::max(1, pixelWidth);
    pixelHeight_ = std::max(1, pixelHeight);
}

Vec2 SdlInputTranslator::ToScreen(float x, float y) const {
    // On a high-density display one window unit covers several pixels.
    const float sx = static_cast<float>(pixelWidth_) / static_cast<float>(windowWidth_);
    const float sy = static_cast<float>(pixelHeight_) / static_cast<float>(windowHeight_);
    const float px = std::clamp(x * sx, 0.0f, static_cast<float>(pixelWidth_ - 1));
    const float py = std::clamp(static_cast<float>(pixelHeight_ - 1) - y * sy, 0.0f, static_cast<float>(pixelHeight_ - 1));
    return {px, py};
}

void SdlInputTranslator::Translate(const SDL_Event& e, std::vector<InputEvent>& out) {
    using T = InputEvent::Type;
    auto fingerAt = [&](float nx, float ny) {
        return ToScreen(nx * static_cast<float>(windowWidth_), ny * static_cast<float>(windowHeight_));
    };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            out.push_back({e.type == SDL_MOUSEBUTTONDOWN ? T::PointerDown : T::PointerUp,
                           ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), false});
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            out.push_back({T::PointerMove, ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)), false});
            break;
        case SDL_FINGERDOWN:
            // Only the first finger is the pointer; others are ignored until it lifts.
            if (fingerDown_) break;
            fingerDown_ = true;
            finger_ = e.tfinger.fingerId;
            out.push_back({T::PointerDown, fingerAt(e.tfinger.x, e.tfinger.y), false});
            break;
        case SDL_FINGERMOTION:
            if (fingerDown_ && e.tfinger.fingerId == finger_) out.push_back({T::PointerMove, fingerAt(e.tfinger.x, e.tfinger.y), false});
            break;
        case SDL_FINGERUP:
            if (!fingerDown_ || e.tfinger.fingerId != finger_) break;
            fingerDown_ = false;
            out.push_back({T::PointerUp, fingerAt(e.tfinger.x, e.tfinger.y), false});
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) out.push_back({T::Back, {}, false});
            if (e.key.keysym.sym == SDLK_F11) out.push_back({T::ToggleFullscreen, {}, false});
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                const bool gained = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                if (gained != focused_) {
                    focused_ = gained;
                    out.push_back({T::Focus, {}, gained});
                }
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERFOREGROUND: {
            const bool gained = e.type == SDL_APP_DIDENTERFOREGROUND;
            if (gained != focused_) {
                focused_ = gained;
                out.push_back({T::Focus, {}, gained});
            }
            break;
        }
        case SDL_QUIT:
            out.push_back({T::Quit, {}, false});
            break;
        default:
            break;
    }
}

}  // namespace engine
