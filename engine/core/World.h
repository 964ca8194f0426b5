#pragma once
// The live scene: owns every scene object, runs the component hooks in frame order, defers
// destruction to the end of the frame and answers the scene searches.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/SceneObject.h"

namespace engine {

class Context;
class Scheduler;

// Objects that became active together. They are all marked active first and get their creation
// and enable hooks afterwards, in tree order. Batches nest (a hook may activate more objects); they
// share one list, so activating pooled objects does not allocate once the list has grown.
class ActivationBatch {
public:
    explicit ActivationBatch(World& world);
    ~ActivationBatch();
    ActivationBatch(const ActivationBatch&) = delete;
    ActivationBatch& operator=(const ActivationBatch&) = delete;
    void Add(SceneObject& o);
    void RunHooks();

private:
    World& world_;
    std::size_t begin_;
};

class World {
public:
    World(Context& context, Scheduler& scheduler);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The application's state this world lives in: what its components reach (engine/base/Context.h).
    Context& context() const { return context_; }
    Scheduler& scheduler() const { return scheduler_; }

    // A new object, active, at the origin of its parent (or a root). Its hooks run as components
    // are added.
    SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Objects built in a batch (a scene or a template copy) get their hooks only when the batch is
    // adopted, so every object of the batch exists before the first creation hook runs.
    SceneObject* CreateDetached(std::string name, Transform* parent);
    void Adopt(SceneObject& root);
    // Several batch roots at once: every object of all of them is findable before the first hook.
    void Adopt(const std::vector<SceneObject*>& roots);

    // Deferred to the end of the frame.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    // Removes what Destroy asked for; part of the end of the frame.
    void FlushDestroyed();
    // Immediate removal of every object that does not survive scene loads.
    void DestroyAllExceptSurvivors();
    void DestroyAll();

    // Searches; inactive objects are never found. Order: roots in order, each depth first.
    SceneObject* Find(std::string_view name) const;
    SceneObject* FindWithTag(std::string_view tag) const;
    std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
    template <class T>
    T* FindComponent() const;
    template <class T>
    std::vector<T*> FindComponents() const;

    const std::vector<Transform*>& roots() const { return roots_; }
    std::size_t objectCount() const { return owned_.size(); }

    // How many components the next pass of that hook calls (one of kHookUpdate, kHookPhysicsStep,
    // kHookLateUpdate, kHookFocus): the live ones that override it, never the inactive pools.
    std::size_t liveCount(HookBits hook) const;

    // Frame steps.
    void CallStart();
    void CallUpdate();
    void CallPhysicsStep();
    void CallLateUpdate();
    void CallFocus(bool hasFocus);

private:
    friend class SceneObject;
    friend class Transform;
    friend class Component;
    friend class ActivationBatch;

    void Register(Component* c);
    // Puts the component on, or takes it off, each hook list to match its state now. Called
    // wherever enabled, created, started, destroy-requested or the object's activity change.
    void Relist(Component& c);
    void RelistAll(SceneObject& o);
    void RunActivationHooks(SceneObject& o);
    void RunDeactivationHooks(SceneObject& o);
    void DestroyNow(SceneObject* object);
    void DestroyComponentNow(Component* c);
    void BuryComponents();
    void RemoveRoot(Transform* t);
    template <class F>
    void ForEachActive(F&& f) const;
    template <class F>
    static bool Visit(Transform& t, F& f);

    // Live components with one hook, in creation order. `changes` tells a running pass that the
    // list moved under it.
    struct HookList {
        std::vector<Component*> items;
        unsigned long long changes = 0;
    };
    enum ListIndex { kListUpdate, kListPhysicsStep, kListLateUpdate, kListFocus, kListStart, kListCount };
    void Insert(HookList& list, Component& c);
    void Erase(HookList& list, Component& c);
    // Calls `call` on each component of the list created before `limit`, in order; a hook that
    // adds or removes list members neither skips nor repeats anyone.
    template <class F>
    void Dispatch(HookList& list, unsigned long long limit, F&& call);

    Context& context_;
    Scheduler& scheduler_;
    HookList lists_[kListCount];
    unsigned long long nextOrder_ = 1;
    std::vector<std::unique_ptr<SceneObject>> owned_;
    std::vector<Transform*> roots_;
    std::vector<Component*> components_;  // creation order
    std::vector<std::unique_ptr<Component>> graveyard_;
    std::vector<SceneObject*> pendingObjects_;
    std::vector<Component*> pendingComponents_;
    std::vector<SceneObject*> activating_;
    int dispatchDepth_ = 0;
};

template <class F>
bool World::Visit(Transform& t, F& f) {
    SceneObject& o = t.object();
    if (!o.activeInHierarchy()) return false;
    if (f(o)) return true;
    for (Transform* c : t.children()) {
        if (Visit(*c, f)) return true;
    }
    return false;
}

template <class F>
void World::ForEachActive(F&& f) const {
    // The world's objects are its own to hand out: a search of a const world finds objects to change.
    for (Transform* r : roots_) {
        if (Visit(*r, f)) return;
    }
}

template <class T>
T* World::FindComponent() const {
    T* found = nullptr;
    ForEachActive([&](SceneObject& o) {
        found = o.GetComponent<T>();
        return found != nullptr;
    });
    return found;
}

template <class T>
std::vector<T*> World::FindComponents() const {
    std::vector<T*> out;
    ForEachActive([&](SceneObject& o) {
        for (T* c : o.GetComponents<T>()) out.push_back(c);
        return false;
    });
    return out;
}

}  // namespace engine
