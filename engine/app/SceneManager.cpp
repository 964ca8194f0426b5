/*
 * Swaps the contents of the world for those of a scene file. Load just stores a name and LoadAsync
 * starts reading ahead; both wait for EndOfFrame, which hands the name to Replace, while LoadNow
 * calls Replace straight away. Replace reads and checks the file before it touches the old scene,
 * then tells the systems, clears the world and builds the new one. The Scenes functions at the end
 * forward to the manager of the current application.
 */
#include "engine/app/SceneManager.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFile.h"
#include "engine/app/Application.h"
#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/core/Template.h"
#include "engine/render/TexturePrefetch.h"

namespace engine {

SceneManager::SceneManager(Application& app) : app_(app) {}
// Files read ahead for a load this program never finished must not stand in for a later one's.
SceneManager::~SceneManager() {
    if (async_) JsonPrefetch::DropUnclaimed();
}

std::optional<std::vector<std::string>> SceneManager::BuildListIn(const std::filesystem::path& root, std::string& error) {
    nlohmann::json doc;
    std::string why;
    const JsonFileStatus read = ReadJsonFile(root / "Scenes" / "build.json", doc, why);
    if (read == JsonFileStatus::Missing) return std::nullopt;
    if (read != JsonFileStatus::Ok || !doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        error = "Scenes/build.json is not valid" + (why.empty() ? std::string() : ": " + why);
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const auto& n : doc["scenes"]) {
        // Entries that are not strings are skipped and later ones move up: ["Title", 5, "Game"]
        // puts Game at build index 1, not 2.
        if (n.is_string()) names.push_back(n.get<std::string>());
    }
    return names;
}

void SceneManager::ReadBuildList() {
    std::string error;
    std::optional<std::vector<std::string>> names = BuildListIn(Resources::root(), error);
    if (!error.empty()) {
        lastError_ = std::move(error);
        Log::Error(lastError_);
    }
    // With no build file there is neither an error nor a list, so names given earlier through
    // SetBuildList stay in force.
    if (names) buildList_ = std::move(*names);
}

namespace {
// The pointer leads into the list itself, so it holds only until the list changes; the callers
// copy the name at once.
const std::string* NameOfIndex(const std::vector<std::string>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) {
        Log::Error("No scene at build index " + std::to_string(index));
        return nullptr;
    }
    return &list[static_cast<std::size_t>(index)];
}
}  // namespace

// One name is held, so the last call before the end of the frame wins. An empty name counts as no
// request.
void SceneManager::Load(std::string_view name) { requested_ = std::string(name); }

void SceneManager::Load(int buildIndex) {
    if (const std::string* n = NameOfIndex(buildList_, buildIndex)) Load(*n);
}

// The name is not checked here: a scene that does not exist shows up once EndOfFrame tries to
// replace the current one.
AsyncLoad SceneManager::LoadAsync(std::string_view name) {
    async_ = std::make_shared<AsyncLoad::State>();
    async_->name = std::string(name);
    // The scene's own images decode first, before whatever else the systems ask for: the frame
    // that builds it then waits for none of them.
    const std::filesystem::path file = Resources::root() / "Scenes" / (async_->name + ".json");
    TexturePrefetch::Begin(TexturePrefetch::ImagesNamedByScene(file, Resources::root()));
    // Its file and templates are parsed meanwhile too.
    JsonPrefetch::Begin(file, Resources::root());
    for (const auto& s : app_.systems()) s->OnBackgroundLoadBegin(app_);
    return AsyncLoad(async_);
}

AsyncLoad SceneManager::LoadAsync(int buildIndex) {
    const std::string* n = NameOfIndex(buildList_, buildIndex);
    return n ? LoadAsync(*n) : AsyncLoad();
}

// Gives the first match when a name is listed twice, and -1 when the active scene is not in the
// list.
int SceneManager::activeBuildIndex() const {
    auto it = std::find(buildList_.begin(), buildList_.end(), active_);
    return it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
}

