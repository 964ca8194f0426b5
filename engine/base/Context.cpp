#include "engine/base/Context.h"

namespace engine {
namespace {
// The innermost use of this thread, and its context (read by every facade call).
thread_local Context::Use* t_innermost = nullptr;
thread_local Context* t_current = nullptr;
}  // namespace

Context* Context::Current() { return t_current; }

World* Context::CurrentWorld() { return t_current ? t_current->world : nullptr; }

Context::Use::Use(Context& context) : context_(&context), outer_(t_innermost) {
    t_innermost = this;
    t_current = context_;
}

Context::Use::~Use() {
    if (t_innermost == this) {
        t_innermost = outer_;
        t_current = outer_ ? outer_->context_ : nullptr;
        return;
    }
    // Ended out of turn: the use it sits under skips over it.
    for (Use* u = t_innermost; u; u = u->outer_) {
        if (u->outer_ == this) {
            u->outer_ = outer_;
            return;
        }
    }
}

}  // namespace engine
