/*
 * Builds a small throwaway game in a scratch folder and runs it headless. JSON helpers assemble
 * the default scene in memory, while the constructor resets global state, installs the fake
 * services and writes the prefabs, animators and asset links. The scene itself is written only by
 * Start, so a test can edit it between construction and launch. Scratch and built content both end
 * up in StartApp, which replaces the current run. The lookup, tap and click helpers work on that
 * run and therefore need a launch first. The destructor ends the run before it withdraws the
 * services.
 */
#include "GameSceneFixture.h"

#include <unistd.h>

#include <fstream>

#include "engine/app/Application.h"
#include "engine/base/Os.h"
#include "engine/app/StandardSystems.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioSystem.h"
#include "engine/app/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/routine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/GameComponents.h"
#include "game/data/DataController_.h"
#include "game/data/PlayerSaveFile.h"

using nlohmann::json;

namespace {

// The "children" key is left out when there are none, so code that walks the document tests for
// the key first. In these brace lists, the JSON library makes an object when every element is a
// pair starting with a string, and an array otherwise.
json Obj(std::string name, json components = json::array(), json children = json::array()) {
    json o = {{"name", std::move(name)}, {"components", std::move(components)}};
    if (!children.empty()) o["children"] = std::move(children);
    return o;
}

// The result is an object, not an array, because each of the three entries is a name and value
// pair; the inner number lists stay arrays.
json Rect(float x = 0, float y = 0, float w = 200, float h = 100) {
    return {{"kind", "RectTransform"}, {"anchoredPosition", {x, y}}, {"size", {w, h}}};
}

json ImageKind() { return {{"kind", "Image"}}; }
json ButtonKind() { return {{"kind", "Button"}}; }

// One fixed size serves every button made here: neighbours placed 300 apart in a bar are 240 wide,
// which leaves a gap of 60, so a tap on one centre cannot land on the next.
json UiButton(std::string name, float x, float y) { return Obj(std::move(name), {Rect(x, y, 240, 120), ImageKind(), ButtonKind()}); }
json UiImage(std::string name, float x = 0, float y = 0, json children = json::array()) {
    return Obj(std::move(name), {Rect(x, y, 400, 200), ImageKind()}, std::move(children));
}
// A bar along the bottom edge of the screen: its anchored position counts from there.
json BottomBar(std::string name, float x, float y, json children) {
    json rect = Rect(x, y, 1600, 200);
    rect["anchorMin"] = {0.5, 0};
    rect["anchorMax"] = {0.5, 0};
    rect["pivot"] = {0.5, 0};
    return Obj(std::move(name), {rect, ImageKind()}, std::move(children));
}
// Text is marked as no raycast target because it is only there to be read, not tapped.
json UiText(std::string name, float x, float y) {
    return Obj(std::move(name), {Rect(x, y, 300, 80), {{"kind", "TextField"}, {"raycastTarget", false}}});
}
json UiToggle(std::string name, float x, float y) {
    return Obj(std::move(name), {Rect(x, y, 120, 120), ImageKind(), {{"kind", "Toggle"}}});
}
// Canvases start hidden unless `shown`; the first screen is the round controller's choice. The
// in-round canvas stays enabled: its animator hides the tap prompt and the egg button until a round.
json CanvasObj(std::string name, bool shown, json children, json extra = json::array()) {
    // The Canvas entry has to stay first, with the extras behind it: DefaultScene later reaches it
    // as component 0 to set a sorting order.
    json components = {{{"kind", "Canvas"}, {"enabled", shown}}};
    for (json& e : extra) components.push_back(std::move(e));
    return Obj(std::move(name), std::move(components), std::move(children));
}
json AnimatorKind(const char* controller) { return {{"kind", "Animator"}, {"controller", controller}}; }

// Objects are appended in creation order. Edits through objects.back() apply to the object pushed
// just before, so nothing may be inserted between a push and the edits that follow it.
json DefaultScene() {
    json objects = json::array();
    objects.push_back(Obj("Data", {{{"kind", "EntryD"}}}));
    objects.push_back(Obj("Music", {{{"kind", "AudioSource"}, {"volume", 0.5}, {"loop", true}}, {{"kind", "MusicPlayer"}}}));
    objects.back()["tag"] = "MusicPlayer";
    // The menu's bottom bar starts out of view: its pivot is its lower edge, so at y = -700 with a
    // height of 200 it spans -700 to -500, wholly below the screen's bottom edge.
    objects.push_back(CanvasObj("MainMenu", false,
                                {UiImage("MainMenuImage", 0, 1200, {UiButton("PlayButton", 0, 0), UiText("HighScoreText", 0, 150)}),
                                 BottomBar("MainMenuBottomUI", 0, -700,
                                           {UiButton("ShopButton", -600, 0), UiButton("SettingsButton", -300, 0),
                                            UiButton("SkinSelectionButton", 300, 0), UiButton("FeedbackButton", 600, 0),
                                            UiButton("PrivacyPolicyButton", 0, 0)})}));
    objects.push_back(CanvasObj("GameUI", true,
                                {UiText("TimerText", 0, 480), UiText("EggCountText", 700, -450), UiText("CoinCountText", 800, 480),
                                 UiImage("TapHereImage", 0, 0), UiButton("EggButton", 800, -400)},
                                {AnimatorKind("Animators/GameUI")}));
    objects.push_back(CanvasObj(
        "GameOverUI", false,
        {UiImage("GameOverImage", 0, 300,
                 {Obj("Arrow1", {Rect(-300, 0), ImageKind(), AnimatorKind("Animators/GameOverArrow")}),
                  Obj("Arrow2", {Rect(300, 0), ImageKind(), AnimatorKind("Animators/GameOverArrow")})}),
         UiText("GameOverScoreText", 0, 100), UiText("GameOverTimeText", 0, 40),
         UiImage("Plus10Image", -400, 0, {UiText("Plus10Text", 0, 0)}), UiImage("Plus20Image", -200, 0, {UiText("Plus20Text", 0, 0)}),
         UiImage("Plus30Image", 0, 0, {UiText("Plus30Text", 0, 0)}), UiImage("Plus40Image", 200, 0, {UiText("Plus40Text", 0, 0)}),
         UiImage("Plus50Image", 400, 0, {UiText("Plus50Text", 0, 0)}), UiImage("NewHighScoreImage", 0, 200),
         BottomBar("GameOverBottomUI", -100, -600,
                   {UiButton("RestartButton", -300, 0), UiButton("HomeButton", 0, 0), UiButton("LeaderboardButton", 300, 0)}),
         UiImage("ContinueTextSignPost", 600, 300, {UiButton("ContinueButtonAd", 0, -100), UiButton("ContinueButtonCoin", 0, -250)}),
         UiImage("DoubleCoinsImage", -183, 594, {UiButton("DoubleCoinsButton", 0, 0), UiButton("CloseDoubleCoinsButton", 150, 80)}),
         Obj("GameOverCoinMarker", {Rect(800, 480, 10, 10)})}));
    // The end-of-round title grows in from nothing, and carries the tally's drum roll.
    objects.back()["children"][0]["scale"] = {0, 0, 1};
    // Child 0 is GameOverImage, so it must remain the first child of this canvas. The sound source
    // is added behind its rectangle and image.
    objects.back()["children"][0]["components"].push_back({{"kind", "AudioSource"}, {"playOnAwake", false}});
    objects.push_back(CanvasObj("TutorialCanvas", false, {UiButton("CloseTutorialButton", 800, 450)},
                                {AnimatorKind("Animators/Tutorial")}));
    objects.push_back(CanvasObj("ShopCanvas", false,
                                {UiButton("CloseShopButton", 800, 450),
                                 UiImage("SkinPurchaseConfirmationImage", 0, 0,
                                         {UiImage("SkinPurchaseConfirmationSkinImage"), UiButton("SkinPurcahseConfirmationButton", 0, -200)}),
                                 UiButton("SkinConfirmationCloseButton", 300, 200)}));
    objects.push_back(CanvasObj("SettingsCanvas", false,
                                {UiButton("CloseSettingsButton", 800, 450), UiToggle("SFXToggle", -200, 0),
                                 UiToggle("MusicToggle", 200, 0), UiButton("TutorialButton", -200, -250),
                                 UiButton("PrivacyButton", 200, -250), UiButton("GoogleSignInButton", 0, -400)}));
    objects.push_back(CanvasObj("SkinSelectionCanvas", false, {UiButton("CloseSkinSelectionButton", 800, 450)}));
    objects.push_back(CanvasObj("PrivacyConsentCanvas", false,
                                {UiButton("PrivacyConsentAgreeButton", -300, -300), UiButton("PrivacyConsentDisagreeButton", 300, -300)}));
    objects.push_back(CanvasObj("InternetConnectionWarningCanvas", false, {UiButton("CloseWarningButton", 0, -200)}));
    objects.push_back(CanvasObj("TransitionCanvas", false, json::array()));
    objects.push_back(CanvasObj("DailyRewardsCanvas", false,
                                {UiImage("DailyRewardTitle", 0, 800), UiImage("DailyRewardImages", 0, -1500),
                                 UiImage("DailyRewardSignPost", 542, -800, {UiButton("DailyRewardCollectButton", 0, 0)})}));
    // This canvas is enabled from the start, and its panel has the same 1920 by 1080 size as the
    // test screen.
    objects.push_back(CanvasObj("FadeCanvas", true, {Obj("PanelFader", {Rect(0, 0, 1920, 1080), AnimatorKind("Animators/Fader")})}));
    // Component 0 is the Canvas, as CanvasObj puts it first. No other canvas in this scene is
    // given a sorting order.
    objects.back()["components"][0]["sortingOrder"] = 4;
    objects.push_back(Obj("Fireworks(Rocket)", {{{"kind", "ParticleSystem"}, {"playOnAwake", false}}}));
    objects.push_back(Obj("Fireworks(Rocket)2", {{{"kind", "ParticleSystem"}, {"playOnAwake", false}}}));
    objects.push_back(Obj("BackGround"));
    // A box 40 wide and 1 high, centred at y = -5.5, puts the walkable top at -5 and reaches from
    // x = -20 to 20.
    json ground = Obj("Ground", {{{"kind", "RigidBody2D"}, {"bodyType", "Static"}}, {{"kind", "BoxCollider2D"}, {"size", {40, 1}}}});
    ground["tag"] = "BarrierGround";
    ground["position"] = {0, -5.5, 0};
    // This push copies the object, so the tag and position have to be set before it; later changes
    // to the local variable would not reach the scene.
    objects.push_back(ground);
    for (int i = 0; i < 7; ++i) {
        json enemy = Obj("Archer" + std::to_string(i));
        enemy["tag"] = "Enemy";
        // Seven enemies stand 2.5 apart, from -7.5 for i = 0 to -7.5 + 15 = 7.5 for i = 6, half a
        // unit above the ground's top.
        enemy["position"] = {-7.5 + 2.5 * i, -4.5, 0};
        objects.push_back(enemy);
    }
    for (int i = 0; i < 5; ++i) {
        json point = Obj("SpawnPoint" + std::to_string(i));
        point["tag"] = "SpawnPoint";
        // Five points run from x = -6 to 6 in steps of 3. The middle one, i = 2, is at (0, 2), the
        // same place as the player's start.
        point["position"] = {-6 + 3 * i, 2, 0};
        objects.push_back(point);
    }
    // With a radius of 0.4 and a start at y = 2, the lowest point of the circle is at 1.6, which
    // leaves a fall of 6.6 to the ground's top at -5.
    json player = Obj("Player",
                      {{{"kind", "RigidBody2D"}, {"gravityScale", 1}},
                       {{"kind", "CircleCollider2D"}, {"radius", 0.4}},
                       {{"kind", "AudioSource"}, {"playOnAwake", false}},
                       AnimatorKind("Animators/Bird")},
                      {Obj("AirSpawnPoint"), Obj("FeathersAnimation", {AnimatorKind("Animators/Feathers")})});
    player["tag"] = "Player";
    player["position"] = {0, 2, 0};
    // Child 0 is AirSpawnPoint, so the order of the two children above matters.
    player["children"][0]["position"] = {-1.5, 0, 0};
    objects.push_back(player);
    // Last: the registry's scene searches run while the camera's components are created.
    json camera = Obj("Main Camera", {{{"kind", "Camera"}}, {{"kind", "AudioSource"}, {"playOnAwake", false}}, {{"kind", "EntryC"}}});
    camera["tag"] = "MainCamera";
    camera["position"] = {0, 0, -10};
    objects.push_back(camera);
    return {{"name", "Game"}, {"objects", objects}};
}

// The base layer starts in Hidden, whose looping clip keys the tap prompt and the egg button
// inactive; FadeIn leads to Shown, which has no clip and so keys nothing. The countdown has its
// own layer, so it can run beside either state. Its 3 second clip uses unscaled time, which lets
// it advance while the time scale is 0, and the exit time of 1 returns to idle once the clip has
// played through. The two Pop triggers are declared without a transition.
const char* kGameUIController = R"({
  "parameters": [{"name": "FadeIn", "type": "trigger"}, {"name": "FadeOut", "type": "trigger"},
                 {"name": "PopCoinText", "type": "trigger"}, {"name": "PopEggText", "type": "trigger"},
                 {"name": "PlayCountDown", "type": "trigger"}],
  "clips": [{"name": "CountDownAnimation", "length": 3},
            {"name": "Hidden", "loop": true, "length": 1, "curves": [
              {"path": "TapHereImage", "property": "active", "keys": [[0, 0]]},
              {"path": "EggButton", "property": "active", "keys": [[0, 0]]}]}],
  "layers": [
    {"name": "Base Layer", "default": "Hidden", "states": [
      {"name": "Hidden", "clip": "Hidden", "transitions": [{"to": "Shown", "conditions": [{"parameter": "FadeIn"}]}]},
      {"name": "Shown", "transitions": [{"to": "Hidden", "conditions": [{"parameter": "FadeOut"}]}]}]},
    {"name": "Countdown", "default": "CountDownIdle", "states": [
      {"name": "CountDownIdle", "transitions": [{"to": "CountDownAnimation", "conditions": [{"parameter": "PlayCountDown"}]}]},
      {"name": "CountDownAnimation", "clip": "CountDownAnimation", "unscaledTime": true,
       "transitions": [{"to": "CountDownIdle", "exitTime": 1}]}]}]
})";

