#pragma once
// A first-in-first-out ring of object pointers over storage made once: taking from the head and
// putting back at the tail never touch the heap, so pools and spawn points can be used during play.
// The storage grows only when more is put back than was ever held, which the game never does.
#include <cstddef>
#include <iterator>
#include <vector>

template <class T>
class ObjectRing {
public:
    ObjectRing() = default;
    explicit ObjectRing(std::size_t capacity) : slots(capacity) {}

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    std::size_t capacity() const { return slots.size(); }

    // The i-th element from the head.
    T* operator[](std::size_t i) const { return slots[(head + i) % slots.size()]; }
    T* front() const { return slots[head]; }
    T* back() const { return (*this)[count - 1]; }

    // Walks from the head to the tail.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T*;
        const_iterator() = default;
        const_iterator(const ObjectRing* owner, std::size_t i) : ring(owner), index(i) {}
        T* operator*() const { return (*ring)[index]; }
        const_iterator& operator++() {
            ++index;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index;
            return before;
        }
        bool operator==(const const_iterator& o) const { return index == o.index; }

    private:
        const ObjectRing* ring = nullptr;
        std::size_t index = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count}; }

    void pop_front() {
        slots[head] = nullptr;
        head = (head + 1) % slots.size();
        --count;
    }

    void push_back(T* value) {
        if (count == slots.size()) Grow();
        slots[(head + count) % slots.size()] = value;
        ++count;
    }

    void clear() {
        for (T*& slot : slots) slot = nullptr;
        head = count = 0;
    }

private:
    void Grow() {
        std::vector<T*> bigger(slots.empty() ? 8 : slots.size() * 2);
        for (std::size_t i = 0; i < count; ++i) bigger[i] = (*this)[i];
        slots.swap(bigger);
        head = 0;
    }

    std::vector<T*> slots;
    std::size_t head = 0;
    std::size_t count = 0;
};
