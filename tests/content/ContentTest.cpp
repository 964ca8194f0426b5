// The built content against what the game's code looks up in it: the title and game scenes and
// every template, loaded headless with the engine's component kinds. The game's own kinds are
// checked in the scene files (GameKinds.h); the game code itself does not run here.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GameKinds.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/app/Headless.h"
#include "engine/app/SceneManager.h"
#include "engine/app/StandardSystems.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRef.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Toggle.h"

using namespace engine;
using nlohmann::json;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr float kStrip = 19.2f;

const std::vector<std::string> kSkins = {
    "DefaultBirdSpriteSheet", "DiscoBirdSpriteSheet", "SirBirdSpriteSheet",   "NinjaBirdSpriteSheet",
    "PirateBirdSpriteSheet",  "ArmyBirdSpriteSheet",  "AviatorBirdSpriteSheet", "GradBirdSpriteSheet",
    "DoctorBirdSpriteSheet",  "NudeBirdSpriteSheet",  "PunkBirdSpriteSheet",  "WizardBirdSpriteSheet",
    "PrincessBirdSpriteSheet", "KingBirdSpriteSheet"};
const std::vector<std::string> kSkinsForCoins = {
    "NudeBirdSpriteSheet", "AviatorBirdSpriteSheet", "SirBirdSpriteSheet", "GradBirdSpriteSheet",
    "NinjaBirdSpriteSheet", "ArmyBirdSpriteSheet", "PrincessBirdSpriteSheet", "PirateBirdSpriteSheet",
    "PunkBirdSpriteSheet", "WizardBirdSpriteSheet"};
const std::vector<std::string> kTemplates = {
    "Arrow", "EggTokenHolder", "LightningEggToken", "Egg", "AirFlapAnimationObject", "AirArrowAnimationObject", "Coin",
    "GameOverCoin", "KillStreak1", "KillStreak2", "KillStreak3", "KillStreak4", "KillStreak5", "EnemyLevelUp",
    "Cloud1", "Cloud2", "Cloud3"};

json ReadJson(const std::string& relative) {
    std::ifstream in(std::string(FLAPSTRIKE_TEST_ASSET_DIR) + "/" + relative);
    return json::parse(in, nullptr, false);
}

const json* FindDescription(const json& list, std::string_view name) {
    if (!list.is_array()) return nullptr;
    for (const json& o : list) {
        if (o.value("name", std::string()) == name) return &o;
        if (const json* f = o.contains("children") ? FindDescription(o["children"], name) : nullptr) return f;
    }
    return nullptr;
}

template <class T>
T* Get(const SceneObject* o) {
    return o ? o->GetComponent<T>() : nullptr;
}

SceneObject* Child(const SceneObject* o, std::string_view path) {
    Transform* t = o ? o->transform().Find(path) : nullptr;
    return t ? &t->object() : nullptr;
}

bool ControllerHas(const Animator* a, std::string_view name, AnimatorParameterType type) {
    if (!a || !a->runtimeAnimatorController()) return false;
    const AnimatorController& c = *a->runtimeAnimatorController();
    const int i = c.FindParameter(AnimatorHash(name));
    return i >= 0 && c.parameters()[static_cast<std::size_t>(i)].type == type;
}

// The layer of the controller that has a state of that name, or -1.
int LayerOfState(const Animator* a, std::string_view state) {
    if (!a || !a->runtimeAnimatorController()) return -1;
    const auto& layers = a->runtimeAnimatorController()->layers();
    for (std::size_t l = 0; l < layers.size(); ++l) {
        if (layers[l].FindState(AnimatorHash(state)) >= 0) return static_cast<int>(l);
    }
    return -1;
}

// A scene built with the engine's kinds, and the log lines its loading wrote.
struct LoadedScene {
    std::string name;
    json doc;
    std::unique_ptr<HeadlessRun> run;
    std::vector<LogLine> loadLog;

    explicit LoadedScene(std::string sceneName) : name(std::move(sceneName)) {
        doc = ReadJson("Scenes/" + name + ".json");
        Time::SetTimeScale(1);
        RegisterEngineComponents();
        AppConfig config;
        config.width = kWidth;
        config.height = kHeight;
        config.assets = FLAPSTRIKE_TEST_ASSET_DIR;
        run = std::make_unique<HeadlessRun>(config);
        InstallStandardSystems(run->app());
        // The game's kinds are expected to be missing here; the lines are checked, not printed.
        stderrLevel = Log::StderrLevel();
        Log::SetStderrLevel(LogLevel::Off);
        loaded = run->app().scenes().LoadNow(name);
        Log::SetStderrLevel(stderrLevel);
        loadLog = Log::Captured();
    }
    ~LoadedScene() {
        run.reset();
        Time::SetTimeScale(1);
    }
    World& world() { return run->world(); }
    // What the game's registry does: the first active object of that name.
    SceneObject* Find(std::string_view n) { return world().Find(n); }
    bool loaded = false;
    LogLevel stderrLevel = LogLevel::Info;
};

class TitleScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() { scene_ = new LoadedScene("Title"); }
    static void TearDownTestSuite() {
        delete scene_;
        scene_ = nullptr;
    }
    LoadedScene& scene() { return *scene_; }
    SceneObject* Find(std::string_view n) { return scene_->Find(n); }
    static LoadedScene* scene_;
};
LoadedScene* TitleScene::scene_ = nullptr;

class GameScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() { scene_ = new LoadedScene("Game"); }
    static void TearDownTestSuite() {
        delete scene_;
        scene_ = nullptr;
    }
    LoadedScene& scene() { return *scene_; }
    SceneObject* Find(std::string_view n) { return scene_->Find(n); }
    static LoadedScene* scene_;
};
LoadedScene* GameScene::scene_ = nullptr;

