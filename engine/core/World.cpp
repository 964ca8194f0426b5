/*
 * Owns the scene objects, runs component hooks and tears objects down. Register gives each
 * component a rising order number, and Relist puts it on the hook lists that fit its current
 * state; the Call methods walk those sorted lists through Dispatch, which copes with hooks that
 * change them. Destroy only queues; FlushDestroyed does the work later and keeps removed
 * components in a graveyard until the lists have dropped them. CallStart must reach a component
 * before the update and physics lists take it in.
 */
#include "engine/core/World.h"

#include <algorithm>

#include "engine/routine/Scheduler.h"

namespace engine {

World::World(Context& context, Scheduler& scheduler) : context_(context), scheduler_(scheduler) {
    components_.reserve(1024);
    pendingObjects_.reserve(64);
    pendingComponents_.reserve(64);
    activating_.reserve(256);
    for (HookList& l : lists_) l.items.reserve(1024);
}

World::~World() {
    DestroyAll();
}

// Links the object by hand instead of through SetParent, which would refresh the active state. It
// stays inactive until Adopt clears the pending mark.
SceneObject* World::CreateDetached(std::string name, Transform* parent) {
    auto owned = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject* o = owned.get();
    o->ownedIndex_ = owned_.size();
    owned_.push_back(std::move(owned));
    o->pendingAdoption_ = true;
    o->transform_.parent_ = parent;
    if (parent) {
        parent->children_.push_back(&o->transform_);
    } else {
        roots_.push_back(&o->transform_);
    }
    o->activeInHierarchy_ = false;
    return o;
}

void World::Adopt(SceneObject& root) {
    root.pendingAdoption_ = false;
    root.RefreshActiveInHierarchy(root.ParentActive());
}

// Marks every tree before running the first hook, so a hook in the first root can already find
// active objects of the last.
void World::Adopt(const std::vector<SceneObject*>& roots) {
    ActivationBatch batch(*this);
    for (SceneObject* r : roots) {
        r->pendingAdoption_ = false;
        r->MarkActivated(r->ParentActive(), batch);
    }
    batch.RunHooks();
}

// Batches share one vector as a stack. If an outer batch holds entries 0 to 2, a nested one begins
// at 3, and its destructor cuts the list back to 3, leaving the outer entries in place. Batches
// therefore have to end in the reverse order they began.
ActivationBatch::ActivationBatch(World& world) : world_(world), begin_(world.activating_.size()) {}

ActivationBatch::~ActivationBatch() { world_.activating_.resize(begin_); }

void ActivationBatch::Add(SceneObject& o) { world_.activating_.push_back(&o); }

void ActivationBatch::RunHooks() {
    // Index loop: hooks may start nested batches, which append to the same list and trim it back.
    const std::size_t end = world_.activating_.size();
    for (std::size_t i = begin_; i < end; ++i) {
        SceneObject* o = world_.activating_[i];
        // A hook earlier in the batch may have switched this one off (or destroyed it) again.
        if (o->activeInHierarchy_ && !o->destroyed_) world_.RunActivationHooks(*o);
    }
}

SceneObject* World::CreateObject(std::string name, Transform* parent) {
    SceneObject* o = CreateDetached(std::move(name), parent);
    Adopt(*o);
    return o;
}

void World::Register(Component* c) {
    // Unique and rising, so it serves as the sort key of the lists and as a mark of age for
    // Dispatch.
    c->order_ = nextOrder_++;
    c->hooks_ = c->Hooks();
    components_.push_back(c);
}

void World::Insert(HookList& list, Component& c) {
    auto at = std::lower_bound(list.items.begin(), list.items.end(), c.order_,
                               [](const Component* a, unsigned long long order) { return a->order_ < order; });
    // Keeps the list sorted by order, whenever the component joins: one switched back on returns
    // to its old place.
    list.items.insert(at, &c);
    ++list.changes;
}

void World::Erase(HookList& list, Component& c) {
    auto at = std::lower_bound(list.items.begin(), list.items.end(), c.order_,
                               [](const Component* a, unsigned long long order) { return a->order_ < order; });
    if (at != list.items.end() && *at == &c) list.items.erase(at);
    ++list.changes;
}

// Works out the lists a component belongs on and changes only those that differ. Call it after
// changing a flag it reads, or the component keeps hooks it should lose or misses its own. An
// unstarted component sits on the start list and, if it has the hook, the focus list; once started
// it moves on to update, physics step and late update.
void World::Relist(Component& c) {
    const bool live = c.created_ && c.enabled_ && !c.destroyRequested_ && !c.removed_ && c.object_ &&
                      c.object_->activeInHierarchy_;
    unsigned want = 0;
    if (live) {
        if (!c.started_) want |= 1u << kListStart;
        if (c.started_ && (c.hooks_ & kHookUpdate)) want |= 1u << kListUpdate;
        if (c.started_ && (c.hooks_ & kHookPhysicsStep)) want |= 1u << kListPhysicsStep;
        if (c.started_ && (c.hooks_ & kHookLateUpdate)) want |= 1u << kListLateUpdate;
        if (c.hooks_ & kHookFocus) want |= 1u << kListFocus;
    }
    const unsigned have = c.listed_;
    if (want == have) return;
    for (int i = 0; i < kListCount; ++i) {
        const unsigned bit = 1u << i;
        if ((want & bit) && !(have & bit)) Insert(lists_[i], c);
        if (!(want & bit) && (have & bit)) Erase(lists_[i], c);
    }
    c.listed_ = static_cast<std::uint8_t>(want);
}

std::size_t World::liveCount(HookBits hook) const {
    switch (hook) {
        case kHookUpdate: return lists_[kListUpdate].items.size();
        case kHookPhysicsStep: return lists_[kListPhysicsStep].items.size();
        case kHookLateUpdate: return lists_[kListLateUpdate].items.size();
        case kHookFocus: return lists_[kListFocus].items.size();
        default: return 0;
    }
}

void World::RelistAll(SceneObject& o) {
    for (const auto& c : o.components_) Relist(*c);
}

template <class F>
void World::Dispatch(HookList& list, unsigned long long limit, F&& call) {
    ++dispatchDepth_;
    std::size_t i = 0;
    while (i < list.items.size()) {
        Component* c = list.items[i];
        const unsigned long long order = c->order_;
        // The list is sorted, so the first order at the limit ends the pass. With nextOrder_ as
        // the limit, components registered during the pass wait for a later one.
        if (order >= limit) break;
        const unsigned long long changes = list.changes;
        call(*c);
        if (list.changes == changes) {
            ++i;
            continue;
        }
        // The hook changed the list, so find the first entry after the one just called. With
        // orders 2, 5, 7 and 5 running, removing 2 leaves 5, 7; the search gives index 1, where a
        // plain step to 2 would skip 7.
        i = static_cast<std::size_t>(
            std::upper_bound(list.items.begin(), list.items.end(), order,
                             [](unsigned long long o, const Component* a) { return o < a->order_; }) -
            list.items.begin());
    }
    --dispatchDepth_;
}

void World::RunActivationHooks(SceneObject& o) {
    // Index loop: a hook may add components to this object.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        // A hook switched the object off; components not yet created get their hooks at the next
        // activation.
        if (!o.activeInHierarchy_) return;
        if (c->destroyRequested_) continue;
        if (!c->created_) {
            // Set before the hook so that a nested activation does not create it twice.
            c->created_ = true;
            Relist(*c);
            c->OnCreate();
        }
        if (c->enabled_ && o.activeInHierarchy_ && !c->enableNotified_ && !c->destroyRequested_) {
            c->enableNotified_ = true;
            c->OnEnable();
        }
    }
}