// One controller shared by four animators, holding the parameters of them together. Its single
// state has no transitions, so setting a parameter is accepted but changes nothing on screen.
const char* kTriggersOnly = R"({
  "parameters": [{"name": "FadeIn", "type": "trigger"}, {"name": "FadeOut", "type": "trigger"},
                 {"name": "FireGameOverArrow", "type": "trigger"}, {"name": "ResetArrow", "type": "bool"},
                 {"name": "PlayerHit", "type": "trigger"}],
  "layers": [{"name": "Base Layer", "default": "Idle", "states": [{"name": "Idle"}]}]
})";

// As above, the parameters exist so they can be set, while the lone Idle state keeps the bird's
// animation out of the tests.
const char* kBirdController = R"({
  "parameters": [{"name": "isPlayerAlive", "type": "bool"}, {"name": "PlayerMovingRight", "type": "bool"},
                 {"name": "GameStarted", "type": "bool"}, {"name": "PlayerKilledEnemy", "type": "bool"},
                 {"name": "isPlayerWorried", "type": "bool"}, {"name": "isPlayerReallyWorried", "type": "bool"},
                 {"name": "isPlayerDetermined", "type": "bool"}, {"name": "OnClick", "type": "trigger"}],
  "layers": [{"name": "Base Layer", "default": "Idle", "states": [{"name": "Idle"}]}]
})";

