#pragma once
// Scene files and object templates. Both are JSON: an object has a name, tag, layer, active flag,
// position, rotation (Euler degrees), scale, components (kind plus properties) and children; an
// object may instead name a template ("template": "Prefabs/Arrow") and override name, tag, active
// and placement. A scene file is {"name": ..., "objects": [...]}; a template file {"object": {...}}.
#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Resources.h"
#include "engine/base/Math.h"

namespace engine {

class SceneObject;
class Transform;
class World;

class Template : public Resource {
public:
    explicit Template(std::unique_ptr<nlohmann::json> desc);
    ~Template() override;
    const nlohmann::json& description() const { return *description_; }
    // The rotation a copy's root object gets (Euler degrees, each in [0, 360)), template
    // references followed.
    Vec3 eulerAngles() const;

    static std::unique_ptr<Template> LoadResource(const std::filesystem::path& root, std::string_view path);

private:
    std::unique_ptr<nlohmann::json> description_;
};

// Copies a template into the world (fresh component instances); hooks run once the whole copy exists.
SceneObject* Instantiate(const Template& t, Transform* parent = nullptr);
SceneObject* Instantiate(const Template& t, const Vec3& position, const Quat& rotation, Transform* parent = nullptr);

namespace scene_file {
// Builds one object tree from its description without running hooks; the caller adopts the root.
SceneObject* Build(World& world, const nlohmann::json& desc, Transform* parent);
// Builds every object of a parsed scene file and runs their hooks; false (with a log line) if
// the document is not a scene.
bool BuildScene(World& world, const nlohmann::json& scene);
}  // namespace scene_file

}  // namespace engine
