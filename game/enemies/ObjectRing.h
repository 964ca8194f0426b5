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
    explicit ObjectRing(std::size_t capacity) : slots_(capacity) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::size_t capacity() const { return slots_.size(); }

    // The i-th element from the head.
    T* operator[](std::size_t i) const { return slots_[(head_ + i) % slots_.size()]; }
    T* front() const { return slots_[head_]; }
    T* back() const { return (*this)[count_ - 1]; }

    // Walks from the head to the tail.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T*;
        const_iterator() = default;
        const_iterator(const ObjectRing* ring, std::size_t i) : ring_(ring), i_(i) {}
        T* operator*() const { return (*ring_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++i_;
            return before;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const ObjectRing* ring_ = nullptr;
        std::size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

    void pop_front() {
        slots_[head_] = nullptr;
        head_ = (head_ + 1) % slots_.size();
        --count_;
    }

    void push_back(T* value) {
        if (count_ == slots_.size()) Grow();
        slots_[(head_ + count_) % slots_.size()] = value;
        ++count_;
    }

    void clear() {
        for (T*& slot : slots_) slot = nullptr;
        head_ = count_ = 0;
    }

private:
    void Grow() {
        std::vector<T*> bigger(slots_.empty() ? 8 : slots_.size() * 2);
        for (std::size_t i = 0; i < count_; ++i) bigger[i] = (*this)[i];
        slots_.swap(bigger);
        head_ = 0;
    }

    std::vector<T*> slots_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};
