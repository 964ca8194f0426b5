/*
 * Walks the live object tree from the world's roots and turns it into JSON, returned as text or
 * written to a file. DumpObject builds one object's node and calls itself for the children, so the
 * nesting of the output mirrors the hierarchy.
 */
#include "engine/app/SceneDump.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/World.h"

namespace engine {
namespace {
nlohmann::json Vec(const Vec3& v) { return nlohmann::json::array({v.x, v.y, v.z}); }

nlohmann::json DumpObject(const SceneObject& o) {
    nlohmann::json j;
    j["name"] = o.name();
    j["tag"] = o.tag();
    j["activeSelf"] = o.activeSelf();
    j["activeInHierarchy"] = o.activeInHierarchy();
    j["position"] = Vec(o.transform().position());
    j["rotation"] = Vec(o.transform().eulerAngles());
    j["scale"] = Vec(o.transform().localScale());
    nlohmann::json comps = nlohmann::json::array();
    for (const auto& c : o.components()) {
        nlohmann::json cj;
        cj["kind"] = std::string(c->KindName());
        cj["enabled"] = c->enabled();
        // The component adds its own keys to the same JSON object, so writing "kind" or "enabled"
        // here would replace the value set above.
        c->Dump(cj);
        comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    nlohmann::json kids = nlohmann::json::array();
    for (const Transform* t : o.transform().children()) kids.push_back(DumpObject(t->object()));
    j["children"] = std::move(kids);
    return j;
}
}  // namespace

std::string DumpScene(const World& world) {
    nlohmann::json objects = nlohmann::json::array();
    for (const Transform* r : world.roots()) objects.push_back(DumpObject(r->object()));
    nlohmann::json doc;
    doc["objects"] = std::move(objects);
    return doc.dump(2);
}

bool WriteSceneDump(const World& world, const std::filesystem::path& file) {
    std::ofstream out(file);
    if (!out) return false;
    out << DumpScene(world) << '\n';
    // A failed write leaves the stream in an error state, which is returned as false.
    return static_cast<bool>(out);
}

}  // namespace engine