void World::RunDeactivationHooks(SceneObject& o) {
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        // Done for each component, even one that never had OnEnable.
        scheduler_.StopAllOf(c);
        if (c->enableNotified_) {
            c->enableNotified_ = false;
            c->OnDisable();
        }
    }
}

// The object stays active and keeps getting hooks until it is torn down; a second request is
// ignored.
void World::Destroy(SceneObject* object) {
    if (!object || object->destroyRequested_) return;
    object->destroyRequested_ = true;
    pendingObjects_.push_back(object);
}

void World::Destroy(Component* component) {
    if (!component || component->destroyRequested_) return;
    component->destroyRequested_ = true;
    // Unlike a queued object, a queued component leaves its lists at once.
    Relist(*component);
    pendingComponents_.push_back(component);
}

void World::DestroyComponentNow(Component* c) {
    SceneObject& o = *c->object_;
    c->destroyRequested_ = true;
    Relist(*c);
    scheduler_.StopAllOf(c);
    if (c->enableNotified_) {
        c->enableNotified_ = false;
        c->OnDisable();
    }
    // OnDestroy pairs with OnCreate: a component whose object was never active gets neither.
    if (c->created_) c->OnDestroy();
    scheduler_.StopAllOf(c);  // OnDestroy may have started one
    c->removed_ = true;
    Relist(*c);
    auto own = std::find_if(o.components_.begin(), o.components_.end(), [c](const auto& p) { return p.get() == c; });
    if (own != o.components_.end()) {
        // Kept alive until the dispatch list has dropped its pointer.
        graveyard_.push_back(std::move(*own));
        o.components_.erase(own);
    }
}

void World::BuryComponents() {
    if (graveyard_.empty()) return;
    // Must come before the clear: the test reads removed_ from components that only the graveyard
    // keeps alive.
    std::erase_if(components_, [](const Component* c) { return c->removed_; });
    graveyard_.clear();
}