// WriteResources turns each name into a file of the same name under Prefabs. A prefab that a test
// needs in the scratch folder has to be listed here.
const char* kPrefabs[] = {"Arrow", "EggTokenHolder", "LightningEggToken", "Egg", "AirFlapAnimationObject",
                          "AirArrowAnimationObject", "Coin", "GameOverCoin", "KillStreak1", "KillStreak2",
                          "KillStreak3", "KillStreak4", "KillStreak5", "EnemyLevelUp", "Cloud1", "Cloud2", "Cloud3"};

// Missing parent folders are created first, since opening a stream does not create them. An
// existing file is replaced, and the temporary stream closes at the end of the statement, so the
// text is on disk before the return.
void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// Searches depth first in document order: an object is tested before its children, and its
// children before its next sibling. Removing an object takes its whole subtree along.
bool RemoveIn(json& list, std::string_view name) {
    if (!list.is_array()) return false;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)["name"] == name) {
            // Erasing invalidates the iterator, so the function returns at once. Of two objects
            // with the same name only the first goes; a second call removes the other.
            list.erase(it);
            return true;
        }
        // The key is tested before it is indexed because indexing a mutable JSON object with a
        // missing key would insert a null "children" into the scene.
        if (it->contains("children") && RemoveIn((*it)["children"], name)) return true;
    }
    return false;
}

