// The bird on a small headless scene wired by the real start-up chain: the round controller builds
// the registry, which adds the bird's controls and wrap to the bird below. Frames of 0.02 s run
// exactly one physics step; frames of 0.001 s carry input without a step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/app/Headless.h"
#include "engine/base/Log.h"
#include "engine/base/Os.h"
#include "engine/app/StandardSystems.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/routine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/GameComponents.h"
#include "game/core/EntryC.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/data/RemoteSettingsManager.h"
#include "game/enemies/Arrow_.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/enemies/ObjectPooler_.h"
#include "game/enemies/SpawnPointManager_.h"
#include "game/pickups/Collectable_.h"
#include "game/pickups/EggCountController_.h"
#include "game/player/Barriers_.h"
#include "game/player/MoveCameraScript_.h"
#include "game/player/PlayerColliderScriptLeft.h"
#include "game/player/PlayerColliderScriptRight.h"
#include "game/player/PlayerControls_.h"
#include "game/player/PlayerTeleporterScript_.h"
#include "game/scoring/ScoreController_.h"

namespace fs = std::filesystem;
using engine::Vec2;
using engine::Vec3;

namespace {

// Appends the low bytes of v, lowest first, which is the order WAV headers use. 8000 is 0x1F40, so
// four bytes of it come out as 40 1F 00 00. The mask drops whatever does not fit, so a two-byte
// field holds at most 65535.
void Put(std::string& s, unsigned v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// A tenth of a second of silence: enough for a clip to load and be recorded when played.
std::string SilentWav() {
    const unsigned frames = 800;
    std::string s = "RIFF";
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk, 8 of the
    // data chunk's header, which is 36, and then the samples. With 800 frames of two bytes that is
    // 36 + 1600 = 1636.
    Put(s, 36 + frames * 2, 4);
    s += "WAVEfmt ";
    // In order: format chunk length 16, plain PCM, one channel, 8000 frames a second, 16000 bytes
    // a second, 2 bytes a frame, 16 bits a sample. The numbers hang together: the byte rate is the
    // frame rate times the frame size, and 800 frames at 8000 a second last the tenth of a second.
    Put(s, 16, 4), Put(s, 1, 2), Put(s, 1, 2), Put(s, 8000, 4), Put(s, 16000, 4), Put(s, 2, 2), Put(s, 16, 2);
    s += "data";
    Put(s, frames * 2, 4);
    s.append(frames * 2, '\0');
    return s;
}

// Carries the parameters the tests read back from the bird's animator. "Intro" has the tag that
// holds flaps back and no transition leads into it, so a test has to play it by hand, and play
// "Idle" to leave it again.
constexpr const char* kBirdAnimator = R"({
  "parameters": [
    {"name": "isPlayerAlive", "type": "bool"}, {"name": "PlayerMovingRight", "type": "bool", "default": true},
    {"name": "GameStarted", "type": "bool"}, {"name": "PlayerKilledEnemy", "type": "bool"},
    {"name": "isPlayerWorried", "type": "bool"}, {"name": "isPlayerReallyWorried", "type": "bool"},
    {"name": "isPlayerDetermined", "type": "bool"}, {"name": "OnClick", "type": "trigger"}],
  "layers": [{"name": "Base Layer", "default": "Idle",
              "states": [{"name": "Idle"}, {"name": "Intro", "tag": "Animation"}]}]
})";

// "Hit" has no transition out, so once the trigger has fired the state stays. A test can look for
// the burst many steps later, and a burst that should not have happened cannot go unnoticed.
constexpr const char* kFeathersAnimator = R"({
  "parameters": [{"name": "PlayerHit", "type": "trigger"}],
  "layers": [{"states": [{"name": "Idle", "transitions": [{"to": "Hit", "conditions": [{"parameter": "PlayerHit"}]}]},
                         {"name": "Hit"}]}]
})";

// The puff template is turned, so the mirrored rotation of a left flap is told apart from it.
constexpr const char* kAirPuffTemplate = R"({"object": {"name": "AirFlapAnimationObject", "rotation": [0, 0, 20]}})";

constexpr float kPlayerStep = engine::Time::kFixedStep;
// Twenty of these add up to one fixed step, so a test has to stay below that number between
// physics steps if it relies on none happening.
constexpr float kInputOnly = 0.001f;
// Used both for the tuning and for the expected velocity: a flap gives the bird this speed
// sideways and the same again upward.
constexpr float kSpeed = 3.5f;

// The scene is built in the constructor, not in SetUp, so the constructors of Moods and Contacts
// can already use the bird and the registry. Members are public because the test tables hold
// functions that take a BirdScene&, and a derived test may not reach protected members through a
// reference to the base.
class BirdScene : public ::testing::Test {
public:
    explicit BirdScene(int width = 1920, int height = 1080) {
        // Seed and test name together give the test a folder of its own. The test's info is
        // already there at this point, since gtest constructs the fixture as part of running the
        // test.
        const std::string suffix = std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root_ = fs::temp_directory_path() / ("flapstrike-bird-" + suffix);
        // A run that was cut short under the same name and seed may have left its files behind;
        // they must not mix with the ones written below.
        fs::remove_all(root_);
        fs::create_directories(root_ / "assets/Audio");
        fs::create_directories(root_ / "assets/Prefabs");
        fs::create_directories(root_ / "assets/Animators");
        fs::create_directories(root_ / "data");
        // The clips share the same silent content, since the tests tell them apart by name. The
        // stream is a temporary that closes at the end of the statement, so a file is complete on
        // disk before anything loads it.
        for (const char* clip : {"FlapSound", "DeathSound", "ArrowHitSound", "EggCollectionSound", "CoinCollection"}) {
            std::ofstream(root_ / "assets/Audio" / (std::string(clip) + ".wav"), std::ios::binary) << SilentWav();
        }
        std::ofstream(root_ / "assets/Prefabs/AirFlapAnimationObject.json") << kAirPuffTemplate;
        std::ofstream(root_ / "assets/Animators/TestBird.json") << kBirdAnimator;
        std::ofstream(root_ / "assets/Animators/TestFeathers.json") << kFeathersAnimator;

        // The registry reports every lookup this small scene leaves empty; keep them off the console.
        previousStderr_ = engine::Log::StderrLevel();
        engine::Log::SetStderrLevel(engine::LogLevel::Off);
        engine::Os::SetDataDirectory(root_ / "data");
        // The game's data and the physics settings are static and outlive a test, so they are put
        // back here as well as in the destructor. Whatever ran before then cannot leak into this
        // scene.
        DataController_::ResetToLaunchValues();
        engine::Physics2D::ResetSettings();
        engine::AppConfig config;
        // Resources are looked up below this folder by path without extension:
        // "Animators/TestBird" is the file assets/Animators/TestBird.json written above.
        config.assets = root_ / "assets";
        config.width = width;
        config.height = height;
        run_ = std::make_unique<engine::HeadlessRun>(config);
        engine::RegisterEngineComponents();
        game::RegisterGameComponents();
        engine::InstallStandardSystems(run_->app());
        audio_ = run_->app().GetSystem<engine::AudioSystem>();

        // A fixed tuning instance, so the flap speed does not depend on what else ran before.
        previousTuning_ = RemoteSettingsManager::_instance_;
        tuning_.FetchRemoteSettings_();  // no service: every default
        // Set after the fetch has filled in the defaults, so this is the value that stays. The
        // instance pointer is switched before the scene is built, so the start-up chain already
        // finds this tuning.
        tuning_.PlayerMovementSpeed_ = kSpeed;
        RemoteSettingsManager::_instance_ = &tuning_;

        BuildScene();
        // The first screen is the main menu: consent, tutorial and daily rewards are done.
        DataController_::_hasSeenConsentForm_ = true;
        DataController_::_hasTutPlayed_ = true;
        DataController_::_dailyRewardClaims = 5;
        run_->Step(1, kPlayerStep);
        // Forget anything played while starting up, so the counts in the tests begin at zero.
        audio_->ClearPlays();
    }