// Screen rectangle of an interface element as drawn now (pixels, origin bottom-left).
Rect ScreenRect(const SceneObject& o) {
    Rect r{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    const RectTransform* rt = RectTransform::Of(o);
    Canvas* canvas = rt ? rt->canvas() : nullptr;
    if (!rt || !canvas) return r;
    Vec3 corners[4];
    rt->GetWorldCorners(corners);
    // Camera canvases are drawn where the camera is; compare in the canvas's own plane.
    const Canvas* root = canvas->rootCanvas();
    const float k = static_cast<float>(kHeight) / Canvas::kReferenceHeight;
    for (const Vec3& c : corners) {
        const Vec3 local = root->transform().InverseTransformPoint(c);
        const Vec2 s{local.x * k + kWidth * 0.5f, local.y * k + kHeight * 0.5f};
        r.min = glm::min(r.min, s);
        r.max = glm::max(r.max, s);
    }
    return r;
}

bool OnScreen(const SceneObject& o) {
    const Rect r = ScreenRect(o);
    return r.Overlaps(Rect{{0, 0}, {static_cast<float>(kWidth), static_cast<float>(kHeight)}}) && r.width() > 0;
}

Vec2 AnchoredOf(const SceneObject* o) {
    const RectTransform* r = o ? RectTransform::Of(*o) : nullptr;
    return r ? r->anchoredPosition() : Vec2{NAN, NAN};
}

// Places an element at an anchored position, as the game's slide routine leaves it.
void PlaceAt(SceneObject* o, Vec2 p) {
    if (RectTransform* r = o ? RectTransform::Of(*o) : nullptr) r->SetAnchoredPosition(p);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Loading

// Loading names nothing that is missing: no resource, sprite, layer or engine kind; the only
// kinds the loader cannot place are the game's own, and each of those is on its object.
void ExpectCleanLoad(LoadedScene& s) {
    ASSERT_TRUE(s.loaded) << s.name;
    std::set<std::string> allowed;
    for (const auto& p : content::kPlacedGameKinds) {
        if (p.scene != s.name) continue;
        allowed.insert("Unknown component kind \"" + std::string(p.kind) + "\" on " + std::string(p.object));
        const json* desc = FindDescription(s.doc["objects"], p.object);
        ASSERT_NE(desc, nullptr) << p.object;
        bool placed = false;
        for (const json& c : desc->value("components", json::array())) placed = placed || c.value("kind", "") == p.kind;
        EXPECT_TRUE(placed) << p.kind << " on " << p.object;
    }
    for (const LogLine& l : s.loadLog) {
        if (l.level == LogLevel::Info) continue;
        EXPECT_TRUE(allowed.count(l.text)) << s.name << ": " << l.text;
    }
}

TEST_F(TitleScene, LoadsWithNothingMissing) { ExpectCleanLoad(scene()); }
TEST_F(GameScene, LoadsWithNothingMissing) { ExpectCleanLoad(scene()); }

TEST(BuildList, TitleFirstThenGame) {
    const json b = ReadJson("Scenes/build.json");
    EXPECT_EQ(b["scenes"], json({"Title", "Game"}));
}

// ---------------------------------------------------------------------------------------------
// The title scene

TEST_F(TitleScene, IntroStartsOffScreenAndEndsOnScreen) {
    struct Slide {
        const char* name;
        Vec2 target;
    } slides[] = {{"BirdImage", {0, 332}}, {"BowsImage", {0, -121}}, {"ArrowImage", {0, 104}}, {"LoadingBar", {0, -382}}};
    for (const Slide& s : slides) {
        SceneObject* o = Find(s.name);
        ASSERT_NE(o, nullptr) << s.name;
        const Vec2 start = AnchoredOf(o);
        EXPECT_FALSE(OnScreen(*o)) << s.name << " starts in view";
        PlaceAt(o, s.target);
        EXPECT_TRUE(OnScreen(*o)) << s.name << " ends out of view";
        const Rect r = ScreenRect(*o);
        EXPECT_TRUE(r.min.x >= 0 && r.max.x <= kWidth && r.min.y >= 0 && r.max.y <= kHeight) << s.name << " is cut off";
        PlaceAt(o, start);
    }
    SceneObject* vs = Find("VsImage");
    ASSERT_NE(vs, nullptr);
    EXPECT_LT(vs->transform().localScale().x, 1.0f);
    EXPECT_TRUE(Get<Image>(vs) && Get<Image>(vs)->sprite());
}

TEST_F(TitleScene, OneSliderOnTheLoadingBarAndAnAudioPlayer) {
    const auto sliders = scene().world().FindComponents<Slider>();
    ASSERT_EQ(sliders.size(), 1u);
    EXPECT_EQ(sliders[0]->object().name(), "LoadingBar");
    EXPECT_NE(sliders[0]->fillRect(), nullptr);
    EXPECT_NE(Get<AudioSource>(Find("AudioPlayer")), nullptr);
    for (const char* clip : {"Audio/TitleSounds/Whoosh1", "Audio/TitleSounds/Whoosh2", "Audio/TitleSounds/Whoosh3",
                             "Audio/TitleSounds/Arrow_Hit"}) {
        EXPECT_NE(Resources::Load<AudioClip>(clip), nullptr) << clip;
    }
    EXPECT_NE(Camera::main(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The game scene: what the registry finds

TEST_F(GameScene, RegistryFindsEveryTextButtonToggleCanvasAndObject) {
    for (const char* n : {"TimerText", "HighScoreText", "GameOverScoreText", "EggCountText", "CoinCountText",
                          "GameOverTimeText", "Plus10Text", "Plus20Text", "Plus30Text", "Plus40Text", "Plus50Text"}) {
        EXPECT_NE(Get<TextField>(Find(n)), nullptr) << n;
    }
    for (const char* n : {"EggButton", "PlayButton", "ContinueButtonAd", "ContinueButtonCoin", "RestartButton", "HomeButton",
                          "TutorialButton", "CloseTutorialButton", "ShopButton", "CloseShopButton", "SettingsButton",
                          "CloseSettingsButton", "SkinSelectionButton", "CloseSkinSelectionButton", "LeaderboardButton",
                          "CloseWarningButton", "PrivacyConsentAgreeButton", "PrivacyConsentDisagreeButton",
                          "PrivacyPolicyButton", "PrivacyButton", "FeedbackButton", "SkinPurcahseConfirmationButton",
                          "SkinConfirmationCloseButton", "DoubleCoinsButton", "GoogleSignInButton",
                          "DailyRewardCollectButton", "CloseDoubleCoinsButton"}) {
        SceneObject* o = Find(n);
        EXPECT_TRUE(Get<Button>(o) && Get<Image>(o)) << n << " is not a button with an image";
    }
    // Without a sign-in the leaderboard button stays as the scene has it.
    EXPECT_FALSE(Get<Button>(Find("LeaderboardButton"))->interactable());
    for (const char* n : {"SFXToggle", "MusicToggle"}) EXPECT_NE(Get<Toggle>(Find(n)), nullptr) << n;
    for (const char* n : {"MainMenu", "GameUI", "GameOverUI", "TutorialCanvas", "ShopCanvas", "SettingsCanvas",
                          "SkinSelectionCanvas", "PrivacyConsentCanvas", "InternetConnectionWarningCanvas",
                          "TransitionCanvas", "DailyRewardsCanvas"}) {
        EXPECT_NE(Get<Canvas>(Find(n)), nullptr) << n;
    }
    for (const char* n : {"GameOverImage", "GameOverBottomUI", "MainMenuImage", "MainMenuBottomUI", "NewHighScoreImage",
                          "BackGround", "TapHereImage", "Plus10Image", "Plus20Image", "Plus30Image", "Plus40Image",
                          "Plus50Image", "SkinPurchaseConfirmationImage", "SkinPurchaseConfirmationSkinImage",
                          "DoubleCoinsImage", "ContinueTextSignPost", "DailyRewardTitle", "DailyRewardSignPost",
                          "DailyRewardImages", "GameOverCoinMarker", "PanelFader"}) {
        EXPECT_NE(Find(n), nullptr) << n;
    }
    EXPECT_NE(Resources::Load<Sprite>("Art/UI/Purchased_Button"), nullptr);
    // The tally walks these five in level order, each text inside its image.
    for (int pts = 10; pts <= 50; pts += 10) {
        const std::string s = std::to_string(pts);
        EXPECT_EQ(Child(Find("Plus" + s + "Image"), "Plus" + s + "Text"), Find("Plus" + s + "Text")) << pts;
    }
    // The end-of-round drum roll plays on the end-of-round image, the egg drop on the egg button.
    EXPECT_NE(Get<AudioSource>(Find("GameOverImage")), nullptr);
    EXPECT_NE(Get<AudioSource>(Find("EggButton")), nullptr);
    // The double-coins and continue buttons live inside their panels, which show and hide them.
    EXPECT_NE(Child(Find("DoubleCoinsImage"), "DoubleCoinsButton"), nullptr);
    EXPECT_NE(Child(Find("ContinueTextSignPost"), "ContinueButtonAd"), nullptr);
}

TEST_F(GameScene, EveryResourceTheRegistryLoadsExists) {
    for (const std::string& t : kTemplates) EXPECT_NE(Resources::Load<Template>("Prefabs/" + t), nullptr) << t;
    for (const char* clip : {"Audio/ArrowShootSound", "Audio/ArrowHitSound", "Audio/FlapSound", "Audio/EggCollectionSound",
                             "Audio/EggDropSound", "Audio/EnemyActiveSound", "Audio/EnemyUpgrade1Sound",
                             "Audio/EnemyUpgrade2Sound", "Audio/EnemyUpgrade3Sound", "Audio/CoinCollection",
                             "Audio/ButtonClick2", "Audio/Lightning_SoundFX", "Audio/HighScoreSound", "Audio/DeathSound",
                             "Audio/ArrowThud", "Audio/EggSplatSound", "Audio/DrumRoll/DrumRollStart",
                             "Audio/DrumRoll/DrumRollMiddle", "Audio/DrumRoll/DrumRollEnd", "Audio/PurchaseSound",
                             "Audio/NotEnoughCoinsSound"}) {
        EXPECT_NE(Resources::Load<AudioClip>(clip), nullptr) << clip;
    }
    // The toggle sprites are the settings sheet's sixth and seventh.
    const SpriteSheet* settings = Resources::Load<SpriteSheet>("Art/UI/Settings");
    ASSERT_NE(settings, nullptr);
    ASSERT_GE(settings->size(), 7u);
    EXPECT_EQ(settings->at(5)->name(), "ToggleOn");
    EXPECT_EQ(settings->at(6)->name(), "ToggleOff");
    EXPECT_EQ(Get<Image>(Find("SFXToggle"))->sprite()->name(), "ToggleOff");
    // Every skin has the default sheet's frames, the shop's "RightIdle" among them.
    const SpriteSheet* def = Resources::Load<SpriteSheet>("Art/Skins/DefaultBirdSpriteSheet");
    ASSERT_NE(def, nullptr);
    for (const std::string& skin : kSkins) {
        const SpriteSheet* s = Resources::Load<SpriteSheet>("Art/Skins/" + skin);
        ASSERT_NE(s, nullptr) << skin;
        EXPECT_NE(s->Find("RightIdle"), nullptr) << skin;
        for (const auto& frame : def->sprites()) EXPECT_NE(s->Find(frame->name()), nullptr) << skin << " " << frame->name();
    }
    // The music loops on its own object.
    SceneObject* music = scene().world().FindWithTag("MusicPlayer");
    ASSERT_NE(music, nullptr);
    const AudioSource* src = Get<AudioSource>(music);
    ASSERT_TRUE(src && src->clip());
    EXPECT_TRUE(src->loop());
    EXPECT_LE(src->volume(), 0.5f);
}

TEST_F(GameScene, TheMainCameraHostsTheRegistry) {
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->orthographicSize(), 5.4f);
    EXPECT_EQ(cam->object().name(), "Main Camera");
    EXPECT_EQ(cam->transform().position().y, 0.0f);
    // The registry's own object plays the default sounds.
    EXPECT_NE(Get<AudioSource>(&cam->object()), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The bird, the archers and the world

TEST_F(GameScene, BirdHasItsBodyAnimatorChildrenAndSideTriggers) {
    SceneObject* bird = Find("Player");
    ASSERT_NE(bird, nullptr);
    EXPECT_EQ(bird->tag(), "Player");
    const RigidBody2D* rb = Get<RigidBody2D>(bird);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->bodyType(), BodyType::Dynamic);
    const Collider2D* body = Get<CircleCollider2D>(bird);
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->isTrigger());
    EXPECT_NE(Get<AudioSource>(bird), nullptr);
    EXPECT_NE(Get<SpriteRenderer>(bird), nullptr);
    EXPECT_EQ(bird->transform().position(), Vec3(0, 2, 0));
    ASSERT_GE(bird->transform().childCount(), 1);
    const Animator* anim = Get<Animator>(bird);
    for (const char* b : {"isPlayerAlive", "PlayerMovingRight", "GameStarted", "PlayerKilledEnemy", "isPlayerWorried",
                          "isPlayerReallyWorried", "isPlayerDetermined"}) {
        EXPECT_TRUE(ControllerHas(anim, b, AnimatorParameterType::Bool)) << b;
    }
    EXPECT_TRUE(ControllerHas(anim, "OnClick", AnimatorParameterType::Trigger));
    SceneObject* air = Child(bird, "AirSpawnPoint");
    ASSERT_NE(air, nullptr);
    EXPECT_FLOAT_EQ(air->transform().localPosition().x, -1.5f);
    EXPECT_TRUE(ControllerHas(Get<Animator>(Child(bird, "FeathersAnimation")), "PlayerHit", AnimatorParameterType::Trigger));
    // One trigger per facing side, on children of the bird.
    const json* desc = FindDescription(scene().doc["objects"], "Player");
    ASSERT_NE(desc, nullptr);
    std::map<std::string, float> sides;
    for (const json& c : (*desc)["children"]) {
        for (const json& k : c.value("components", json::array())) {
            const std::string kind = k.value("kind", "");
            if (kind == "PlayerColliderScriptLeft" || kind == "PlayerColliderScriptRight") {
                SceneObject* o = Child(bird, c["name"].get<std::string>());
                const BoxCollider2D* box = Get<BoxCollider2D>(o);
                ASSERT_NE(box, nullptr) << kind;
                EXPECT_TRUE(box->isTrigger());
                sides[kind] = o->transform().localPosition().x + box->offset().x;
            }
        }
    }
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_LT(sides["PlayerColliderScriptLeft"], 0);
    EXPECT_GT(sides["PlayerColliderScriptRight"], 0);
}

TEST_F(GameScene, SevenArchersRestDownWithTheBowFirstAndItsRendererSecond) {
    const auto archers = scene().world().FindAllWithTag("Enemy");
    ASSERT_EQ(archers.size(), 7u);
    // The first archer of a round is the middle one of the search order: it stands at the centre.
    EXPECT_NEAR(archers[3]->transform().position().x, 0.0f, 1e-4f);
    for (SceneObject* a : archers) {
        SCOPED_TRACE(a->name());
        EXPECT_LT(a->transform().localPosition().y, 0.5f);
        ASSERT_GE(a->transform().childCount(), 1);
        const SceneObject& bow = a->transform().GetChild(0)->object();
        std::vector<SpriteRenderer*> renderers;
        a->GetComponentsInChildren(renderers, true);
        ASSERT_GE(renderers.size(), 2u);
        EXPECT_EQ(&renderers[0]->object(), a);
        EXPECT_TRUE(renderers[1]->object().transform().IsChildOf(bow.transform()) || &renderers[1]->object() == &bow);
        // An arrow loaded 3.7 units up the bow's axis lands between its string and its tip.
        const float loaded = 3.7f * bow.transform().localScale().y;
        EXPECT_GT(loaded, 0.1f);
        EXPECT_LT(loaded, 0.5f);
        for (const char* c : {"ScoreTextSpawn", "LightningBoltAnimationObject", "LightningOrbAnimationObject"}) {
            EXPECT_NE(Child(a, c), nullptr) << c;
        }
        EXPECT_NE(Get<AudioSource>(a), nullptr);
        EXPECT_NE(Get<BoxCollider2D>(a), nullptr);
        const Animator* anim = Get<Animator>(a);
        for (const char* t : {"SpawnEnemy", "EnemyDeath", "BowReset", "ResetAnimation", "Reload", "LoadArrow", "FastReload",
                              "ShootArrow", "Explode", "BallistaFirstUpgrade", "BallistaSecondUpgrade",
                              "BallistaThirdUpgrade", "PlayLightningBolt", "PlayLightningOrb"}) {
            EXPECT_TRUE(ControllerHas(anim, t, AnimatorParameterType::Trigger)) << t;
        }
    }
}

TEST_F(GameScene, TaggedObjectsOfTheWorld) {
    World& w = scene().world();
    SceneObject* ground = w.FindWithTag("BarrierGround");
    ASSERT_NE(ground, nullptr);
    EXPECT_NE(Get<AudioSource>(ground), nullptr);
    ASSERT_NE(Get<BoxCollider2D>(ground), nullptr);
    EXPECT_FALSE(Get<BoxCollider2D>(ground)->isTrigger());
    const auto edges = w.FindAllWithTag("Barrier");
    ASSERT_EQ(edges.size(), 2u);
    std::vector<float> xs;
    for (SceneObject* e : edges) {
        ASSERT_NE(Get<BoxCollider2D>(e), nullptr);
        EXPECT_TRUE(Get<BoxCollider2D>(e)->isTrigger());
        xs.push_back(e->transform().position().x);
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_FLOAT_EQ(xs[0], -kStrip / 2);
    EXPECT_FLOAT_EQ(xs[1], kStrip / 2);
    EXPECT_GE(w.FindAllWithTag("SpawnPoint").size(), 12u);
    for (SceneObject* p : w.FindAllWithTag("SpawnPoint")) {
        const Vec3 at = p->transform().position();
        EXPECT_TRUE(std::abs(at.x) < kStrip / 2 - 1 && at.y > -3.5f && at.y < 4.3f) << p->name() << " is not in the sky";
    }
    // Kill zones destroy what they touch; they sit far outside the play area.
    int zones = 0;
    for (const json* z : {FindDescription(scene().doc["objects"], "KillZoneBottom"), FindDescription(scene().doc["objects"], "KillZoneLeft"),
                          FindDescription(scene().doc["objects"], "KillZoneRight")}) {
        ASSERT_NE(z, nullptr);
        SceneObject* o = Find((*z)["name"].get<std::string>());
        ASSERT_TRUE(Get<BoxCollider2D>(o) && Get<BoxCollider2D>(o)->isTrigger());
        const Vec3 at = o->transform().position();
        EXPECT_TRUE(std::abs(at.x) > 1.5f * kStrip || at.y < -10) << o->name();
        ++zones;
    }
    EXPECT_EQ(zones, 3);
}

TEST_F(GameScene, CloudsAreNumberedWithAClonePoolAndATeleporter) {
    const auto clouds = scene().world().FindAllWithTag("Cloud");
    ASSERT_GE(clouds.size(), 3u);
    for (SceneObject* c : clouds) {
        SCOPED_TRACE(c->name());
        ASSERT_EQ(c->name().rfind("Cloud", 0), 0u);
        const std::string number = c->name().substr(5);
        ASSERT_FALSE(number.empty());
        ASSERT_TRUE(std::all_of(number.begin(), number.end(), ::isdigit));
        // The clone comes from the pool named like the cloud and must look the same.
        const Template* pool = Resources::Load<Template>("Prefabs/" + c->name());
        ASSERT_NE(pool, nullptr);
        SceneObject* clone = Instantiate(*pool);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->transform().childCount(), 0) << "a clone with a teleporter wraps again at once";
        const SpriteRenderer* a = Get<SpriteRenderer>(c);
        const SpriteRenderer* b = Get<SpriteRenderer>(clone);
        ASSERT_TRUE(a && b && a->sprite() && b->sprite());
        EXPECT_TRUE(*a->sprite() == *b->sprite());
        EXPECT_EQ(c->transform().localScale(), clone->transform().localScale());
        EXPECT_EQ(a->sortingOrder(), b->sortingOrder());
        scene().world().Destroy(clone);
        // The first child, a circle trigger at the cloud's centre, meets the edge strips; a
        // kinematic body makes the engine report the overlap.
        ASSERT_GE(c->transform().childCount(), 1);
        const SceneObject& tele = c->transform().GetChild(0)->object();
        ASSERT_NE(Get<CircleCollider2D>(&tele), nullptr);
        EXPECT_TRUE(Get<CircleCollider2D>(&tele)->isTrigger());
        EXPECT_EQ(tele.transform().localPosition(), Vec3(0, 0, 0));
        ASSERT_NE(Get<RigidBody2D>(c), nullptr);
        EXPECT_EQ(Get<RigidBody2D>(c)->bodyType(), BodyType::Kinematic);
    }
    scene().world().FlushDestroyed();
}

// The camera jumps 19.2 units when the bird wraps: the sky and the ground repeat with that period
// beyond both edges.
TEST_F(GameScene, BackgroundRepeatsEvery19Point2Units) {
    for (const char* holder : {"BackGround", "Ground"}) {
        SceneObject* h = Find(holder);
        ASSERT_NE(h, nullptr);
        std::map<std::string, std::vector<float>> bySprite;
        for (const Transform* t : h->transform().children()) {
            const SpriteRenderer* r = Get<SpriteRenderer>(&t->object());
            if (!r || !r->sprite() || r->sprite()->name() == "White") continue;
            Vec2 c[4];
            ASSERT_TRUE(r->WorldCorners(c));
            EXPECT_NEAR(c[2].x - c[0].x, kStrip, 1e-3f) << t->object().name();
            bySprite[r->sprite()->name()].push_back(t->position().x);
        }
        ASSERT_FALSE(bySprite.empty()) << holder;
        for (auto& [name, xs] : bySprite) {
            std::sort(xs.begin(), xs.end());
            ASSERT_EQ(xs.size(), 3u) << name;
            EXPECT_NEAR(xs[0], -kStrip, 1e-4f) << name;
            EXPECT_NEAR(xs[1], 0, 1e-4f) << name;
            EXPECT_NEAR(xs[2], kStrip, 1e-4f) << name;
        }
    }
    const Animator* sky = Get<Animator>(Find("BackGround"));
    for (const char* t : {"TriggerDarkening", "LightningStrike", "LightUpBackGround"}) {
        EXPECT_TRUE(ControllerHas(sky, t, AnimatorParameterType::Trigger)) << t;
    }
}

// Which layers touch: the bird dies on the ground and archers and catches arrows and pickups, eggs
// pass it, and the kill zones never meet a pooled object (destroying one would leave its pool
// pointing at nothing).
TEST_F(GameScene, LayerMatrixMatchesTheContacts) {
    auto touch = [](const char* a, const char* b) {
        return !Physics2D::GetIgnoreLayerCollision(Layers::NameToLayer(a), Layers::NameToLayer(b));
    };
    struct Pair {
        const char* a;
        const char* b;
        bool touches;
    } pairs[] = {{"Player", "Ground", true},  {"Player", "Enemy", true},  {"Player", "Arrow", true},
                 {"Player", "Pickup", true},  {"Player", "Egg", false},   {"Arrow", "Ground", true},
                 {"Arrow", "Barrier", true},  {"Arrow", "Arrow", false},  {"Arrow", "Enemy", false},
                 {"Egg", "Enemy", true},      {"Egg", "Ground", true},    {"Egg", "Egg", false},
                 {"Cloud", "Barrier", true},  {"Cloud", "Cloud", false}};
    for (const Pair& p : pairs) EXPECT_EQ(touch(p.a, p.b), p.touches) << p.a << " / " << p.b;
    const int zone = Layers::NameToLayer("KillZone");
    ASSERT_GE(zone, 0);
    for (const std::string& t : kTemplates) {
        SceneObject* copy = Instantiate(*Resources::Load<Template>("Prefabs/" + t));
        std::vector<Collider2D*> colliders;
        copy->GetComponentsInChildren(colliders, true);
        for (const Collider2D* c : colliders) {
            EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(zone, c->object().layer())) << t << " meets the kill zones";
        }
        scene().world().Destroy(copy);
    }
    scene().world().FlushDestroyed();
}

// ---------------------------------------------------------------------------------------------
// The interface

TEST_F(GameScene, ScreensStartWhereTheControllerExpectsThem) {
    // The first screen is the round controller's choice: only the in-round canvas and the fader
    // are drawn before it.
    for (const char* n : {"MainMenu", "GameOverUI", "TutorialCanvas", "ShopCanvas", "SettingsCanvas", "SkinSelectionCanvas",
                          "PrivacyConsentCanvas", "InternetConnectionWarningCanvas", "TransitionCanvas", "DailyRewardsCanvas"}) {
        EXPECT_FALSE(Get<Canvas>(Find(n))->enabled()) << n;
    }
    EXPECT_TRUE(Get<Canvas>(Find("GameUI"))->enabled());
    struct Spot {
        const char* name;
        Vec2 start;   // as the scene has it
        Vec2 shown;   // where the controller slides it in
    } spots[] = {
        {"MainMenuImage", {0, 1200}, {0, 0}},        {"MainMenuBottomUI", {0, -700}, {0, 0}},
        {"GameOverBottomUI", {-100, -600}, {-100, 100}}, {"DoubleCoinsImage", {-183, 594}, {-222, 80}},
    };
    for (const Spot& s : spots) {
        SceneObject* o = Find(s.name);
        ASSERT_NE(o, nullptr) << s.name;
        EXPECT_EQ(AnchoredOf(o), s.start) << s.name;
        std::vector<Image*> parts;
        o->GetComponentsInChildren(parts);
        ASSERT_FALSE(parts.empty()) << s.name;
        for (Image* i : parts) EXPECT_FALSE(OnScreen(i->object())) << i->object().name() << " shows before " << s.name << " slides in";
        PlaceAt(o, s.shown);
        bool seen = false;
        for (Image* i : parts) seen = seen || OnScreen(i->object());
        EXPECT_TRUE(seen) << s.name << " stays out of view when shown";
        PlaceAt(o, s.start);
    }
    // The end-of-round layout starts reset: the title image at scale 0, the arrows hidden, the
    // round time off; the bonus images are active so the registry finds them.
    EXPECT_EQ(Find("GameOverImage")->transform().localScale(), Vec3(0, 0, 1));
    for (const char* a : {"Arrow1", "Arrow2"}) {
        SceneObject* arrow = Child(Find("GameOverImage"), a);
        ASSERT_NE(arrow, nullptr) << a;
        EXPECT_FALSE(Get<Image>(arrow)->enabled()) << a;
        const Animator* anim = Get<Animator>(arrow);
        EXPECT_TRUE(ControllerHas(anim, "ResetArrow", AnimatorParameterType::Bool)) << a;
        EXPECT_TRUE(ControllerHas(anim, "FireGameOverArrow", AnimatorParameterType::Trigger)) << a;
    }
    EXPECT_FALSE(Get<TextField>(Find("GameOverTimeText"))->enabled());
    // The daily-rewards parts slide in from out of view.
    for (const char* n : {"DailyRewardTitle", "DailyRewardImages", "DailyRewardSignPost"}) {
        EXPECT_FALSE(OnScreen(*Find(n))) << n;
    }
}

TEST_F(GameScene, AnimatorsHaveTheStatesAndTriggersTheCodeUses) {
    const Animator* ui = Get<Animator>(Find("GameUI"));
    for (const char* t : {"FadeIn", "FadeOut", "PlayCountDown", "PopEggText", "PopScoreText", "NotEnoughEggs", "PopCoinText"}) {
        EXPECT_TRUE(ControllerHas(ui, t, AnimatorParameterType::Trigger)) << t;
    }
    // Played by name on layer 1, and found by the first layer that has it.
    EXPECT_EQ(LayerOfState(ui, "CountDownIdle"), 1);
    EXPECT_EQ(LayerOfState(ui, "CountDownAnimation"), 1);
    ASSERT_NE(ui->runtimeAnimatorController()->FindClip("CountDownAnimation"), nullptr);
    EXPECT_GT(ui->runtimeAnimatorController()->FindClip("CountDownAnimation")->length(), 0.5f);
    const Animator* best = Get<Animator>(Find("NewHighScoreImage"));
    EXPECT_EQ(LayerOfState(best, "NewHighScoreText"), 0);
    EXPECT_TRUE(ControllerHas(best, "Reset", AnimatorParameterType::Trigger));
    EXPECT_TRUE(ControllerHas(best, "EmergeNewHighScoreText", AnimatorParameterType::Trigger));
    EXPECT_TRUE(ControllerHas(Get<Animator>(Find("TutorialCanvas")), "FadeIn", AnimatorParameterType::Trigger));
    const Animator* fader = Get<Animator>(Find("PanelFader"));
    EXPECT_TRUE(ControllerHas(fader, "FadeIn", AnimatorParameterType::Trigger));
    EXPECT_TRUE(ControllerHas(fader, "FadeOut", AnimatorParameterType::Trigger));
    EXPECT_NE(Canvas::FindNearest(*Find("PanelFader")), nullptr);
    EXPECT_TRUE(ControllerHas(Get<Animator>(Find("SkinPurchaseConfirmationImage")), "NotEnoughCoins",
                              AnimatorParameterType::Trigger));
    // A flap waits while the bird's base layer is in a state tagged "Animation".
    const Animator* bird = Get<Animator>(Find("Player"));
    bool tagged = false;
    for (const auto& s : bird->runtimeAnimatorController()->layers()[0].states) tagged = tagged || s.tag == "Animation";
    EXPECT_TRUE(tagged);
    for (const char* f : {"Fireworks(Rocket)", "Fireworks(Rocket)2"}) {
        const ParticleSystem* p = Get<ParticleSystem>(Find(f));
        ASSERT_NE(p, nullptr) << f;
        EXPECT_FALSE(p->isPlaying()) << f;
        EXPECT_NE(p->settings().sprite, nullptr) << f;
    }
}

// The words of the interface are the language sheet's; the scene shows the same sprites at their
// own size, so swapping them in changes nothing for English and every name it swaps exists.
TEST_F(GameScene, TranslatedImagesMatchTheEnglishSheet) {
    const SpriteSheet* words = Resources::Load<SpriteSheet>("Art/UI/Translations/english");
    ASSERT_NE(words, nullptr);
    struct Row {
        const char* target;
        const char* sprite;
    } rows[] = {{"PlayButton", "PlayButton"},          {"ShopButton", "ShopButton"},
                {"SettingsButton", "SettingsButton"},  {"FeedbackButton", "FeedbackButton"},
                {"PrivacyConsentAgreeButton", "PrivacyYesButton"}, {"PrivacyConsentDisagreeButton", "PrivacyNoButton"},
                {"PrivacyPolicyButton", "PrivacyButton"}, {"ContinueTextImage", "ContinueTitle"},
                {"GameOverTitle", "GameOverTitle"},    {"GoldStoreTitle", "GoldTitle"},
                {"HighScoreImage", "BestScoreImage"},  {"GameOverScoreImage", "ScoreImage"},
                {"SettingsTitle", "SettingsButton"}};
    auto check = [&](SceneObject* o, const char* sprite) {
        ASSERT_NE(o, nullptr) << sprite;
        const Sprite* s = words->Find(sprite);
        ASSERT_NE(s, nullptr) << sprite;
        const Image* img = Get<Image>(o);
        ASSERT_TRUE(img && img->sprite()) << o->name();
        EXPECT_TRUE(*img->sprite() == *s) << o->name();
        EXPECT_EQ(RectTransform::Of(*o)->size(), SpritePixelSize(s)) << o->name();
    };
    for (const Row& r : rows) check(Find(r.target), r.sprite);
    const auto titles = scene().world().FindAllWithTag("SkinStoreTitle");
    ASSERT_FALSE(titles.empty());
    for (SceneObject* t : titles) check(t, "SkinsTitle");
}

TEST_F(GameScene, ShopAndCarouselHaveAButtonPerSkin) {
    std::set<std::string> sold;
    for (SceneObject* b : scene().world().FindAllWithTag("ShopItemButton")) {
        EXPECT_TRUE(Get<Button>(b) && Get<Image>(b) && Get<Image>(b)->sprite()) << b->name();
        sold.insert(b->name());
    }
    EXPECT_EQ(sold, std::set<std::string>(kSkinsForCoins.begin(), kSkinsForCoins.end()));
    std::set<std::string> carousel;
    for (SceneObject* b : scene().world().FindAllWithTag("SkinSelectionButton")) {
        EXPECT_NE(Get<Button>(b), nullptr) << b->name();
        carousel.insert(b->name());
    }
    EXPECT_EQ(carousel, std::set<std::string>(kSkins.begin(), kSkins.end()));
    // The premium buttons are found by name under the shop: a button, an image and a text below.
    SceneObject* shop = Find("ShopCanvas");
    for (const char* premium : {"KingBirdSpriteSheet", "DoctorBirdSpriteSheet"}) {
        SceneObject* b = Find(premium);
        ASSERT_NE(b, nullptr) << premium;
        EXPECT_TRUE(b->transform().IsChildOf(shop->transform())) << premium << " is found outside the shop first";
        EXPECT_TRUE(Get<Button>(b) && Get<Image>(b)) << premium;
        std::vector<TextField*> texts;
        b->GetComponentsInChildren(texts);
        EXPECT_FALSE(texts.empty()) << premium;
    }
}

// The snapping page menus: "Panel" with its scroll view over "Panel/ScrollPanel", pages evenly
// spaced with page 0 at x 0, and a marker toggle per page inside the window.
TEST_F(GameScene, PageMenusHaveEvenlySpacedPagesAndAMarkerEach) {
    for (const char* canvas : {"TutorialCanvas", "ShopCanvas", "SkinSelectionCanvas"}) {
        SCOPED_TRACE(canvas);
        SceneObject* c = Find(canvas);
        SceneObject* panel = Child(c, "Panel");
        SceneObject* row = Child(c, "Panel/ScrollPanel");
        SceneObject* markers = Child(c, "Panel/MarkerPanel");
        ASSERT_TRUE(panel && row && markers);
        const ScrollView* sv = Get<ScrollView>(panel);
        ASSERT_NE(sv, nullptr);
        EXPECT_EQ(sv->content(), RectTransform::Of(*row));
        EXPECT_TRUE(sv->horizontal());
        EXPECT_FALSE(sv->vertical());
        const int pages = row->transform().childCount();
        ASSERT_GE(pages, 2);
        ASSERT_EQ(markers->transform().childCount(), pages);
        EXPECT_EQ(AnchoredOf(row).x, 0.0f);
        const float spacing = AnchoredOf(&row->transform().GetChild(1)->object()).x - AnchoredOf(&row->transform().GetChild(0)->object()).x;
        EXPECT_GT(spacing, 0);
        for (int i = 0; i < pages; ++i) {
            EXPECT_FLOAT_EQ(AnchoredOf(&row->transform().GetChild(i)->object()).x, static_cast<float>(i) * spacing) << i;
            const SceneObject& m = markers->transform().GetChild(i)->object();
            EXPECT_NE(Get<Toggle>(&m), nullptr) << i;
            // The window clips what lies outside it, markers included.
            const Rect w = ScreenRect(*panel);
            const Rect r = ScreenRect(m);
            EXPECT_TRUE(r.min.x >= w.min.x && r.max.x <= w.max.x && r.min.y >= w.min.y && r.max.y <= w.max.y) << i;
        }
        // The window takes the drag wherever the pointer is inside it.
        EXPECT_TRUE(Get<Image>(panel) && Get<Image>(panel)->raycastTarget());
    }
}

TEST_F(GameScene, DailyRewardPanelsHaveTheirSixImages) {
    for (int d = 1; d <= 5; ++d) {
        SceneObject* p = Find("Day" + std::to_string(d) + "RewardImage");
        ASSERT_NE(p, nullptr) << d;
        EXPECT_TRUE(p->transform().IsChildOf(Find("DailyRewardImages")->transform()));
        for (const char* c : {"NormalImage", "HighLightedImage", "CollectedImage", "RewardText", "RewardImage", "DayTitle"}) {
            EXPECT_NE(Get<Image>(Child(p, c)), nullptr) << d << " " << c;
        }
        // Not yet collected or highlighted: the reward manager marks them.
        EXPECT_FALSE(Get<Image>(Child(p, "HighLightedImage"))->enabled());
        EXPECT_FALSE(Get<Image>(Child(p, "CollectedImage"))->enabled());
    }
}

// ---------------------------------------------------------------------------------------------
// Behaviour of the content when the game drives it

class GameSceneRun : public ::testing::Test {
protected:
    LoadedScene scene{"Game"};
    SceneObject* Find(std::string_view n) { return scene.Find(n); }
    void Seconds(float s) { scene.run->StepSeconds(s); }
};

// During a round only the egg button is an interface element under the pointer: a tap anywhere
// else flaps the bird.
TEST_F(GameSceneRun, TapsOnTheRunningRoundReachTheBirdExceptOnTheEggAndPauseButtons) {
    Get<Animator>(Find("GameUI"))->SetTrigger("FadeIn");
    Seconds(1);
    EventSystem* events = EventSystem::current();
    ASSERT_NE(events, nullptr);
    std::vector<RaycastResult> hits;
    std::set<std::string> over;
    for (int y = 10; y < kHeight; y += 40) {
        for (int x = 10; x < kWidth; x += 40) {
            events->RaycastAll(Vec2(static_cast<float>(x), static_cast<float>(y)), hits);
            for (const RaycastResult& h : hits) over.insert(h.object->name());
        }
    }
    EXPECT_EQ(over, std::set<std::string>({"EggButton", "PanelFader", "PauseButton"}));
    // The fader blocks taps only while a fade runs; the round controller hides it after the first.
    Find("PanelFader")->SetActive(false);
    events->RaycastAll(Vec2(kWidth / 2.0f, kHeight / 2.0f), hits);
    EXPECT_TRUE(hits.empty());
    // The prompt and the in-round panels are on screen, the egg button inside the screen.
    for (const char* n : {"TapHereImage", "ScorePanel", "EggCounter", "EggButton", "CoinCounter", "PauseButton"}) {
        EXPECT_TRUE(OnScreen(*Find(n))) << n;
    }
    Get<Animator>(Find("GameUI"))->SetTrigger("FadeOut");
    Seconds(1);
    for (const char* n : {"TapHereImage", "ScorePanel", "EggCounter", "EggButton", "PauseButton"}) {
        EXPECT_FALSE(OnScreen(*Find(n))) << n;
    }
    EXPECT_TRUE(OnScreen(*Find("CoinCounter")));
}

// The resume countdown runs with the time scale at 0 and goes back to its idle state after it.
TEST_F(GameSceneRun, CountdownRunsInUnscaledTime) {
    Animator* ui = Get<Animator>(Find("GameUI"));
    Time::SetTimeScale(0);
    ui->SetTrigger("PlayCountDown");
    scene.run->Step(2);
    EXPECT_TRUE(ui->GetCurrentAnimatorStateInfo(1).IsName("CountDownAnimation"));
    const float length = ui->runtimeAnimatorController()->FindClip("CountDownAnimation")->length();
    Seconds(length + 0.1f);
    EXPECT_TRUE(ui->GetCurrentAnimatorStateInfo(1).IsName("CountDownIdle"));
    Time::SetTimeScale(1);
}

// The archer's rise lifts it to a local y of 0.5 or more within the second before its sound; the
// reset after death brings it back below.
TEST_F(GameSceneRun, ArchersRiseAboveAndSinkBelowTheRestHeight) {
    SceneObject* a = Find("Archer4");
    Animator* anim = Get<Animator>(a);
    anim->SetTrigger("SpawnEnemy");
    Seconds(1.05f);
    EXPECT_GE(a->transform().localPosition().y, 0.5f);
    anim->SetTrigger("EnemyDeath");
    Seconds(2);
    EXPECT_GE(a->transform().localPosition().y, 0.5f);
    anim->SetTrigger("BowReset");
    Seconds(2);
    EXPECT_LT(a->transform().localPosition().y, 0.5f);
    // Down behind the ground: nothing of it shows above the grass.
    std::vector<SpriteRenderer*> parts;
    a->GetComponentsInChildren(parts);
    const float grass = Find("Ground")->transform().position().y;
    for (const SpriteRenderer* r : parts) {
        if (!r->enabled()) continue;
        Vec2 c[4];
        ASSERT_TRUE(r->WorldCorners(c));
        for (const Vec2& p : c) EXPECT_LT(p.y, grass) << r->object().name();
    }
}

// A flap plays in a state tagged "Animation" and ends in one that is not, so the next tap waits
// only for the flap.
TEST_F(GameSceneRun, BirdFlapIsTaggedAndEnds) {
    Animator* bird = Get<Animator>(Find("Player"));
    bird->SetBool("isPlayerAlive", true);
    bird->SetTrigger("OnClick");
    scene.run->Step(1);
    EXPECT_TRUE(bird->GetCurrentAnimatorStateInfo(0).IsTag("Animation"));
    Seconds(0.5f);
    EXPECT_FALSE(bird->GetCurrentAnimatorStateInfo(0).IsTag("Animation"));
    // Dead only once a round has started.
    bird->SetBool("isPlayerAlive", false);
    scene.run->Step(2);
    EXPECT_FALSE(bird->GetCurrentAnimatorStateInfo(0).IsName("RightDead"));
    bird->SetBool("GameStarted", true);
    scene.run->Step(2);
    EXPECT_TRUE(bird->GetCurrentAnimatorStateInfo(0).IsName("RightDead"));
}

// ---------------------------------------------------------------------------------------------
// Templates

class Templates : public ::testing::Test {
protected:
    LoadedScene scene{"Title"};
    SceneObject* Make(const std::string& name) {
        const Template* t = Resources::Load<Template>("Prefabs/" + name);
        return t ? Instantiate(*t) : nullptr;
    }
};

TEST_F(Templates, EachCarriesTheTagsChildrenBodiesAndAnimatorsItsPoolNeeds) {
    const auto before = Log::Captured().size();
    SceneObject* arrow = Make("Arrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->tag(), "Arrow");
    EXPECT_NE(Get<RigidBody2D>(arrow), nullptr);
    ASSERT_NE(Get<CircleCollider2D>(arrow), nullptr);
    EXPECT_TRUE(Get<CircleCollider2D>(arrow)->isTrigger());
    EXPECT_NE(Get<SpriteRenderer>(arrow), nullptr);
    for (const char* c : {"Marker", "MarkerClone"}) {
        ASSERT_NE(Get<SpriteRenderer>(Child(arrow, c)), nullptr) << c;
        EXPECT_FALSE(Get<SpriteRenderer>(Child(arrow, c))->enabled()) << c;
    }
    EXPECT_NE(Child(arrow, "AirSpawnPoint"), nullptr);

    SceneObject* holder = Make("EggTokenHolder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(Get<Collider2D>(holder), nullptr);
    SceneObject* token = holder->transform().childCount() ? &holder->transform().GetChild(0)->object() : nullptr;
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->tag(), "EggToken");
    ASSERT_NE(Get<CircleCollider2D>(token), nullptr);
    EXPECT_TRUE(Get<CircleCollider2D>(token)->isTrigger());
    for (auto [name, tag] : {std::pair{"LightningEggToken", "LightningEgg"}, std::pair{"Coin", "Coin"}}) {
        SceneObject* o = Make(name);
        ASSERT_NE(o, nullptr) << name;
        EXPECT_EQ(o->tag(), tag);
        ASSERT_NE(Get<CircleCollider2D>(o), nullptr) << name;
        EXPECT_TRUE(Get<CircleCollider2D>(o)->isTrigger()) << name;
    }

    SceneObject* egg = Make("Egg");
    ASSERT_NE(egg, nullptr);
    ASSERT_NE(Get<RigidBody2D>(egg), nullptr);
    EXPECT_EQ(Get<RigidBody2D>(egg)->bodyType(), BodyType::Dynamic);
    // The clone egg is kinematic and must still meet the ground and the archers.
    EXPECT_TRUE(Get<RigidBody2D>(egg)->fullKinematicContacts());
    ASSERT_NE(Get<Collider2D>(egg), nullptr);
    EXPECT_FALSE(Get<Collider2D>(egg)->isTrigger());
    EXPECT_TRUE(ControllerHas(Get<Animator>(egg), "SplatEgg", AnimatorParameterType::Trigger));
    EXPECT_TRUE(ControllerHas(Get<Animator>(egg), "EggIdle", AnimatorParameterType::Trigger));

    // Floating texts: the first animator on the object or below it takes the trigger.
    for (int n = 1; n <= 5; ++n) {
        SceneObject* k = Make("KillStreak" + std::to_string(n));
        ASSERT_NE(k, nullptr) << n;
        EXPECT_TRUE(ControllerHas(k->GetComponentInChildren<Animator>(true), "EnemyKilled", AnimatorParameterType::Trigger)) << n;
    }
    SceneObject* level = Make("EnemyLevelUp");
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(ControllerHas(level->GetComponentInChildren<Animator>(true), "LevelUp", AnimatorParameterType::Trigger));

    for (const char* n : {"AirFlapAnimationObject", "AirArrowAnimationObject", "GameOverCoin"}) {
        SceneObject* o = Make(n);
        ASSERT_NE(o, nullptr) << n;
        EXPECT_NE(o->GetComponentInChildren<SpriteRenderer>(true), nullptr) << n;
    }
    // Flying coins leave from behind the end-of-round board (never over its score) and fly over the
    // round-end dim into the coin counter of the round's interface.
    const SpriteRenderer* coin = Get<SpriteRenderer>(Make("GameOverCoin"));
    EXPECT_EQ(coin->sortingLayerName(), "Interface");
    EXPECT_EQ(coin->sortingOrder(), 1);
    for (int n = 1; n <= 3; ++n) {
        SceneObject* c = Make("Cloud" + std::to_string(n));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->tag(), "Cloud");
    }
    for (std::size_t i = before; i < Log::Captured().size(); ++i) {
        EXPECT_EQ(Log::Captured()[i].level, LogLevel::Info) << Log::Captured()[i].text;
    }
}
