#include "engine/core/Runtime.h"

namespace engine {
namespace {
Runtime* g_current = nullptr;
}

Runtime::Runtime() : previous_(g_current) { g_current = this; }

Runtime::~Runtime() {
    // Runtimes nest (a test's application inside another's): the outer one comes back.
    if (g_current == this) g_current = previous_;
}

Runtime* Runtime::Current() { return g_current; }

}  // namespace engine