    ~BirdScene() override {
        // The world goes first, while the tuning its components may read is still alive. Left to
        // the members' own destruction it would be the other way round: tuning_ is declared after
        // run_, so it would be destroyed before it.
        run_.reset();
        // The static pointer must let go of tuning_, which dies with this fixture; otherwise the
        // next user of the instance would follow a dangling pointer.
        RemoteSettingsManager::_instance_ = previousTuning_;
        engine::Os::SetDataDirectory({});
        DataController_::ResetToLaunchValues();
        engine::Physics2D::ResetSettings();
        engine::Log::SetStderrLevel(previousStderr_);
        // The overload with an error code does not throw on a file system error. An exception
        // leaving a destructor would end the whole test program, which a leftover temporary folder
        // is not worth.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    engine::World& world() { return run_->world(); }

    // With a parent, "at" is an offset from it; without one it is a place in the world. Either way
    // z becomes 0, so a camera needs its z set again afterwards.
    engine::SceneObject* Object(const char* name, Vec2 at, engine::SceneObject* parent = nullptr) {
        engine::SceneObject* o = world().CreateObject(name, parent ? &parent->transform() : nullptr);
        if (parent) {
            o->transform().SetLocalPosition(Vec3(at, 0));
        } else {
            o->transform().SetPosition(Vec3(at, 0));
        }
        return o;
    }

    template <class Shape>
    Shape* Collider(engine::SceneObject* o, bool trigger) {
        auto* c = o->AddComponent<Shape>();
        c->SetTrigger(trigger);
        return c;
    }

    engine::BoxCollider2D* Box(engine::SceneObject* o, Vec2 size, bool trigger) {
        auto* c = Collider<engine::BoxCollider2D>(o, trigger);
        c->SetSize(size);
        return c;
    }

    // Order matters here. The objects have to stand complete, tags and children included, before
    // EntryC is added at the end, because that call runs the start-up chain and the chain works on
    // what it finds. The registry's pointers are read straight after it.
    void BuildScene() {
        engine::SceneObject* camera = Object("Main Camera", {0, 0});
        camera->SetTag(engine::Camera::kMainCameraTag);
        camera->transform().SetPosition({0, 0, -10});
        camera->AddComponent<engine::Camera>();

        engine::SceneObject* player = Object("Player", {0, 0});
        player->SetTag("Player");
        body_ = player->AddComponent<engine::RigidBody2D>();
        // Without gravity the bird hovers where it was put until Fly or the start of a round says
        // otherwise, so tests can work with exact positions.
        body_->SetGravityScale(0);
        Collider<engine::CircleCollider2D>(player, false)->SetRadius(0.3f);
        animator_ = player->AddComponent<engine::Animator>();
        animator_->SetController(engine::Resources::Load<engine::AnimatorController>("Animators/TestBird"));
        player->AddComponent<engine::AudioSource>()->SetPlayOnAwake(false);
        Object("Wrap", {0, 0}, player);  // the registry puts the wrap on the first child
        // Behind a bird that faces right. A turn mirrors the x to 1.5 and leaves the y alone,
        // which is what the first flap test checks.
        Object("AirSpawnPoint", {-1.5f, 0.2f}, player);
        feathers_ = Object("FeathersAnimation", {0, 0}, player)->AddComponent<engine::Animator>();
        feathers_->SetController(engine::Resources::Load<engine::AnimatorController>("Animators/TestFeathers"));
        // The two side triggers span 0.4 to 0.7 units from the bird's centre, clear of its solid
        // circle of radius 0.3. An item at 0.6 that is 0.1 wide covers 0.55 to 0.65, so it touches
        // one trigger and not the body.
        engine::SceneObject* left = Object("LeftSide", {-0.55f, 0}, player);
        Box(left, {0.3f, 0.6f}, true);
        left->AddComponent<PlayerColliderScriptLeft>();
        engine::SceneObject* right = Object("RightSide", {0.55f, 0}, player);
        Box(right, {0.3f, 0.6f}, true);
        right->AddComponent<PlayerColliderScriptRight>();

        engine::SceneObject* interface = Object("Interface", {0, 0});
        interface->AddComponent<engine::Canvas>();
        engine::SceneObject* eggButton = Object("EggButton", {0, 0}, interface);
        auto& rect = engine::RectTransform::Ensure(*eggButton);
        rect.SetSizeDelta(kEggButtonSize);
        rect.SetAnchoredPosition(kEggButtonAt);
        eggButton->AddComponent<engine::Image>();
        eggButton->AddComponent<engine::Button>();

        camera->AddComponent<EntryC>();
        // Readable at once because adding EntryC has already filled the registry. If the chain
        // failed, these are null and SetUp stops the test before it uses them.
        game_ = StoredComponents_::GameController_;
        bird_ = StoredComponents_::PlayerControlsScript_;
    }

    // The checks live here because ASSERT_ macros return from the function they are in, which a
    // constructor does not allow. A fatal failure here also keeps the test body from running.
    void SetUp() override {
        ASSERT_NE(game_, nullptr);
        ASSERT_NE(bird_, nullptr);
        ASSERT_EQ(&bird_->object(), &body_->object());
        ASSERT_NE(StoredComponents_::PlayerTeleporterScript_, nullptr);
        ASSERT_EQ(StoredComponents_::PlayerTeleporterScript_->object().name(), "Wrap");
    }

    // Alive, falling or floating, with the round running: what the first tap of a round leads to.
    void Fly(float gravity = 0) {
        // Set by hand instead of through StartGame_ and a tap, so no flap has been spent: Flaps()
        // is still 0 and the bird has no speed. Calling it again revives a dead bird, which the
        // tests with several cases depend on.
        bird_->SetPlayerStatus_(true);
        bird_->SetPlayerGravity_(gravity);
        game_->_gameStarted_ = true;
    }

    void PhysicsSteps(int n) { run_->Step(n, kPlayerStep); }

    // A press and release that no physics step sees; the next physics step turns it into a flap.
    void Tap(float x, float y) {
        // Press and release get a frame each, so the game sees both as separate events. The
        // pointer stays at x, y after the release, and that matters: the later physics step takes
        // the flap's direction from where the pointer is then.
        run_->PointerDown(x, y);
        run_->Step(1, kInputOnly);
        run_->PointerUp(x, y);
        run_->Step(1, kInputOnly);
    }

    Vec2 EggButtonOnScreen() const {
        // The canvas matches the screen's height; the button's anchored position is from its centre.
        const float k = static_cast<float>(engine::Screen::height()) / engine::Canvas::kReferenceHeight;
        return {static_cast<float>(engine::Screen::width()) * 0.5f + kEggButtonAt.x * k,
                static_cast<float>(engine::Screen::height()) * 0.5f + kEggButtonAt.y * k};
    }

    // Counts plays since the last ClearPlays that match in clip, in source (the bird's own) and in
    // volume. The volume has to follow the game's: with a wrong one the count is 0, and a test
    // that expects silence would pass without checking anything.
    int Played(const char* clip, float volumeScale) const {
        int n = 0;
        for (const engine::AudioPlay& p : audio_->plays()) {
            if (p.clip == clip && p.source == bird_->_playerAudioSource_ && std::abs(p.volumeScale - volumeScale) < 1e-6f) ++n;
        }
        return n;
    }
    int Flaps() const { return Played("Audio/FlapSound", 0.7f); }
    int Deaths() const { return Played("Audio/DeathSound", 0.8f); }

    // The pool keeps its hidden puffs in the same list, so the active flag tells which ones are on
    // show. A missing pool makes at() throw, which fails the test instead of looking like "no
    // puffs".
    std::vector<engine::SceneObject*> ShownPuffs() const {
        std::vector<engine::SceneObject*> shown;
        for (engine::SceneObject* puff : StoredComponents_::ObjectPooler_->poolDictionary_.at("FlapAirAnimation")) {
            if (puff->activeSelf()) shown.push_back(puff);
        }
        return shown;
    }

    bool FeathersBurst() const { return feathers_->GetCurrentAnimatorStateInfo(0).IsName("Hit"); }

    // A pickup or arrow standing in the bird's front trigger (the right one while it faces right).
    engine::SceneObject* Item(const char* name, const char* tag, Vec2 at, engine::SceneObject* parent = nullptr) {
        // With a parent, the position is an offset from it, as for Object. The box is a small
        // trigger, so an item reports contact without pushing the bird.
        engine::SceneObject* o = Object(name, at, parent);
        o->SetTag(tag);
        Box(o, {0.1f, 0.1f}, true);
        return o;
    }

    // Shared by BuildScene and EggButtonOnScreen, so a tap meant for the button follows it when it
    // is moved here.
    static inline const Vec2 kEggButtonAt{700, -350};
    static inline const Vec2 kEggButtonSize{200, 200};
    // Front and back as a bird facing right has them, level and at the origin. For a bird facing
    // left the two swap roles, and for a bird that has moved or tilted they no longer line up with
    // the triggers.
    static inline const Vec2 kFront{0.6f, 0};
    static inline const Vec2 kBack{-0.6f, 0};

    fs::path root_;
    engine::LogLevel previousStderr_ = engine::LogLevel::Info;
    std::unique_ptr<engine::HeadlessRun> run_;
    engine::AudioSystem* audio_ = nullptr;
    RemoteSettingsManager tuning_;
    RemoteSettingsManager* previousTuning_ = nullptr;
    // This and the pointers below belong to the world inside run_ and must not be used once it is
    // reset.
    engine::RigidBody2D* body_ = nullptr;
    engine::Animator* animator_ = nullptr;
    engine::Animator* feathers_ = nullptr;
    GameController_* game_ = nullptr;
    PlayerControls_* bird_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Flaps

class NarrowScreen : public BirdScene {
protected:
    // An odd width, so there is a middle column that a rule of halves has to give to one side.
    NarrowScreen() : BirdScene(1081, 608) {}
};

TEST_F(NarrowScreen, ATapFlapsTowardItsHalfAndTheMiddleColumnCountsAsLeft) {
    Fly();
    struct Case {
        float x;
        bool right;
    };
    // 1081 / 2 is 540 in whole pixels: 540 is on the left half, 541 on the right.
    const Case cases[] = {{540, false}, {541, true}, {0, false}, {1080, true}};
    // The cases alternate between left and right, so a tap also has to turn the bird, and a
    // direction left over from the case before cannot pass for the right one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Tap(c.x, 300);
        PhysicsSteps(1);
        EXPECT_EQ(bird_->_isMovingRight_, c.right);
        EXPECT_EQ(animator_->GetBool("PlayerMovingRight"), c.right);
        const float sign = c.right ? 1.0f : -1.0f;
        EXPECT_NEAR(body_->velocity().x, sign * kSpeed, 1e-4f);
        EXPECT_NEAR(body_->velocity().y, kSpeed, 1e-4f);
        // The tilt of that same step has not moved the bird off its up angle yet.
        EXPECT_NEAR(body_->rotation(), sign * 30.0f, 1e-3f);
        // The puffs come out behind the bird.
        EXPECT_FLOAT_EQ(bird_->_airSpawnPointTransform->localPosition().x, -sign * 1.5f);
        EXPECT_FLOAT_EQ(bird_->_airSpawnPointTransform->localPosition().y, 0.2f);
    }
    // The plays are not cleared between the cases, so this is the sum: four taps, one flap from
    // each.
    EXPECT_EQ(Flaps(), 4);
}

TEST_F(BirdScene, TapsBeforeAPhysicsStepMakeOneFlapTowardWherePointerIsAtThatStep) {
    Fly();
    // Five input frames follow, 0.005 s in total and well short of a step. The count is compared
    // again below to prove that none slipped in.
    const std::uint64_t stepsBefore = run_->app().clock().physicsStepCount;
    Tap(1500, 500);  // right
    Tap(300, 500);   // left
    run_->PointerMove(1700, 500);
    run_->Step(1, kInputOnly);
    ASSERT_EQ(run_->app().clock().physicsStepCount, stepsBefore);
    EXPECT_EQ(Flaps(), 0);
    // A click is remembered as a flag, not counted, so two taps leave one flap. The last tap was
    // on the left, but the pointer has since moved to 1700, right of the middle at 960, and the
    // flap goes right.
    PhysicsSteps(1);
    EXPECT_EQ(Flaps(), 1);
    EXPECT_TRUE(bird_->_isMovingRight_);
    EXPECT_NEAR(body_->velocity().x, kSpeed, 1e-4f);
    // One flap shows two puffs; had both taps flapped there would be four.
    EXPECT_EQ(ShownPuffs().size(), 2u);
    PhysicsSteps(5);
    EXPECT_EQ(Flaps(), 1);
}

TEST_F(BirdScene, TapsThatNeverFlap) {
    struct Case {
        const char* what;
        void (*before)(BirdScene&);
        void (*after)(BirdScene&);
        bool onEggButton;
    };
    const Case cases[] = {
        {"on the egg button", [](BirdScene&) {}, [](BirdScene&) {}, true},
        {"while the time scale is 0", [](BirdScene&) { engine::Time::SetTimeScale(0); },
         [](BirdScene&) { engine::Time::SetTimeScale(1); }, false},
        {"on a dead bird", [](BirdScene& s) { s.bird_->SetPlayerStatus_(false); },
         [](BirdScene& s) { s.bird_->SetPlayerStatus_(true); }, false},
    };
    Fly();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        body_->SetVelocity({0, 0});
        c.before(*this);
        const Vec2 at = c.onEggButton ? EggButtonOnScreen() : Vec2(100, 100);
        Tap(at.x, at.y);
        // Undone before any physics step runs. The tap was made while flapping was ruled out, so
        // if it had merely been put off, it would turn into a flap in the steps that follow.
        c.after(*this);
        PhysicsSteps(3);
        EXPECT_EQ(Flaps(), 0);
        EXPECT_FALSE(bird_->_playerClicked);
        EXPECT_FLOAT_EQ(body_->velocity().x, 0.0f);
    }
    // Beside the button a tap does flap.
    Tap(EggButtonOnScreen().x, EggButtonOnScreen().y + 300);
    // The button is 200 canvas units tall, so 300 pixels from its centre is off it. This proves
    // that the cases above were silent for their own reasons and not because tapping had stopped
    // working altogether.
    PhysicsSteps(1);
    EXPECT_EQ(Flaps(), 1);
}

