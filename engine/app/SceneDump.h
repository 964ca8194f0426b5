#pragma once
// The live scene graph as JSON: every object with name, tag, active flags, world placement and its
// components (kind, enabled flag and what each kind adds, such as a text field's text).
#include <filesystem>
#include <string>

namespace engine {

class World;

std::string DumpScene(const World& world);
bool WriteSceneDump(const World& world, const std::filesystem::path& file);

}  // namespace engine