// Uses the same search order as RemoveIn, so both pick the same object when a name occurs twice.
// The pointer leads into the document itself, which makes edits through it take effect.
json* FindIn(json& list, std::string_view name) {
    if (!list.is_array()) return nullptr;
    for (json& o : list) {
        if (o["name"] == name) return &o;
        if (o.contains("children")) {
            if (json* f = FindIn(o["children"], name)) return f;
        }
    }
    return nullptr;
}

}  // namespace

GameSceneFixture::GameSceneFixture() : scene(DefaultScene()) {
    // The process id separates test programs running side by side, and the counter separates
    // fixtures within one process: process 4711 gets 4711-1, then 4711-2.
    static int counter = 0;
    const std::string id = std::to_string(::getpid()) + "-" + std::to_string(++counter);
    root_ = std::filesystem::temp_directory_path() / ("flapstrike-game-test-" + id);
    // Process ids are reused, so a folder left by an earlier process that died could have the same
    // name. Clearing it also matters for the links made later, as creating a link over an existing
    // one fails.
    std::filesystem::remove_all(root_);
    data_ = root_ / "data";
    std::filesystem::create_directories(data_);
    engine::Os::SetDataDirectory(data_);
    // The opener does nothing, so no browser starts during a test. The addresses asked for are
    // still recorded, and the list is emptied so that counts start from zero.
    engine::Os::SetAddressOpener([](const std::string&) {});
    engine::Os::ClearOpenedAddresses();
    // The time scale and the DataController_ values are static and outlive a fixture, so a test
    // that paused the game would otherwise affect the next one.
    engine::Time::SetTimeScale(1);
    DataController_::ResetToLaunchValues();
    settings.Set(platform::BuildSettings::kWebServer, "https://flapstrike.example");
    settings.Set(platform::BuildSettings::kLeaderboardId, "best-scores");
    platform::ServiceSet s;
    // The set holds plain pointers to members of this fixture, which keeps ownership of the fakes.
    // A test can therefore script a fake or read it back while the game is using it.
    s.settings = &settings;
    s.analytics = &analytics;
    s.review = &review;
    s.games = &games;
    s.remoteConfig = &remoteConfig;
    s.rewardedVideo = &rewardedVideo;
    services_ = std::make_unique<platform::ScopedServices>(s);
    engine::RegisterEngineComponents();
    game::RegisterGameComponents();
    // Done here and not at launch, so that a test can take a resource away before the game starts.
    WriteResources();
}