TEST_F(BirdScene, ATapWaitsWhileTheBaseLayerStateIsTaggedAnimation) {
    Fly();
    animator_->Play("Intro", 0);
    Tap(1500, 500);
    PhysicsSteps(4);
    EXPECT_EQ(Flaps(), 0);
    // Unlike a tap on a dead bird or a paused game, this one is kept. It stays pending through the
    // four steps and is used up by the first step after the state changes, without another tap.
    EXPECT_TRUE(bird_->_playerClicked);
    EXPECT_FLOAT_EQ(body_->velocity().x, 0.0f);
    animator_->Play("Idle", 0);
    PhysicsSteps(1);
    EXPECT_EQ(Flaps(), 1);
    EXPECT_FALSE(bird_->_playerClicked);
    EXPECT_NEAR(body_->velocity().x, kSpeed, 1e-4f);
}

TEST_F(BirdScene, TheFirstTapOfARoundStartsItAndFlapsTheBird) {
    game_->StartGame_();
    // Lets the start of the game settle before the tap. The bird is then alive but still hanging
    // without gravity, because the round itself has not begun.
    run_->Step(2, kPlayerStep);
    ASSERT_TRUE(bird_->_isPlayerAlive_);
    EXPECT_FALSE(game_->_gameStarted_);
    EXPECT_FLOAT_EQ(body_->gravityScale(), 0.0f);
    Tap(200, 500);
    PhysicsSteps(1);
    EXPECT_TRUE(game_->_gameStarted_);
    EXPECT_FLOAT_EQ(body_->gravityScale(), 1.0f);
    EXPECT_FALSE(bird_->_isMovingRight_);
    EXPECT_EQ(Flaps(), 1);
    EXPECT_TRUE(animator_->GetBool("GameStarted"));
}