bool SceneManager::LoadNow(std::string_view name) { return Replace(name); }

bool SceneManager::Replace(std::string_view name) {
    const auto file = Resources::root() / "Scenes" / (std::string(name) + ".json");
    // A scene that cannot be read leaves the current one standing and says why.
    auto refuse = [&](std::string why) {
        Log::Error(why);
        lastError_ = std::move(why);
        return false;
    };
    nlohmann::json doc;
    std::string why;
    const JsonFileStatus read = ReadJsonFile(file, doc, why);
    if (read == JsonFileStatus::Missing) return refuse("Scene not found: " + std::string(name) + " (no " + file.string() + ")");
    if (read != JsonFileStatus::Ok) return refuse("Scene file cannot be used: " + why);
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        return refuse("Scene file has no object list: " + file.string());
    }
    // Past this point the old scene cannot be kept. The listener and the systems are called while
    // its objects still stand and activeName still gives the old name; the objects go after that.
    if (replacing_) replacing_(name);
    for (const auto& s : app_.systems()) s->OnSceneUnloading(app_);
    app_.world().DestroyAllExceptSurvivors();
    active_ = std::string(name);
    ++loadCount_;
    // A false result here, unlike the refusals above, comes when the old scene is already gone;
    // the systems are told of the load either way.
    const bool built = scene_file::BuildScene(app_.world(), doc);
    for (const auto& s : app_.systems()) s->OnSceneLoaded(app_);
    return built;
}

void SceneManager::EndOfFrame() {
    if (async_ && !async_->done) {
        // Kept by this frame: the scene built below may start a load of its own.
        const std::shared_ptr<AsyncLoad::State> load = async_;
        ++load->framesLoading;
        // Progress counts frames, not finished work: 0.3, 0.6, then 0.9 on the third, the earliest
        // frame that can activate. A load held back stays at 0.9 and is looked at again each
        // frame, and a plain Load can still go through meanwhile.
        load->progress = std::min(0.9f, 0.3f * static_cast<float>(load->framesLoading));
        if (load->progress >= 0.9f && load->allowActivation) {
            const std::string name = load->name;
            // A load in the background has nobody to answer to: the game cannot go on without it.
            if (!Replace(name)) app_.Fail("The scene \"" + name + "\" could not be loaded. " + lastError_);
            JsonPrefetch::DropUnclaimed();
            load->progress = 1.0f;
            // Set after a failed replacement too, so the same load is not tried again on the next
            // frame.
            load->done = true;
            // A background load that finishes takes precedence over a plain Load asked for in the
            // same frame.
            requested_.clear();
            return;
        }
    }
    if (!requested_.empty()) {
        const std::string name = std::move(requested_);
        // Emptied before Replace runs, so a Load made while the new scene is being built is kept
        // for the next frame.
        requested_.clear();
        if (!Replace(name)) app_.Fail("The scene \"" + name + "\" could not be loaded. " + lastError_);
    }
}

namespace {
SceneManager* Mgr() {
    Application* a = Application::Current();
    return a ? &a->scenes() : nullptr;
}
}  // namespace

void Scenes::Load(std::string_view name) {
    if (auto* m = Mgr()) m->Load(name);
}
void Scenes::Load(int buildIndex) {
    if (auto* m = Mgr()) m->Load(buildIndex);
}
AsyncLoad Scenes::LoadAsync(std::string_view name) { return Mgr() ? Mgr()->LoadAsync(name) : AsyncLoad(); }
AsyncLoad Scenes::LoadAsync(int buildIndex) { return Mgr() ? Mgr()->LoadAsync(buildIndex) : AsyncLoad(); }
const std::string& Scenes::activeName() {
    // The function returns a reference, so the empty name needs storage that outlives the call.
    static const std::string none;
    return Mgr() ? Mgr()->activeName() : none;
}

}  // namespace engine
