#pragma once
// A result that arrives later. The service keeps one copy and completes it; the game keeps another and a
// routine tests IsDone() once per frame. Main thread only: nothing here is locked.
#include <memory>
#include <optional>
#include <utility>

namespace platform {

template <class T>
class Operation {
public:
    // An empty handle is never done; a routine that waits on one waits for ever, so services never hand
    // one out.
    Operation() = default;

    static Operation Started() {
        Operation op;
        op.state_ = std::make_shared<std::optional<T>>();
        return op;
    }
    static Operation Finished(T value) {
        Operation op = Started();
        op.Complete(std::move(value));
        return op;
    }

    bool IsValid() const { return state_ != nullptr; }
    bool IsDone() const { return state_ && state_->has_value(); }

    // Before IsDone() this is a default T, which every result type of the platform reads as "not
    // completed" rather than as success.
    const T& Result() const {
        static const T pending{};
        return IsDone() ? **state_ : pending;
    }

    // The first completion wins: a late second answer must not change what a routine already read.
    bool Complete(T value) {
        if (!state_ || state_->has_value()) return false;
        state_->emplace(std::move(value));
        return true;
    }

private:
    std::shared_ptr<std::optional<T>> state_;
};

}  // namespace platform
