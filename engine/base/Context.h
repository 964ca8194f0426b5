#pragma once
// The state one application's frames run on: its clock, input, routines (and the pool their frames
// come from), world, resource store and standard systems. Each application (engine/app) owns one
// and fills it in from its own members; the folders below it reach it through what they already
// hold: a component through its object's world, a system through the runtime that calls it.
//
// The static facades the game's scripts read (Time::deltaTime(), Input::pointerPosition(),
// Resources::Load, Instantiate, Scenes::Load) read Context::Current(), the context of the
// application that runs now. Context::Use is the only thing that sets it: an application uses its
// context for its whole life (the last one made is current) and again for each of its frames, so
// frames of two applications may interleave; a test or a tool that reaches into an application
// outside its frames uses its context for that while. Each thread has a current context of its own.
//
// This header names what it points at and includes none of it: base stays at the bottom.
#include <any>
#include <cstddef>
#include <vector>

namespace engine {

struct Clock;
class InputState;
class Scheduler;
class FramePool;
class World;
class Runtime;
struct ResourceStore;
class PhysicsSystem;
class RenderSystem;
class AudioSystem;
class EventSystem;
class Camera;
class SpriteRenderer;
class Canvas;
class ScrollView;
class FontMetrics;

class Context {
public:
    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The context in use now on this thread; nullptr outside every application.
    static Context* Current();
    // Its world, or nullptr: where code that is no component (a template copy asked for by a
    // script, a dialog opened by a service's callback) makes objects.
    static World* CurrentWorld();

    // Makes `context` current for as long as this lives; then the one in use before it is current
    // again. Uses nest; one that ends out of turn (an application destroyed before a newer one)
    // leaves the others as they were.
    class Use {
    public:
        explicit Use(Context& context);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        Context* context_;
        Use* outer_;
    };

    // Owned by the application; set before its first frame and left as they are until it goes.
    Runtime* runtime = nullptr;
    Clock* clock = nullptr;
    InputState* input = nullptr;
    Scheduler* scheduler = nullptr;
    // The scheduler's pool, where every routine started now gets its frame: kept here as well
    // because a frame is taken before the routine reaches its scheduler, one pointer fewer to follow.
    FramePool* frames = nullptr;
    World* world = nullptr;
    ResourceStore* resources = nullptr;
    // The standard systems, set while each is installed (engine/app/StandardSystems).
    PhysicsSystem* physics = nullptr;
    RenderSystem* render = nullptr;
    AudioSystem* audio = nullptr;
    EventSystem* events = nullptr;

    // The application's own share of what belongs to no system, so that two applications in one
    // process never see each other's: each folder keeps its part here and reaches it the same way
    // it reaches the rest (a component through its world, a facade through Current()).
    // render: the enabled cameras, in the order they were enabled (the main camera is among them).
    std::vector<Camera*> cameras;
    // render: the shown sprite renderers, in the order they were enabled. One that is hidden leaves
    // a nullptr in its place, so that renderers with equal sorting keys keep their drawing order;
    // the gaps are closed where the list is drawn (engine/render/SpriteRenderer.cpp).
    struct Sprites {
        std::vector<SpriteRenderer*> list;
        std::size_t live = 0;
        bool holes = false;
    };
    Sprites sprites;
    // ui: every live canvas, in the order they were made, enabled or not (the event system and the
    // drawing keep the shown ones).
    std::vector<Canvas*> canvases;
    // ui: the enabled scroll views, which take a drag before the elements inside them do.
    std::vector<ScrollView*> scrollViews;
    // ui: what text is measured with; nullptr: the fonts the content ships (engine/ui/FontMetrics.h).
    FontMetrics* fontMetrics = nullptr;
    // ui: how much larger than its own size every text field draws (the larger-text setting).
    float textScale = 1;
    // audio: the listener's volume, which every sound of the application is heard at.
    float listenerVolume = 1;
    // anim: whether clips hold their decorative motion still (the reduce-motion setting).
    bool reduceMotion = false;
    // The platform services the application runs with (platform/Services.h), carried here without
    // the engine naming them; empty: it runs with those installed outside every application.
    std::any services;
};

namespace context_detail {
// Read by every facade call, so read in place: constinit lets other files reach it directly.
extern constinit thread_local Context* t_current;
}  // namespace context_detail

inline Context* Context::Current() { return context_detail::t_current; }

}  // namespace engine