// A key or pad button that flaps, pressed and let go before the next physics step.
struct FlapKey {
    const char* what;
    bool right;
    // Each row of the table fills exactly one of these two and leaves the other empty, and Press
    // sends whichever is there.
    std::optional<engine::Key> key;
    std::optional<engine::GamepadButton> button;
};
// Other tests pick rows by position: 0 is the left arrow, 1 the right arrow, 5 the right shoulder.
// New rows belong at the end, or those tests press something else.
const FlapKey kFlapKeys[] = {
    {"left arrow", false, engine::Key::Left, {}},
    {"right arrow", true, engine::Key::Right, {}},
    {"A", false, engine::Key::A, {}},
    {"D", true, engine::Key::D, {}},
    {"left shoulder", false, {}, engine::GamepadButton::LeftShoulder},
    {"right shoulder", true, {}, engine::GamepadButton::RightShoulder},
    {"stick left", false, {}, engine::GamepadButton::StickLeft},
    {"stick right", true, {}, engine::GamepadButton::StickRight},
};

// Has the same rhythm as Tap, one frame down and one frame up, so a key and a tap can be compared
// like for like.
void Press(engine::HeadlessRun& run, const FlapKey& k) {
    if (k.key) run.KeyDown(*k.key);
    if (k.button) run.ButtonDown(*k.button);
    run.Step(1, kInputOnly);
    if (k.key) run.KeyUp(*k.key);
    if (k.button) run.ButtonUp(*k.button);
    run.Step(1, kInputOnly);
}

TEST_F(BirdScene, AFlapKeyIsATapOnItsHalfOfTheScreen) {
    Fly();
    bool keyRight = false;
    struct Flap {
        Vec2 velocity;
        float rotation;
        bool right;
        bool animatorRight;
        float puffX;
        int flaps;
    };
    // Makes one flap with the given input and returns everything it changed. It reads keyRight by
    // reference, so that has to be set before the call. The clock's leftover is zeroed below: two
    // input frames and one full frame then make 0.022 s, which is exactly one physics step.
    auto flapOnce = [&](auto&& input) {
        // Facing the other way first, and settled, so the turn is part of what is compared.
        Tap(keyRight ? 100.0f : 1800.0f, 500);
        PhysicsSteps(10);
        body_->SetVelocity({0, 0});
        // The tap that turns the bird the other way is a flap too, so the result is the difference
        // from here.
        const int flapsBefore = Flaps();
        // The input-only frames add up to a physics step now and then; none may fall inside this flap.
        run_->app().clock().physicsAccumulator = 0;
        input();
        PhysicsSteps(1);
        return Flap{body_->velocity(), body_->rotation(), bird_->_isMovingRight_, animator_->GetBool("PlayerMovingRight"),
                    bird_->_airSpawnPointTransform->localPosition().x, Flaps() - flapsBefore};
    };
    for (const FlapKey& k : kFlapKeys) {
        SCOPED_TRACE(k.what);
        keyRight = k.right;
        const Flap byKey = flapOnce([&] { Press(*run_, k); });
        const Flap byTap = flapOnce([&] { Tap(k.right ? 1800.0f : 100.0f, 500); });
        // Checked against the table as well as against the tap, since a key and a tap that were
        // both wrong in the same way would still agree.
        EXPECT_EQ(byKey.right, k.right);
        EXPECT_EQ(byKey.flaps, 1);
        EXPECT_EQ(byKey.velocity, byTap.velocity);
        EXPECT_NEAR(byKey.rotation, byTap.rotation, 1e-4f);
        EXPECT_EQ(byKey.right, byTap.right);
        EXPECT_EQ(byKey.animatorRight, byTap.animatorRight);
        EXPECT_FLOAT_EQ(byKey.puffX, byTap.puffX);
        EXPECT_EQ(byKey.flaps, byTap.flaps);
    }
}

