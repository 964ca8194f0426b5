/*
 * Maps kind names to factories so components can be built by name; an unknown name yields null.
 */
#include "engine/core/ComponentRegistry.h"

#include <map>
#include <string>

namespace engine {
namespace {
std::map<std::string, ComponentRegistry::Factory, std::less<>>& Table() {
    // Built on first use, so registering from another file's static initializer works in any
    // order.
    static std::map<std::string, ComponentRegistry::Factory, std::less<>> table;
    return table;
}
}  // namespace

// Registering a kind again replaces its factory.
void ComponentRegistry::Register(std::string_view kind, Factory factory) { Table()[std::string(kind)] = factory; }

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view kind) {
    auto it = Table().find(kind);
    return it == Table().end() ? nullptr : it->second();
}

bool ComponentRegistry::Has(std::string_view kind) { return Table().find(kind) != Table().end(); }

std::vector<std::string_view> ComponentRegistry::Kinds() {
    std::vector<std::string_view> out;
    // The views point at the table's own keys, in sorted order.
    for (const auto& [k, f] : Table()) out.push_back(k);
    return out;
}

}  // namespace engine
