#pragma once
// Scene loading by name or build index, at once or in the background. A load replaces the
// current scene at the end of the frame; objects marked as survivors stay with their components.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Application;

// A background load, by value: copies share one load and every copy stays valid for as long as it
// is kept, whatever happens to the scene manager. Progress climbs to 0.9 while activation is held
// back, then to 1 once the new scene is in place. A handle made by default, or for a build index
// that does not exist, is empty: false in a condition, never done, activation ignored. A later
// LoadAsync takes the place of a load still running; that one then never completes.
class AsyncLoad {
public:
    AsyncLoad() = default;

    explicit operator bool() const { return state_ != nullptr; }
    float progress() const { return state_ ? state_->progress : 0.0f; }
    bool isDone() const { return state_ && state_->done; }
    // Whether the new scene may take over once loaded (true unless held back).
    bool allowSceneActivation() const { return !state_ || state_->allowActivation; }
    void SetAllowSceneActivation(bool allow) {
        if (state_) state_->allowActivation = allow;
    }

private:
    friend class SceneManager;
    struct State {
        std::string name;
        float progress = 0;
        bool done = false;
        bool allowActivation = true;
        int framesLoading = 0;
    };
    explicit AsyncLoad(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

class SceneManager {
public:
    explicit SceneManager(Application& app);
    ~SceneManager();

    // Scene names in build order, from "Scenes/build.json" ({"scenes": ["Title", "Game"]}).
    void ReadBuildList();
    // The same list as the content folder `root` holds it; nothing when there is none, or (with
    // `error` set) when it cannot be used.
    static std::optional<std::vector<std::string>> BuildListIn(const std::filesystem::path& root, std::string& error);
    void SetBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }
    const std::vector<std::string>& buildList() const { return buildList_; }

    // Takes effect at the end of the frame.
    void Load(std::string_view name);
    void Load(int buildIndex);
    AsyncLoad LoadAsync(std::string_view name);
    AsyncLoad LoadAsync(int buildIndex);
    // Replaces the scene now (start-up, tests).
    bool LoadNow(std::string_view name);

    const std::string& activeName() const { return active_; }
    int activeBuildIndex() const;
    int loadCount() const { return loadCount_; }
    // Why the last scene that could not be loaded was refused.
    const std::string& lastError() const { return lastError_; }

    // Step 9 of the frame.
    void EndOfFrame();

    // Told the name of each scene about to replace the current one, before anything of the old one
    // goes: the moment a recording notes what a replay beginning there needs.
    void SetReplacingListener(std::function<void(std::string_view name)> listener) { replacing_ = std::move(listener); }

private:
    bool Replace(std::string_view name);

    Application& app_;
    std::vector<std::string> buildList_;
    std::string active_;
    std::string requested_;
    std::shared_ptr<AsyncLoad::State> async_;
    int loadCount_ = 0;
    std::string lastError_;
    std::function<void(std::string_view)> replacing_;
};

// Static access for game code; without a running application a background load is empty.
class Scenes {
public:
    static void Load(std::string_view name);
    static void Load(int buildIndex);
    static AsyncLoad LoadAsync(std::string_view name);
    static AsyncLoad LoadAsync(int buildIndex);
    static const std::string& activeName();
};

}  // namespace engine