TEST_F(BirdScene, FlapKeysThatNeverFlap) {
    Fly();
    struct Case {
        const char* what;
        void (*before)(BirdScene&);
        void (*after)(BirdScene&);
    };
    const Case cases[] = {
        {"while the time scale is 0", [](BirdScene&) { engine::Time::SetTimeScale(0); },
         [](BirdScene&) { engine::Time::SetTimeScale(1); }},
        {"on a dead bird", [](BirdScene& s) { s.bird_->SetPlayerStatus_(false); },
         [](BirdScene& s) { s.bird_->SetPlayerStatus_(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        body_->SetVelocity({0, 0});
        c.before(*this);
        Press(*run_, kFlapKeys[1]);
        // Pause or death is lifted before the steps run, so a key press that had been stored would
        // show up as a flap now.
        c.after(*this);
        PhysicsSteps(3);
        EXPECT_EQ(Flaps(), 0);
        EXPECT_FLOAT_EQ(body_->velocity().x, 0.0f);
    }
    // Keys the game does not flap with, and a key held down, flap no more than once.
    run_->KeyDown(engine::Key::Up);
    run_->ButtonDown(engine::GamepadButton::DpadRight);
    // Neither input has been let go, so the three steps cover being held as well as being pressed.
    PhysicsSteps(3);
    EXPECT_EQ(Flaps(), 0);
    run_->KeyDown(engine::Key::Right);
    // The key stays down for thirty steps, yet the press counts once: flapping again takes a new
    // press.
    PhysicsSteps(30);
    EXPECT_EQ(Flaps(), 1);
}

TEST_F(BirdScene, TheFirstFlapKeyOfARoundStartsItAndFlapsTheBird) {
    // One from the keyboard and one from the pad, one for each direction.
    for (const FlapKey& k : {kFlapKeys[0], kFlapKeys[5]}) {
        SCOPED_TRACE(k.what);
        // The second pass needs a round that has not begun. The first one left it running with
        // gravity at 1, so both are taken back before StartGame_.
        game_->_gameStarted_ = false;
        bird_->SetPlayerGravity_(0);
        game_->StartGame_();
        run_->Step(2, kPlayerStep);
        ASSERT_FALSE(game_->_gameStarted_);
        const int before = Flaps();
        Press(*run_, k);
        PhysicsSteps(1);
        EXPECT_TRUE(game_->_gameStarted_);
        EXPECT_FLOAT_EQ(body_->gravityScale(), 1.0f);
        EXPECT_EQ(bird_->_isMovingRight_, k.right);
        EXPECT_EQ(Flaps(), before + 1);
        // Whatever routines the game still has running from this round must not reach into the
        // next pass.
        game_->StopAllRoutines();
    }
}

TEST_F(BirdScene, EachFlapPuffsTwiceOneStripWidthApartAndThePuffsHideAfterTwoSeconds) {
    Fly();
    struct Case {
        float x;
        bool right;
    };
    for (const Case& c : {Case{1500, true}, Case{300, false}}) {
        SCOPED_TRACE(c.right ? "right" : "left");
        Tap(c.x, 500);
        PhysicsSteps(1);
        // Read after the flap, because the turn mirrors the spawn point and the bird is tilted by
        // then.
        const Vec3 spawn = bird_->_airSpawnPointTransform->position();
        const std::vector<engine::SceneObject*> puffs = ShownPuffs();
        ASSERT_EQ(puffs.size(), 2u);
        // Right: the template's own rotation and a copy to the left; left: mirrored, copy to the right.
        const engine::Quat expected = engine::QuatFromEuler(c.right ? Vec3(0, 0, 20) : Vec3(180, 0, 200));
        // One strip width, the 19.2 units that 1920 pixels show. A puff at x = 5 from a right flap
        // has its copy at 5 - 19.2 = -14.2.
        const float shift = c.right ? -19.2f : 19.2f;
        std::vector<float> xs;
        for (engine::SceneObject* puff : puffs) {
            // A quaternion and its negative are the same rotation, so the sign of the dot product
            // is dropped; 1 means equal.
            EXPECT_NEAR(std::abs(glm::dot(puff->transform().rotation(), expected)), 1.0f, 1e-5f);
            EXPECT_NEAR(puff->transform().position().y, spawn.y, 1e-4f);
            xs.push_back(puff->transform().position().x);
        }
        // Sorted, so the check does not depend on which of the two puffs the pool lists first.
        std::sort(xs.begin(), xs.end());
        EXPECT_NEAR(xs[0], std::min(spawn.x, spawn.x + shift), 1e-3f);
        EXPECT_NEAR(xs[1], std::max(spawn.x, spawn.x + shift), 1e-3f);
        // Just past the two seconds. It also empties the screen for the second case, which counts
        // on finding two puffs and not four.
        run_->StepSeconds(2.05f, kPlayerStep);
        EXPECT_TRUE(ShownPuffs().empty());
    }
}

TEST_F(BirdScene, TheFallTiltReachesTheNoseDownLimitAfterAHundredStepsAndStops) {
    struct Case {
        float x;
        float up;
        float down;
    };
    for (const Case& c : {Case{1500, 30, -45}, Case{300, -30, 45}}) {
        SCOPED_TRACE(c.up);
        Fly();
        // The first case ends with the bird far from where it started, so the second begins from
        // the middle again.
        body_->SetPosition({0, 0});
        Tap(c.x, 500);
        PhysicsSteps(1);
        EXPECT_NEAR(body_->rotation(), c.up, 1e-3f);
        PhysicsSteps(50);
        // The tilt is even: 75 degrees over 100 steps is 0.75 a step. From 30 the bird is at 30 -
        // 37.5 = -7.5 after fifty steps; facing left it is the mirror image, 7.5.
        EXPECT_NEAR(body_->rotation(), c.up + (c.down - c.up) * 0.5f, 0.01f);
        PhysicsSteps(50);
        EXPECT_NEAR(body_->rotation(), c.down, 0.01f);
        // It may pass the limit by less than one step's turn, then stays put.
        PhysicsSteps(1);
        const float settled = body_->rotation();
        EXPECT_LE(std::abs(settled - c.down), 0.76f);
        EXPECT_GE(std::abs(settled), 45.0f - 0.01f);
        PhysicsSteps(30);
        EXPECT_FLOAT_EQ(body_->rotation(), settled);
    }
}

TEST_F(BirdScene, BelowTheTiltHeightAFlapSetsTheUpAngleButTheTiltWaits) {
    Fly();
    body_->SetPosition({0, -8});
    Tap(1500, 500);
    PhysicsSteps(20);
    // At 3.5 units a second, 20 steps of 0.02 s lift the bird by about 1.4, from -8 to around
    // -6.6. The check makes sure it really spent the whole time below the height where tilting
    // starts.
    ASSERT_LT(body_->position().y, -4.6f);
    EXPECT_NEAR(body_->rotation(), 30.0f, 1e-3f);
    body_->SetPosition({0, 0});
    // Back in the open the tilt resumes at 0.75 degrees a step, so ten steps take about 7.5 off
    // the 30, comfortably more than the 5 asked for.
    PhysicsSteps(10);
    EXPECT_LT(body_->rotation(), 30.0f - 5.0f);
}

TEST_F(BirdScene, TheBirdDoesNotTiltBeforeTheRoundRuns) {
    // Alive, but with _gameStarted_ left false, which is the difference from Fly. In a running
    // round thirty steps would have brought the angle down to about 7.5.
    bird_->SetPlayerStatus_(true);
    Tap(1500, 500);
    PhysicsSteps(30);
    EXPECT_EQ(Flaps(), 1);
    EXPECT_NEAR(body_->rotation(), 30.0f, 1e-3f);
}

// ---------------------------------------------------------------------------------------------
// Moods

class Moods : public BirdScene {
protected:
    Moods() {
        bird_->SetPlayerStatus_(true);
        // Bare objects are enough, because what counts for the mood is how many are in the
        // spawner's list.
        for (int i = 0; i < 6; ++i) archers_.push_back(world().CreateObject("Archer" + std::to_string(i)));
    }
    void ActiveArchers(int n) {
        // Replaces the list instead of adding to it, so the number can go down as well as up. n
        // must not exceed the six objects made above. One frame without a physics step is enough
        // for the bird to react.
        StoredComponents_::EnemySpawnerScript_->_activatedEnemyList_.assign(archers_.begin(), archers_.begin() + n);
        run_->Step(1, kInputOnly);
    }
    // The bird keeps its own flags beside the animator's, and the two must agree.
    void ExpectMood(bool worried, bool reallyWorried) {
        EXPECT_EQ(animator_->GetBool("isPlayerWorried"), worried);
        EXPECT_EQ(animator_->GetBool("isPlayerReallyWorried"), reallyWorried);
        EXPECT_EQ(bird_->_playerWorried, worried);
        EXPECT_EQ(bird_->_playerReallyWorried, reallyWorried);
    }
    std::vector<engine::SceneObject*> archers_;
};

TEST_F(Moods, TheNumberOfActiveArchersSetsTheWorries) {
    struct Case {
        int archers;
        bool worried;
        bool reallyWorried;
    };
    // Three archers worry the bird, four or more worry it greatly, and the two moods exclude each
    // other. The order runs up, down and in jumps, because the same bird carries its mood from one
    // case to the next.
    const Case cases[] = {{2, false, false}, {3, true, false}, {4, false, true}, {6, false, true}, {3, true, false},
                          {5, false, true}, {2, false, false}, {0, false, false}, {4, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archers);
        ActiveArchers(c.archers);
        ExpectMood(c.worried, c.reallyWorried);
    }
}

TEST_F(Moods, BecomingDeterminedClearsTheWorriesUntilAContinueResetsTheMoods) {
    auto* score = StoredComponents_::ScoreControllerScript_;
    ActiveArchers(4);
    ExpectMood(false, true);
    // One second past the minute at which a bird with no high score to beat becomes determined.
    score->_gameTimerSeconds_ = 61;
    ActiveArchers(4);
    EXPECT_TRUE(animator_->GetBool("isPlayerDetermined"));
    ExpectMood(false, false);
    // Three archers would worry a bird that is not determined, so this shows the mood is held off
    // and not merely unchanged.
    ActiveArchers(3);
    ExpectMood(false, false);

    // A continue: the round timer starts over and the moods come back; the determined look stays.
    score->_gameTimerSeconds_ = 0;
    // The timer has to be back at 0 by now. At 61 the next frame would make the bird determined
    // again and clear the worries this call lets back in.
    bird_->ResetPlayerAnimations_();
    ActiveArchers(3);
    ExpectMood(true, false);
    EXPECT_TRUE(animator_->GetBool("isPlayerDetermined"));
}

TEST_F(Moods, DeterminedComesFromBeatingTheHighScoreOrAFirstLongRound) {
    struct Case {
        int highScore;
        int totalScore;
        int seconds;
        bool determined;
    };
    // With no high score the clock decides: 60 seconds is not enough, 61 is, and a score of 500
    // does not help. With a high score of 100 the score decides: equalling it is not enough, 101
    // is, even at 0 seconds, and a long round counts for nothing.
    const Case cases[] = {
        {0, 0, 60, false},   {0, 0, 61, true},     {0, 500, 10, false},
        {100, 100, 600, false}, {100, 101, 0, true}, {100, 50, 61, false},
    };
    auto* score = StoredComponents_::ScoreControllerScript_;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.highScore << " " << c.totalScore << " " << c.seconds);
        // Once determined, the bird stays so from frame to frame, so both its flag and the
        // animator's are cleared by hand before a case.
        bird_->_playerDetermined = false;
        animator_->SetBool("isPlayerDetermined", false);
        DataController_::_highScore_ = c.highScore;
        score->_totalScore_ = c.totalScore;
        score->_gameTimerSeconds_ = c.seconds;
        run_->Step(1, kInputOnly);
        EXPECT_EQ(bird_->_playerDetermined, c.determined);
        EXPECT_EQ(animator_->GetBool("isPlayerDetermined"), c.determined);
    }
}

TEST_F(Moods, AKillMakesTheBirdHappyForOneSecond) {
    bird_->SetPlayerKillAnimationFlag_();
    EXPECT_TRUE(animator_->GetBool("PlayerKilledEnemy"));
    run_->StepSeconds(0.9f, kPlayerStep);
    EXPECT_TRUE(animator_->GetBool("PlayerKilledEnemy"));
    // 1.1 seconds after the kill in total, so the two checks enclose the one second from both
    // sides.
    run_->StepSeconds(0.2f, kPlayerStep);
    EXPECT_FALSE(animator_->GetBool("PlayerKilledEnemy"));
}

// ---------------------------------------------------------------------------------------------
// Contacts and death

class Contacts : public BirdScene {
protected:
    Contacts() {
        Fly();
        DataController_::_deathCounter_ = 0;
        // Starts above zero so the tests can tell a death that clears the streak from one that
        // leaves it.
        StoredComponents_::ScoreControllerScript_->_killStreak_ = 3;
        spawnPoints_ = StoredComponents_::SpawnPointManager_;
    }
    engine::SceneObject* Arrow(Vec2 at) {
        engine::SceneObject* arrow = Item("Arrow", "Arrow", at);
        auto* rb = arrow->AddComponent<engine::RigidBody2D>();
        // Kinematic, so gravity leaves it where the test put it.
        rb->SetBodyType(engine::BodyType::Kinematic);
        arrow->AddComponent<Arrow_>();
        return arrow;
    }
    // An object the bird falls onto from just above.
    engine::SceneObject* SolidBelow(const char* tag) {
        engine::SceneObject* o = Object("Solid", {0, -1.0f});
        o->SetTag(tag);
        // The top is at -1 + 0.25 = -0.75 and the bird's underside at -0.3, so it falls 0.45 units
        // before it lands. The box is solid, not a trigger, since this is about the body being hit
        // and not its sides.
        Box(o, {4, 0.5f}, false);
        bird_->SetPlayerGravity_(1);
        return o;
    }
    bool Dead() const { return !bird_->_isPlayerAlive_ && !animator_->GetBool("isPlayerAlive"); }
    SpawnPointManager_* spawnPoints_ = nullptr;
};

TEST_F(Contacts, AnArrowInTheBackIsIgnoredAndInTheFrontKills) {
    engine::SceneObject* arrow = Arrow(kBack);
    PhysicsSteps(2);
    EXPECT_TRUE(bird_->_isPlayerAlive_);
    EXPECT_EQ(Played("Audio/ArrowHitSound", 0.7f), 0);

    // The same arrow is moved from back to front, so having been ignored once does not make it
    // harmless.
    arrow->transform().SetPosition(Vec3(kFront, 0));
    PhysicsSteps(1);
    EXPECT_TRUE(Dead());
    EXPECT_EQ(Played("Audio/ArrowHitSound", 0.7f), 1);
    EXPECT_EQ(Deaths(), 1);
    EXPECT_EQ(StoredComponents_::ScoreControllerScript_->_killStreak_, 0);
    EXPECT_TRUE(FeathersBurst());
    EXPECT_FALSE(game_->_gameStarted_);
    EXPECT_EQ(DataController_::_deathCounter_, 1);
}

TEST_F(Contacts, AFacingBirdTurnsWhichSideCounts) {
    // Facing left, the left trigger is the front.
    Tap(200, 500);
    PhysicsSteps(1);
    ASSERT_FALSE(bird_->_isMovingRight_);
    // Held still and level, so the triggers sit where the items are placed.
    game_->_gameStarted_ = false;
    body_->SetVelocity({0, 0});
    body_->SetPosition({0, 0});
    body_->SetRotation(0);
    // On the right, which is behind a bird facing left. It stays there while the second arrow
    // arrives in front.
    Arrow(kFront);
    PhysicsSteps(1);
    EXPECT_TRUE(bird_->_isPlayerAlive_);
    Arrow(kBack);
    PhysicsSteps(1);
    EXPECT_TRUE(Dead());
}

TEST_F(Contacts, AnInvulnerableBirdLetsArrowsPassButTheGroundStillKills) {
    // tuning_ is the instance the game is using, so this takes effect at once.
    tuning_.IsPlayerInvulnerable_ = true;
    Arrow(kFront);
    PhysicsSteps(2);
    EXPECT_TRUE(bird_->_isPlayerAlive_);
    EXPECT_EQ(Played("Audio/ArrowHitSound", 0.7f), 0);
    EXPECT_EQ(Deaths(), 0);

    SolidBelow("BarrierGround");
    run_->StepSeconds(1.0f, kPlayerStep);
    EXPECT_TRUE(Dead());
    EXPECT_EQ(Deaths(), 1);
    EXPECT_EQ(DataController_::_deathCounter_, 1);
}

TEST_F(Contacts, SolidsKillByTag) {
    struct Case {
        const char* tag;
        bool kills;
    };
    for (const Case& c : {Case{"BarrierGround", true}, Case{"Enemy", true}, Case{"Untagged", false}, Case{"Barrier", false}}) {
        SCOPED_TRACE(c.tag);
        // Brings the bird back to life after a case that killed it, and takes away the gravity
        // SolidBelow turned on.
        Fly();
        body_->SetPosition({0, 0});
        body_->SetVelocity({0, 0});
        StoredComponents_::ScoreControllerScript_->_killStreak_ = 3;
        engine::SceneObject* solid = SolidBelow(c.tag);
        run_->StepSeconds(1.0f, kPlayerStep);
        EXPECT_EQ(!bird_->_isPlayerAlive_, c.kills);
        // A body blow is not an arrow hit: the streak stays and no feathers fly.
        EXPECT_EQ(StoredComponents_::ScoreControllerScript_->_killStreak_, 3);
        // The burst state has no way back, so a burst in an earlier case would still show here.
        EXPECT_FALSE(FeathersBurst());
        world().Destroy(solid);
        // Gives the removal a frame to finish before the next case puts its own solid in the same
        // spot.
        run_->Step(1, kInputOnly);
    }
}

TEST_F(Contacts, ADeadBirdFallingOntoTheGroundDoesNotDieAgain) {
    Arrow(kFront);
    PhysicsSteps(1);
    ASSERT_TRUE(Dead());
    SolidBelow("BarrierGround");
    run_->StepSeconds(1.0f, kPlayerStep);
    EXPECT_LT(body_->position().y, -0.3f);  // it did reach the ground
    EXPECT_EQ(Deaths(), 1);
    EXPECT_EQ(DataController_::_deathCounter_, 1);
}

TEST_F(Contacts, ArrowsThatHitADeadBirdNeitherKillNorSoundAgain) {
    Arrow(kFront);
    PhysicsSteps(1);
    // Slightly off the first arrow but still within the front trigger, so it makes a contact of
    // its own.
    Arrow({0.62f, 0.1f});
    PhysicsSteps(1);
    EXPECT_EQ(Played("Audio/ArrowHitSound", 0.7f), 1);
    EXPECT_EQ(Deaths(), 1);
}

TEST_F(Contacts, PickupsAliveAndDead) {
    engine::SceneObject* point = world().CreateObject("SpawnPoint");
    struct Case {
        const char* tag;
        bool alive;
        bool collected;
    };
    // A coin is collected even by a dead bird, while the eggs need a live one. The dead cases of
    // the eggs therefore have to leave everything as it was.
    const Case cases[] = {
        {"Coin", false, true}, {"EggToken", false, false}, {"LightningEgg", false, false},
        {"Coin", true, true},  {"EggToken", true, true},   {"LightningEgg", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tag << (c.alive ? " alive" : " dead"));
        bird_->SetPlayerStatus_(c.alive);
        // An egg token's collectable is its holder, the object the pool hands out.
        const bool token = std::string(c.tag) == "EggToken";
        engine::SceneObject* pooled = token ? Object("EggTokenHolder", kFront) : nullptr;
        // A token sits at offset zero in its holder, and the holder stands at the front, so both
        // kinds of item end up in the same place.
        engine::SceneObject* item = Item(c.tag, c.tag, token ? Vec2(0, 0) : kFront, pooled);
        if (!pooled) pooled = item;
        pooled->AddComponent<Collectable_>()->_spawnPoint_ = point;

        // The totals carry over from case to case, so the checks compare with what was there just
        // before the step.
        const int coins = DataController_::_playerCoins_;
        const int eggs = StoredComponents_::EggCountController_->_eggCount_;
        const std::size_t freePoints = spawnPoints_->_spawnPointQueue_.size();
        audio_->ClearPlays();
        PhysicsSteps(1);

        // Collecting switches the object off instead of destroying it, and puts its spawn point
        // back in the queue for reuse. Something not collected does neither.
        EXPECT_EQ(pooled->activeSelf(), !c.collected);
        EXPECT_EQ(spawnPoints_->_spawnPointQueue_.size(), freePoints + (c.collected ? 1 : 0));
        const bool coin = std::string(c.tag) == "Coin";
        EXPECT_EQ(DataController_::_playerCoins_, coins + (coin && c.collected ? 1 : 0));
        EXPECT_EQ(Played("Audio/CoinCollection", 0.6f), coin && c.collected ? 1 : 0);
        EXPECT_EQ(StoredComponents_::EggCountController_->_eggCount_, eggs + (token && c.collected ? 1 : 0));
        EXPECT_EQ(Played("Audio/EggCollectionSound", 0.6f), token && c.collected ? 1 : 0);
        world().Destroy(pooled);
        run_->Step(1, kInputOnly);
    }
}

// ---------------------------------------------------------------------------------------------
// Wrap, kill zones and the camera nudge

TEST_F(BirdScene, TheBirdWrapsAtTheStripEdgesOnlyWhenFacingOut) {
    struct Case {
        float x;
        bool movingRight;
        bool alive;
        float after;  // before this step's own motion
    };
    // The strip is 19.2 wide with its edges at 9.6 either side, and a wrap moves the bird by the
    // full width: -9.7 becomes 9.5, and 9.61 becomes -9.59. Exactly 9.6 is not past the edge and
    // stays. Facing inward prevents the wrap; being dead does not.
    const Case cases[] = {
        {-9.7f, false, true, 9.5f},  {-9.7f, true, true, -9.7f}, {9.6f, true, true, 9.6f}, {9.61f, true, true, -9.59f},
        {9.7f, false, true, 9.7f},   {-9.7f, false, false, 9.5f}, {9.8f, true, false, -9.4f},
    };
    Fly();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << (c.movingRight ? " right" : " left") << (c.alive ? "" : " dead"));
        bird_->SetPlayerStatus_(c.alive);
        // Facing is set directly, without a flap, which would have overwritten the velocity the
        // case wants to see preserved.
        bird_->_isMovingRight_ = c.movingRight;
        const Vec2 velocity(c.movingRight ? 0.5f : -0.5f, 1.0f);
        body_->SetPosition({c.x, 1});
        body_->SetVelocity(velocity);
        PhysicsSteps(1);
        // The step still moves the bird after the wrap: at 0.5 units a second for 0.02 s that is
        // 0.01, so the first case ends at 9.49.
        EXPECT_NEAR(body_->position().x, c.after + velocity.x * kPlayerStep, 1e-4f);
        EXPECT_NEAR(body_->velocity().x, velocity.x, 1e-5f);
        EXPECT_NEAR(body_->velocity().y, velocity.y, 1e-5f);
        // The bird's children travel with it.
        const Vec3 side = world().Find("RightSide")->transform().position() - Vec3(body_->position(), 0);
        // Measured as a distance, so a tilt of the bird does not matter; a child left behind would
        // be about 19 units away.
        EXPECT_NEAR(glm::length(Vec2(side)), 0.55f, 1e-3f);
    }
}