void World::RemoveRoot(Transform* t) {
    auto it = std::find(roots_.begin(), roots_.end(), t);
    if (it != roots_.end()) roots_.erase(it);
}

void World::DestroyNow(SceneObject* object) {
    // Children first, so a parent's OnDestroy never sees a half-destroyed child.
    while (!object->transform_.children_.empty()) DestroyNow(&object->transform_.children_.back()->object());
    // Keeps the hooks below from switching the object back on.
    object->destroyed_ = true;
    object->activeInHierarchy_ = false;
    RelistAll(*object);
    while (!object->components_.empty()) DestroyComponentNow(object->components_.back().get());
    if (Transform* p = object->transform_.parent_) {
        auto& siblings = p->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), &object->transform_));
    } else {
        RemoveRoot(&object->transform_);
    }
    const std::size_t index = object->ownedIndex_;
    // Removes in constant time by moving the last object into the gap: taking B from A, B, C, D
    // leaves A, D, C, and D's index becomes 1. The object itself lives until this function
    // returns.
    std::unique_ptr<SceneObject> dying = std::move(owned_[index]);
    if (index + 1 != owned_.size()) {
        owned_[index] = std::move(owned_.back());
        owned_[index]->ownedIndex_ = index;
    }
    owned_.pop_back();
    // Destroy() may have queued this object or its components; forget them.
    std::erase(pendingObjects_, object);
}

void World::FlushDestroyed() {
    // Hooks run here may destroy more; keep going until nothing is queued.
    while (!pendingComponents_.empty() || !pendingObjects_.empty()) {
        while (!pendingComponents_.empty()) {
            Component* c = pendingComponents_.back();
            pendingComponents_.pop_back();
            DestroyComponentNow(c);
        }
        if (!pendingObjects_.empty()) {
            SceneObject* o = pendingObjects_.back();
            pendingObjects_.pop_back();
            // Components of this object queued on their own must not be destroyed twice.
            std::erase_if(pendingComponents_, [o](Component* c) { return c->object_ == o; });
            DestroyNow(o);
        }
    }
    BuryComponents();
}

void World::DestroyAllExceptSurvivors() {
    pendingComponents_.clear();
    // Goes backwards because a removal shifts the later roots. Hooks may remove more than one,
    // hence the second check of i.
    for (std::size_t i = roots_.size(); i-- > 0;) {
        if (i >= roots_.size()) continue;
        SceneObject* o = &roots_[i]->object();
        if (!o->survivor_) DestroyNow(o);
    }
    pendingObjects_.clear();
    FlushDestroyed();
}

// Survivors go too. Looping until no root is left also catches objects that hooks create on the
// way.
void World::DestroyAll() {
    pendingComponents_.clear();
    while (!roots_.empty()) DestroyNow(&roots_.back()->object());
    pendingObjects_.clear();
    BuryComponents();
}

SceneObject* World::Find(std::string_view name) const {
    SceneObject* found = nullptr;
    ForEachActive([&](SceneObject& o) {
        if (o.name() == name) found = &o;
        return found != nullptr;
    });
    return found;
}

SceneObject* World::FindWithTag(std::string_view tag) const {
    SceneObject* found = nullptr;
    ForEachActive([&](SceneObject& o) {
        if (o.tag() == tag) found = &o;
        return found != nullptr;
    });
    return found;
}

std::vector<SceneObject*> World::FindAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    ForEachActive([&](SceneObject& o) {
        if (o.tag() == tag) out.push_back(&o);
        return false;
    });
    return out;
}

void World::CallStart() {
    // Components added by a first-frame hook get theirs in the same pass.
    Dispatch(lists_[kListStart], ~0ull, [this](Component& c) {
        // Set before OnStart, so Relist takes the component off the start list and puts it on its
        // update lists, and it is not started twice.
        c.started_ = true;
        Relist(c);
        c.OnStart();
    });
}

void World::CallUpdate() {
    // A started component switched on during the pass is still called if its order comes after the
    // current one.
    Dispatch(lists_[kListUpdate], nextOrder_, [](Component& c) { c.OnUpdate(); });
}

void World::CallPhysicsStep() {
    Dispatch(lists_[kListPhysicsStep], nextOrder_, [](Component& c) { c.OnPhysicsStep(); });
}

void World::CallLateUpdate() {
    Dispatch(lists_[kListLateUpdate], nextOrder_, [](Component& c) { c.OnLateUpdate(); });
}

void World::CallFocus(bool hasFocus) {
    // Focus also reaches components that have not started yet, as Relist does not ask for started_
    // there.
    Dispatch(lists_[kListFocus], nextOrder_, [hasFocus](Component& c) { c.OnFocus(hasFocus); });
}

}  // namespace engine