GameSceneFixture::~GameSceneFixture() {
    // The order matters: the run goes while the services are still installed, and the static
    // values are reset only after it, so nothing written during its teardown leaks into the next
    // test.
    run_.reset();
    services_.reset();
    engine::Time::SetTimeScale(1);
    DataController_::ResetToLaunchValues();
    std::error_code ec;
    // The error code overload is used because an exception leaving a destructor would end the test
    // program. Symbolic links are removed as links and not followed, so the built assets stay.
    std::filesystem::remove_all(root_, ec);
}

void GameSceneFixture::WriteResources() {
    const std::filesystem::path assets = root_ / "assets";
    std::filesystem::create_directories(assets);
    // A symbolic link stores the path it is given, and a relative one would be resolved from the
    // link's own folder, so this needs to be an absolute path.
    const std::filesystem::path built = FLAPSTRIKE_TEST_ASSET_DIR;
    for (const char* dir : {"Fonts", "Art"}) std::filesystem::create_directory_symlink(built / dir, assets / dir);
    // Sounds are linked one by one so a test can take a single one away.
    for (const auto& e : std::filesystem::recursive_directory_iterator(built / "Audio")) {
        if (!e.is_regular_file()) continue;
        // The path is taken relative to the built root, not to its Audio folder, so the "Audio/"
        // prefix survives and resource paths such as "Audio/ButtonClick2" keep working.
        const std::filesystem::path target = assets / std::filesystem::relative(e.path(), built);
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::create_symlink(e.path(), target);
    }
    // Prefabs are bare objects with only a name, except the arrow, which also gets its tag and a
    // body.
    for (const char* name : kPrefabs) {
        json object = {{"name", name}};
        if (std::string_view(name) == "Arrow") {
            object["tag"] = "Arrow";
            object["components"] = {{{"kind", "RigidBody2D"}, {"bodyType", "Kinematic"}}};
        }
        WriteFile(assets / "Prefabs" / (std::string(name) + ".json"), json{{"object", object}}.dump());
    }
    // These file names have to match the controller paths in DefaultScene, for example
    // "Animators/GameUI" for this one.
    WriteFile(assets / "Animators/GameUI.json", kGameUIController);
    WriteFile(assets / "Animators/GameOverArrow.json", kTriggersOnly);
    WriteFile(assets / "Animators/Tutorial.json", kTriggersOnly);
    WriteFile(assets / "Animators/Fader.json", kTriggersOnly);
    WriteFile(assets / "Animators/Feathers.json", kTriggersOnly);
    WriteFile(assets / "Animators/Bird.json", kBirdController);
}

