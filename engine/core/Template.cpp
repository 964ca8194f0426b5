/*
 * Turns JSON descriptions into trees of scene objects. Instantiate and BuildScene both go through
 * scene_file::Build, which calls the recursive BuildTree: a named template is built first, then
 * the description's own header, components and children are laid over it. The new objects stay
 * inactive until World::Adopt, so components are loaded and placement is set before their creation
 * hooks run.
 */
#include "engine/core/Template.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFile.h"
#include "engine/base/Context.h"
#include "engine/core/Runtime.h"
#include "engine/base/Log.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"

namespace engine {

using nlohmann::json;

Template::Template(std::unique_ptr<json> desc) : description_(std::move(desc)) {}
// Defined here because the header only forward-declares the JSON type, and the unique_ptr needs
// the full type to delete it.
Template::~Template() = default;

// "Prefabs/Arrow" is read from Prefabs/Arrow.json under root. Each failure returns nullptr, but a
// missing file is silent, one that cannot be read goes to Runtime::FailCurrent, and one without an
// "object" is logged.
std::unique_ptr<Template> Template::LoadResource(const std::filesystem::path& root, std::string_view path) {
    const std::filesystem::path file = root / (std::string(path) + ".json");
    auto doc = std::make_unique<json>();
    std::string why;
    const JsonFileStatus read = ReadJsonFile(file, *doc, why);
    if (read == JsonFileStatus::Missing) return nullptr;
    if (read != JsonFileStatus::Ok) {
        Runtime::FailCurrent("Template file cannot be used: " + why);
        return nullptr;
    }
    if (!doc->is_object() || !doc->contains("object") || !(*doc)["object"].is_object()) {
        Log::Error("Template file is not valid: " + file.string());
        return nullptr;
    }
    auto object = std::make_unique<json>(std::move((*doc)["object"]));
    return std::make_unique<Template>(std::move(object));
}

namespace {

// Entries that are missing or not numbers keep the fallback's value: [3, 4] over (0, 0, 7) gives
// (3, 4, 7). Fewer than two entries count as no value.
Vec3 ReadVec3(const json& desc, const char* key, Vec3 fallback) {
    auto it = desc.find(key);
    if (it == desc.end() || !it->is_array() || it->size() < 2) return fallback;
    Vec3 v = fallback;
    for (std::size_t i = 0; i < 3 && i < it->size(); ++i) {
        if ((*it)[i].is_number()) v[static_cast<int>(i)] = (*it)[i].get<float>();
    }
    return v;
}

// Follows template references to the innermost one and lets each outer "rotation" override it. A
// template with [0, 0, 90] referenced with [10, 20] gives (10, 20, 90). The depth limit ends a
// chain of templates that refer to each other.
Vec3 RootEulerAngles(const json& desc, int depth) {
    Vec3 e(0, 0, 0);
    if (depth > 64 || !desc.is_object()) return e;
    if (auto it = desc.find("template"); it != desc.end() && it->is_string()) {
        if (const Template* t = Resources::Load<Template>(it->get<std::string>())) e = RootEulerAngles(t->description(), depth + 1);
    }
    if (desc.contains("rotation")) e = ReadVec3(desc, "rotation", e);
    return e;
}

// Writes only the keys that are present, so over a built template the rest keeps the template's
// values.
void ApplyHeader(SceneObject& o, const json& desc) {
    if (auto it = desc.find("name"); it != desc.end() && it->is_string()) o.SetName(it->get<std::string>());
    if (auto it = desc.find("tag"); it != desc.end() && it->is_string()) o.SetTag(it->get<std::string>());
    if (auto it = desc.find("layer"); it != desc.end()) {
        if (it->is_number_integer()) o.SetLayer(it->get<int>());
        if (it->is_string()) {
            const int l = Layers::NameToLayer(it->get<std::string>());
            if (l < 0) Log::Warning("Unknown layer \"" + it->get<std::string>() + "\" on " + o.name());
            o.SetLayer(l < 0 ? 0 : l);
        }
    }
    Transform& t = o.transform();
    if (desc.contains("position")) t.SetLocalPosition(ReadVec3(desc, "position", t.localPosition()));
    if (desc.contains("rotation")) t.SetLocalEulerAngles(ReadVec3(desc, "rotation", t.localEulerAngles()));
    if (desc.contains("scale")) t.SetLocalScale(ReadVec3(desc, "scale", t.localScale()));
    if (auto it = desc.find("active"); it != desc.end() && it->is_boolean()) o.InitActiveSelf(it->get<bool>());
}

SceneObject* BuildTree(World& world, const json& desc, Transform* parent, int depth) {
    // Children and template references both count towards the depth, so a template that contains
    // itself ends here instead of recursing without end.
    if (depth > 64) {
        Log::Error("Scene object nesting is too deep");
        return nullptr;
    }
    if (!desc.is_object()) return nullptr;
    SceneObject* o = nullptr;
    if (auto it = desc.find("template"); it != desc.end() && it->is_string()) {
        const Template* t = Resources::Load<Template>(it->get<std::string>());
        if (!t) return nullptr;
        o = BuildTree(world, t->description(), parent, depth + 1);
        if (!o) return nullptr;
    } else {
        o = world.CreateDetached(desc.value("name", std::string("Object")), parent);
        o->SetPendingAdoption(false);  // only the batch root waits for adoption
    }
    ApplyHeader(*o, desc);
    if (auto comps = desc.find("components"); comps != desc.end() && comps->is_array()) {
        for (const json& c : *comps) {
            const std::string kind = c.value("kind", std::string());
            std::unique_ptr<Component> component = ComponentRegistry::Create(kind);
            if (!component) {
                Log::Error("Unknown component kind \"" + kind + "\" on " + o->name());
                continue;
            }
            // Attached before Load, so the component already has its object; that object is still
            // inactive, so OnCreate waits until after Load.
            Component* added = o->AddComponentOwned(std::move(component));
            added->Load(c);
        }
    }
    if (auto kids = desc.find("children"); kids != desc.end() && kids->is_array()) {
        for (const json& k : *kids) BuildTree(world, k, &o->transform(), depth + 1);
    }
    return o;
}

}  // namespace

// The trip through a quaternion brings the angles into the promised range, so -90 about z reads as
// 270.
Vec3 Template::eulerAngles() const { return EulerFromQuat(QuatFromEuler(RootEulerAngles(*description_, 0))); }

namespace scene_file {

SceneObject* Build(World& world, const json& desc, Transform* parent) {
    SceneObject* root = BuildTree(world, desc, parent, 0);
    // BuildTree cleared the mark; setting it on the root alone holds back the whole tree, since
    // children need an active parent.
    if (root) root->SetPendingAdoption(true);
    return root;
}

bool BuildScene(World& world, const json& scene) {
    if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) {
        Log::Error("Scene file has no object list");
        return false;
    }
    std::vector<SceneObject*> roots;
    for (const json& desc : scene["objects"]) {
        if (SceneObject* r = Build(world, desc, nullptr)) roots.push_back(r);
    }
    // Every object exists before the first creation hook runs.
    world.Adopt(roots);
    return true;
}

}  // namespace scene_file

SceneObject* Instantiate(const Template& t, Transform* parent) {
    // Copies are made in the world of the application in use: the facade the game's scripts call.
    World* w = Context::CurrentWorld();
    if (!w) return nullptr;
    SceneObject* root = scene_file::Build(*w, t.description(), parent);
    if (root) w->Adopt(*root);
    return root;
}

SceneObject* Instantiate(const Template& t, const Vec3& position, const Quat& rotation, Transform* parent) {
    World* w = Context::CurrentWorld();
    if (!w) return nullptr;
    SceneObject* root = scene_file::Build(*w, t.description(), parent);
    if (!root) return nullptr;
    // World values, converted to local ones under the parent, replace the template's own. Set
    // before Adopt so that OnCreate sees the final placement.
    root->transform().SetPosition(position);
    root->transform().SetRotation(rotation);
    w->Adopt(*root);
    return root;
}

}  // namespace engine
