#pragma once
// Scene loading by name or build index, at once or in the background. A load replaces the
// current scene at the end of the frame; objects marked as survivors stay with their components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Application;

// A background load: progress climbs to 0.9 while activation is held back, then to 1 once the
// new scene is in place.
class AsyncLoad {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;

private:
    friend class SceneManager;
    std::string name_;
    float progress_ = 0;
    bool done_ = false;
    int framesLoading_ = 0;
};

class SceneManager {
public:
    explicit SceneManager(Application& app);
    ~SceneManager();

    // Scene names in build order, from "Scenes/build.json" ({"scenes": ["Title", "Game"]}).
    void ReadBuildList();
    void SetBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }
    const std::vector<std::string>& buildList() const { return buildList_; }

    // Takes effect at the end of the frame.
    void Load(std::string_view name);
    void Load(int buildIndex);
    AsyncLoad* LoadAsync(std::string_view name);
    AsyncLoad* LoadAsync(int buildIndex);
    // Replaces the scene now (start-up, tests).
    bool LoadNow(std::string_view name);

    const std::string& activeName() const { return active_; }
    int activeBuildIndex() const;
    int loadCount() const { return loadCount_; }
    // Why the last scene that could not be loaded was refused.
    const std::string& lastError() const { return lastError_; }

    // Step 9 of the frame.
    void EndOfFrame();

private:
    bool Replace(std::string_view name);

    Application& app_;
    std::vector<std::string> buildList_;
    std::string active_;
    std::string requested_;
    std::unique_ptr<AsyncLoad> async_;
    int loadCount_ = 0;
    std::string lastError_;
};

// Static access for game code.
class Scenes {
public:
    static void Load(std::string_view name);
    static void Load(int buildIndex);
    static AsyncLoad* LoadAsync(std::string_view name);
    static AsyncLoad* LoadAsync(int buildIndex);
    static const std::string& activeName();
};

}  // namespace engine