// For a sound the path names a link, so only the link is deleted and the built file stays; prefabs
// and animators are files of the scratch folder. Art and Fonts are linked as whole folders, so
// they are not for use with this. A path that does not exist is ignored without an error.
void GameSceneFixture::RemoveResource(const std::string& relativePath) {
    std::filesystem::remove(root_ / "assets" / relativePath);
}

bool GameSceneFixture::RemoveObject(std::string_view name) { return RemoveIn(scene["objects"], name); }

// The pointer is null when nothing matches. Adding to or removing from the array that holds the
// object can invalidate it, so look it up again after such an edit.
nlohmann::json* GameSceneFixture::FindInScene(std::string_view name) { return FindIn(scene["objects"], name); }

void GameSceneFixture::PlayerPastFirstLaunch(int coins) {
    PlayerData d;
    d._hasSeenConsentForm_ = true;
    d._hasTutPlayed_ = true;
    d._playerCoins_ = coins;
    d._purchasedSkinList_ = StartingPurchasedSkinList();
    d._selectedSkin_ = "DefaultBirdSpriteSheet";
    d._language = "english";
    d._lastDailyRewardClaim = DataController_::InitialDailyRewardClaim();
    d._dailyRewardClaims = 5;
    // A failed ASSERT returns from this function only; the calling test is marked as failed but
    // carries on with its next line.
    ASSERT_TRUE(PlayerSaveFile((data_ / PlayerSaveFile::kFileName).string()).Save(d).ok);
}

void GameSceneFixture::Launch() { Start(nullptr); }

void GameSceneFixture::LaunchTitle(const nlohmann::json& titleScene) { Start(&titleScene); }

