#pragma once
// Listener lists of interface components (a button's clicks, a toggle's value changes). Listeners
// may add or remove listeners while the list is being invoked: removed ones are not called again,
// added ones are called from the next invocation on.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    // An id for RemoveListener.
    int AddListener(Listener listener) {
        entries_.push_back({++lastId_, std::move(listener), true});
        return lastId_;
    }
    void RemoveListener(int id) {
        for (Entry& e : entries_) {
            if (e.id == id) e.alive = false;
        }
        if (depth_ == 0) Compact();
    }
    void RemoveAllListeners() {
        for (Entry& e : entries_) e.alive = false;
        if (depth_ == 0) Compact();
    }
    std::size_t listenerCount() const {
        std::size_t n = 0;
        for (const Entry& e : entries_) n += e.alive ? 1 : 0;
        return n;
    }
    void Invoke(Args... args) {
        ++depth_;
        const std::size_t count = entries_.size();
        for (std::size_t i = 0; i < count && i < entries_.size(); ++i) {
            if (!entries_[i].alive) continue;
            // A copy: the listener may remove itself (and with it the function it runs in).
            Listener call = entries_[i].fn;
            call(args...);
        }
        if (--depth_ == 0) Compact();
    }

private:
    struct Entry {
        int id;
        Listener fn;
        bool alive;
    };
    void Compact() {
        std::erase_if(entries_, [](const Entry& e) { return !e.alive; });
    }

    std::vector<Entry> entries_;
    int lastId_ = 0;
    int depth_ = 0;
};

}  // namespace engine