TEST_F(BirdScene, AKillZoneDestroysWhatEntersItInTheSameStep) {
    engine::SceneObject* zone = Object("KillZone", {5, 5});
    Box(zone, {1, 1}, true);
    zone->AddComponent<Barriers_>();
    engine::SceneObject* rock = Object("Rock", {5, 6.2f});
    // Without gravity the rock stays above the zone until it is moved. Its lowest point is at 6.1
    // and the zone ends at 5.5, so the two steps below must leave it alone.
    rock->AddComponent<engine::RigidBody2D>()->SetGravityScale(0);
    Collider<engine::CircleCollider2D>(rock, false)->SetRadius(0.1f);
    PhysicsSteps(2);
    ASSERT_NE(world().Find("Rock"), nullptr);
    rock->transform().SetPosition({5, 5.2f, 0});
    PhysicsSteps(1);
    EXPECT_EQ(world().Find("Rock"), nullptr);
    EXPECT_NE(world().Find("KillZone"), nullptr);
}

TEST_F(BirdScene, TheCameraNudgeGlidesFiveUnitsTowardTheSideTheBirdReached) {
    // Stands outside any scene and serves just to call the rate function.
    MoveCameraScript_ rates;
    struct Rate {
        float covered;
        float expected;
    };
    // The rate is the part of the way covered: 2.5 of 5 is 0.5 and 4.9 of 5 is still 0.98. At 4.95
    // it jumps from 0.99 to a full 1, and beyond the end it stays at 1, so a glide finishes
    // exactly on its target.
    for (const Rate& r : {Rate{0, 0}, Rate{2.5f, 0.5f}, Rate{4.9f, 0.98f}, Rate{4.95f, 1}, Rate{6, 1}}) {
        EXPECT_FLOAT_EQ(rates.UpdateLerpRate_(r.covered, 5), r.expected) << r.covered;
    }
    // A journey of no length is already over, not a division by zero.
    EXPECT_FLOAT_EQ(rates.UpdateLerpRate_(0, 0), 1.0f);

    engine::SceneObject* view = Object("SideCamera", {0, 0});
    // Object puts things at z = 0, so the camera is moved back. The last check of the loop makes
    // sure the glide keeps this z.
    view->transform().SetPosition({0, 0, -10});
    view->AddComponent<engine::Camera>();
    auto* nudge = view->AddComponent<MoveCameraScript_>();
    struct Side {
        float birdX;
        float target;
    };
    // 1920 pixels show 19.2 units: 9.55 is 5 pixels from the side, 9.4 is 20, so a nudge that
    // leaves the bird 20 pixels in is the last one.
    for (const Side& s : {Side{-9.55f, -5}, Side{-5 + 9.4f, -5}, Side{9.4f, 0}}) {
        SCOPED_TRACE(s.birdX);
        const float start = view->transform().position().x;
        body_->SetPosition({s.birdX, 0});
        run_->Step(1, kPlayerStep);
        // A target equal to the current place means no nudge is expected. Comparing floats exactly
        // works because a finished glide lands precisely on its target. In the second case the
        // camera is already at -5 and the bird 9.4 to its right, so nothing moves.
        const bool moves = s.target != start;
        EXPECT_EQ(nudge->_isCameraMoving_, moves);
        if (!moves) continue;
        // About halfway through a glide that takes around half a second, so the camera should be
        // near the middle of its way; a quarter of a unit of slack covers the frames not lining up
        // exactly.
        run_->StepSeconds(0.25f, kPlayerStep);
        EXPECT_NEAR(view->transform().position().x, (start + s.target) / 2, 0.25f);
        run_->StepSeconds(0.3f, kPlayerStep);
        EXPECT_FLOAT_EQ(view->transform().position().x, s.target);
        EXPECT_FALSE(nudge->_isCameraMoving_);
        EXPECT_FLOAT_EQ(view->transform().position().z, -10.0f);
    }
}

}  // namespace