// The scene is written afresh on every start, so edits made between two launches show up in the
// second. The data folder is left alone, which lets a relaunch find the save of the run before.
void GameSceneFixture::Start(const nlohmann::json* titleScene) {
    const std::filesystem::path assets = root_ / "assets";
    WriteFile(assets / "Scenes/build.json",
              json{{"scenes", titleScene ? json{"Title", "Game"} : json{"Game"}}}.dump());
    WriteFile(assets / "Scenes/Game.json", scene.dump(1));
    // After a relaunch without a title, an earlier Title.json may still be on disk, but the build
    // list no longer names it.
    if (titleScene) WriteFile(assets / "Scenes/Title.json", titleScene->dump(1));
    StartApp(assets, titleScene ? "Title" : "Game");
}

// Reads the built folder directly, so edits to the scene document and removed scratch resources
// have no effect here. Saves still go to the scratch data folder.
void GameSceneFixture::LaunchBuiltContent(std::string_view firstScene) { StartApp(FLAPSTRIKE_TEST_ASSET_DIR, firstScene); }

void GameSceneFixture::StartApp(const std::filesystem::path& assets, std::string_view firstScene) {
    engine::AppConfig config;
    config.width = kWidth;
    config.height = kHeight;
    config.assets = assets;
    config.dataDir = data_;
    // A fixed seed makes random choices repeat from one test run to the next.
    config.seed = 7;
    config.seeded = true;
    run_.reset();  // a relaunch: the previous run ends before the next one starts
    run_ = std::make_unique<engine::HeadlessRun>(config);
    engine::InstallStandardSystems(run_->app());
    // The services are polled ahead of each frame, so a test has to step frames for their pending
    // results to come in.
    run_->app().SetBeforeFrame([](engine::Application&) { platform::Services::Poll(); });
    // No frame has been stepped when this returns, which is why tests step a few before they look
    // at the scene.
    ASSERT_TRUE(run_->app().scenes().LoadNow(firstScene));
}

engine::SceneObject* GameSceneFixture::Find(std::string_view name) const { return run_->world().Find(name); }

// Presses the button directly, without going through a screen position, so unlike TapOn it does
// not notice a panel lying over the button or a hidden canvas. A missing object, an object without
// a button and a disabled button all give false.
bool GameSceneFixture::Click(std::string_view buttonName) {
    engine::SceneObject* o = Find(buttonName);
    engine::Button* b = o ? o->GetComponent<engine::Button>() : nullptr;
    if (!b || !b->IsInteractable()) return false;
    b->Press();
    return true;
}

engine::Vec2 GameSceneFixture::ScreenPointOf(std::string_view name) const { return ScreenPointOf(Find(name)); }

engine::Vec2 GameSceneFixture::ScreenPointOf(const engine::SceneObject* o) const {
    engine::RectTransform* r = o ? engine::RectTransform::Of(*o) : nullptr;
    const engine::Camera* camera = engine::Camera::main();
    // The fallback is itself a valid screen point, the bottom-left corner, so tapping an element
    // that was not found taps there and reports nothing.
    if (!r || !camera) return {0, 0};
    engine::Vec3 corners[4];
    r->GetWorldCorners(corners);
    // Corners 0 and 2 lie diagonally opposite, so their midpoint is the centre even for a rotated
    // element: (1, 1) and (3, 2) give (2, 1.5).
    const engine::Vec3 centre = (corners[0] + corners[2]) * 0.5f;
    const engine::Vec3 screen = camera->WorldToScreenPoint(centre);
    return {screen.x, screen.y};
}

// Compares the full resource path exactly and counts every start, repeats included. Without an
// audio system the answer is 0, the same as for a sound that never played.
int GameSceneFixture::Plays(std::string_view clip) const {
    const engine::AudioSystem* audio = run_->app().GetSystem<engine::AudioSystem>();
    if (!audio) return 0;
    int n = 0;
    for (const engine::AudioPlay& p : audio->plays()) n += p.clip == clip ? 1 : 0;
    return n;
}

// A missing canvas counts as not shown. Only the canvas's own switch is read, not whether its
// object is active.
bool Shown(engine::Canvas* c) { return c && c->enabled(); }

// The object must exist and carry a button; use Click where either may be absent.
bool Interactable(engine::SceneObject* o) { return o->GetComponent<engine::Button>()->interactable(); }
