/*
 * Plays rounds through injected pointer presses, deciding at most one thing per call of Act. A
 * call first lets go of an earlier press, and only a call with nothing held notes round starts and
 * ends, answers a dialog, flies a living bird or works the menus of a dead one. In flight, See
 * copies the scene into fixed arrays, Score simulates each candidate plan against them, and Fly
 * presses for the cheapest, so See has to run before Score or EggWouldHit. The scene is reached
 * through the static pointers of StoredComponents_, and a change of its controller pointer is
 * taken as a new load.
 */
#include "game/runs/Bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "engine/app/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/routine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/ComfortSettings.h"
#include "game/data/DataController_.h"
#include "game/enemies/EnemyController2_.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/enemies/ObjectPooler_.h"
#include "game/pickups/EggCountController_.h"
#include "game/pickups/KillCountController_.h"
#include "game/player/PlayerControls_.h"
#include "game/scoring/ScoreController_.h"
#include "game/services/InGameDialog.h"

namespace runs {
namespace {

using S = StoredComponents_;

// How the world moves, as a player learns it by watching: in the engine's own physics steps.
constexpr float kStep = engine::Time::kFixedStep;
// Seconds of flight that Score simulates for each plan; anything that would happen later has no
// influence on the choice.
constexpr float kHorizon = 1.1f;
constexpr float kArrowGravityScale = 0.4f;
// Distance from an arrow's position to its tip, measured along its flight.
constexpr float kArrowTip = 0.6f;
// An arrow tip this close to the bird's centre hits it; closer than the sum of the two colliders, the
// bird's side boxes reach past its circle.
constexpr float kHitDistance = 0.62f;
// Inside this distance an arrow adds cost that grows with the square of the gap; inside
// kHitDistance it ends the plan.
constexpr float kComfortDistance = 1.6f;
// The bird counts as crashed once its centre minus its radius is below this.
constexpr float kGroundTop = -4.2f;
constexpr float kScreenTop = 4.9f;
constexpr float kPreferredHeight = 2.0f;
constexpr float kStripWidth = StoredComponents_::BackGroundWidth_;
// A flap asked for now reaches the bird at the next physics step of the next frame.
constexpr float kFlapLatency = 0.03f;
// The egg leaves behind and below the bird.
constexpr float kEggBehind = 0.8f;
constexpr float kEggBelow = 0.3f;
constexpr float kEggReach = 0.75f;
constexpr int kMenuCooldownFrames = 20;
constexpr int kEggCooldownFrames = 12;
constexpr float kHeights[] = {0.9f, 1.9f, 2.9f, 3.9f};
constexpr float kLowestHeight = 0.4f;
constexpr float kHighestHeight = 4.4f;

// Shortest signed way across the strip, within half a width either side of zero. Were the strip 20
// wide, a difference of 18 would come out as -2.
float Wrapped(float dx) { return std::remainder(dx, kStripWidth); }

// Squared distance, so callers compare it with squared limits and take a root only when they need
// the gap. Only x wraps.
float Dist2(engine::Vec2 a, engine::Vec2 b) {
    const float dx = Wrapped(a.x - b.x);
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

engine::Vec2 Flat(const engine::Vec3& v) { return {v.x, v.y}; }

// A pickup's worth to the bot: eggs kill archers, lightning kills two, coins only pay.
float Worth(std::string_view pool) {
    // These share a scale with the costs in Score: an egg's 40 offsets several steps spent near an
    // arrow.
    if (pool == "EggToken") return 40.0f;
    if (pool == "LightningEggToken") return 50.0f;
    return 15.0f;
}

// Takes the second field of statm, the resident pages, and turns it into kilobytes: with 4096-byte
// pages, 20000 pages give 80000. A failed open or parse gives 0.
long ResidentKilobytes() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    const bool read = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
    std::fclose(f);
    return read ? resident * (::sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Climbs from the hit object through its parents, so a label inside a button counts as the button,
// and so does the button itself. A null hit gives false.
bool IsUnder(const engine::SceneObject* hit, const engine::SceneObject& root) {
    for (const engine::Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
        if (&t->object() == &root) return true;
    }
    return false;
}

// The last button of a dialog drawn over the screen: the one that declines or closes ("Not now",
// "Close"), depth first as the dialog lays its buttons out from left to right.
engine::SceneObject* LastButtonUnder(engine::SceneObject& root) {
    // A later find replaces an earlier one, and inactive branches are skipped whole. Null means no
    // active button lies below the root; the root's own button isn't considered.
    engine::SceneObject* last = nullptr;
    for (const engine::Transform* child : root.transform().children()) {
        engine::SceneObject& o = child->object();
        if (!o.activeInHierarchy()) continue;
        if (o.GetComponent<engine::Button>()) last = &o;
        if (engine::SceneObject* deeper = LastButtonUnder(o)) last = deeper;
    }
    return last;
}

}  // namespace

std::string ReportLine(const RoundResult& r) {
    // snprintf cuts a longer line to fit. The death goes in unescaped, which works because the bot
    // sets it to plain words only.
    char line[256];
    std::snprintf(line, sizeof line,
                  "{\"round\": %d, \"seconds\": %.3f, \"score\": %d, \"kills\": %d, \"coins\": %d, \"death\": \"%s\", "
                  "\"memory_kb\": %ld}",
                  r.round, static_cast<double>(r.seconds), r.score, r.kills, r.coins, r.death.c_str(), r.memoryKb);
    return line;
}

Bot::Bot() {
    // Visible reuses this list for each raycast; the room up front keeps up to 32 hits from
    // allocating during play.
    hits_.reserve(32);
    // The destructor takes this back. A copy going out of scope would do so too early, which the
    // deleted copy operations rule out.
    ComfortSettings::KeepDefaultControls(true);
}

Bot::~Bot() { ComfortSettings::KeepDefaultControls(false); }

// Returns the middle of the diagonal between corners 0 and 2. Without a rect or a main camera it
// returns (-1, -1), which Visible rejects as off the screen.
engine::Vec2 Bot::ScreenPointOfElement(const engine::SceneObject& element) {
    const engine::RectTransform* r = engine::RectTransform::Of(element);
    const engine::Camera* camera = engine::Camera::main();
    if (!r || !camera) return {-1, -1};
    engine::Vec3 corners[4];
    r->GetWorldCorners(corners);
    const engine::Vec3 screen = camera->WorldToScreenPoint((corners[0] + corners[2]) * 0.5f);
    return {screen.x, screen.y};
}

void Bot::Act(engine::Application& app) {
    // Cleared before any return, so the flag lasts for one call even when that call only releases
    // a press.
    roundEnded_ = false;
    // The release goes to the point of the press, so both land on the same element. Nothing else
    // happens in this call: cooldowns stand still, and a round's end is noticed one call later.
    if (holding_) {
        engine::InputEvent up;
        up.type = engine::InputEvent::Type::PointerUp;
        up.position = heldAt_;
        app.frontEnd().Inject(up);
        holding_ = false;
        return;
    }
    // Ticks only in calls that release nothing. After a menu tap sets 20, the next call releases,
    // the following 20 count down, and the last of those may tap again.
    if (menuCooldown_ > 0) --menuCooldown_;
    if (eggCooldown_ > 0) --eggCooldown_;
    // A new load of the game scene starts the bookkeeping again.
    if (scene_ != S::GameController_) {
        // The old pointer is only compared, not followed. A round still under way in the old scene
        // is dropped without a result or a count.
        scene_ = S::GameController_;
        birdRadius_ = BirdRadius();
        inRound_ = false;
        waitingAfterRound_ = false;
    }
    GameController_* controller = S::GameController_;
    PlayerControls_* bird = S::PlayerControlsScript_;
    if (!controller || !bird) return;

    const bool alive = bird->_isPlayerAlive_;
    // Both edges are checked ahead of the dialog branch, which returns early, so a dialog that is
    // up when the bird dies doesn't delay the tally.
    if (!inRound_ && alive && controller->_gameStarted_) NoteRoundStart();
    if (inRound_ && (!alive || !controller->_gameStarted_)) NoteRoundEnd();

    // A dialog over everything (the review prompt as a round begins, a leaderboard, a video) takes
    // every tap until it is answered, whatever is behind it.
    if (InGameDialog* dialog = InGameDialog::Current()) {
        waitingAfterRound_ = false;
        engine::SceneObject* button = LastButtonUnder(dialog->object());
        // While the button is covered or the cooldown runs, the bot just waits; it neither flies
        // nor uses the menus behind the dialog.
        if (menuCooldown_ == 0 && button && Visible(button)) {
            Tap(app, ScreenPointOfElement(*button));
            menuCooldown_ = kMenuCooldownFrames;
        }
        return;
    }

    if (alive) {
        waitingAfterRound_ = false;
        ++framesAlive_;
        Fly(app);
        return;
    }
    framesAlive_ = 0;
    // Needs a finished round as well as the button, so it stays false on screens before the first
    // tally.
    waitingAfterRound_ = roundsPlayed_ > 0 && Visible(S::RestartButton_);
    // The cooldown starts only after an actual tap; until a button shows, each call looks again.
    if (menuCooldown_ == 0 && TapMenuButton(app)) menuCooldown_ = kMenuCooldownFrames;
}

void Bot::NoteRoundStart() {
    inRound_ = true;
    // Coins and kills are snapshots whose difference is the round's share: 120 coins at the start
    // and 125 at the end give 5.
    coinsAtStart_ = DataController_::_playerCoins_;
    killsAtStart_ = S::KillCountController_ ? S::KillCountController_->_killCount_ : 0;
}

// Also called by CutShort, so a round cut short raises roundsPlayed_ and sets roundEnded_ like any
// other.
void Bot::NoteRoundEnd() {
    inRound_ = false;
    roundEnded_ = true;
    ++roundsPlayed_;
    last_.round = roundsPlayed_;
    const ScoreController_* score = S::ScoreControllerScript_;
    last_.seconds = score ? score->_gameTimer_ : 0;
    last_.score = score ? score->_totalScore_ : 0;
    last_.kills = (S::KillCountController_ ? S::KillCountController_->_killCount_ : 0) - killsAtStart_;
    last_.coins = DataController_::_playerCoins_ - coinsAtStart_;
    last_.memoryKb = ResidentKilobytes();
    // What a player would say killed the bird: an arrow in it, the ground under it, or else an archer.
    last_.death = "archer";
    // The 0.3 is slack above resting height: with a radius of 0.4, a centre below -3.5 counts as
    // the ground.
    if (S::Player_ && S::Player_->transform().position().y < kGroundTop + birdRadius_ + 0.3f) last_.death = "ground";
    if (S::ObjectPooler_ && S::Player_) {
        const auto ring = S::ObjectPooler_->poolDictionary_.find(std::string_view("Arrow"));
        if (ring != S::ObjectPooler_->poolDictionary_.end()) {
            for (engine::SceneObject* arrow : ring->second) {
                const engine::Transform* parent = arrow->activeSelf() ? arrow->transform().parent() : nullptr;
                // An arrow parented to the bird has the last word, so a shot bird lying low still
                // counts as shot. Inactive arrows are passed over whatever their parent.
                if (parent && &parent->object() == S::Player_) last_.death = "arrow";
            }
        }
    }
}

bool Bot::CutShort(RoundResult& out) {
    if (!inRound_) return false;
    NoteRoundEnd();
    // Replaces the cause NoteRoundEnd worked out from the bird's position and arrows, since the
    // bird is still alive here. When no round is under way, out is left untouched.
    last_.death = "none";
    out = last_;
    return true;
}

// True only if a tap on the button's centre would reach it. Null is accepted, so callers can pass
// scene pointers unchecked.
bool Bot::Visible(const engine::SceneObject* button) {
    if (!button || !button->activeInHierarchy()) return false;
    const engine::Button* b = button->GetComponent<engine::Button>();
    if (!b || !b->IsInteractable()) return false;
    const engine::Vec2 at = ScreenPointOfElement(*button);
    if (at.x < 0 || at.y < 0 || at.x > static_cast<float>(engine::Screen::width()) ||
        at.y > static_cast<float>(engine::Screen::height())) {
        return false;
    }
    // Only what is on top at that point would take the tap.
    engine::EventSystem* events = engine::EventSystem::current();
    if (!events) return false;
    events->RaycastAll(at, hits_);
    const engine::RaycastResult* top = nullptr;
    for (const engine::RaycastResult& h : hits_) {
        // On equal depth the first hit stays on top. With no hits, top stays null and the button
        // counts as hidden.
        if (!top || h.depth > top->depth) top = &h;
    }
    return top && IsUnder(top->object, *button);
}

bool Bot::TapMenuButton(engine::Application& app) {
    // Past every first-launch screen to a round, and from the end of a round into the next; a
    // screen the bot never opens itself (shop, settings, skins) is closed if it is up.
    engine::SceneObject* const order[] = {
        S::PrivacyConsentAgreeButton_,   S::DailyRewardCollectButton, S::CloseConnectionWarningButton_,
        S::CloseTutorialButton_,         S::SkinConfirmationCloseButton_, S::CloseShopButton_,
        S::CloseSkinSelectionButton_,    S::CloseSettingsButton_,     S::PlayButton_,
    };
    // The table is filled anew on each call, so it follows scene loads. Play comes last, which
    // closes any panel in front of it first. One tap per call is the limit, because only one press
    // can be held.
    for (engine::SceneObject* button : order) {
        if (Visible(button)) {
            Tap(app, ScreenPointOfElement(*button));
            return true;
        }
    }
    // Offers come before restart, since a restart would give up the round they continue.
    for (engine::SceneObject* offer : {S::ContinueButtonAd_, S::ContinueButtonCoin_}) {
        if (playOn_ && continues_ && Visible(offer)) {
            Tap(app, ScreenPointOfElement(*offer));
            return true;
        }
    }
    if (playOn_ && Visible(S::RestartButton_)) {
        Tap(app, ScreenPointOfElement(*S::RestartButton_));
        return true;
    }
    return false;
}

// Sends only the press. Act sends the release on its next call from holding_ and heldAt_, so a
// second Tap before then would lose the first point.
void Bot::Tap(engine::Application& app, engine::Vec2 at) {
    engine::InputEvent down;
    down.type = engine::InputEvent::Type::PointerDown;
    down.position = at;
    app.frontEnd().Inject(down);
    holding_ = true;
    heldAt_ = at;
}

float Bot::BirdRadius() {
    // The circle the scene gives the bird, at the bird's scale.
    const engine::CircleCollider2D* circle = S::Player_ ? S::Player_->GetComponent<engine::CircleCollider2D>() : nullptr;
    // With no circle the bird is treated as a point.
    if (!circle) return 0;
    const engine::Vec3 scale = S::Player_->transform().lossyScale();
    // The larger axis sets the size, signs ignored: radius 0.3 at scale (-1, 1.2) gives 0.36.
    return circle->radius() * std::max(std::abs(scale.x), std::abs(scale.y));
}

// Relies on Act and Fly having checked the controls script and the player. Counts restart at zero
// and entries past them are stale, so readers must stop at the count.
void Bot::See() {
    const PlayerControls_* bird = S::PlayerControlsScript_;
    bird_ = Flat(S::Player_->transform().position());
    birdVelocity_ = bird->_playerRB_ ? bird->_playerRB_->velocity() : engine::Vec2(0, 0);
    movingRight_ = bird->_isMovingRight_;

    arrowCount_ = 0;
    loadedCount_ = 0;
    pickupCount_ = 0;
    if (const ObjectPooler_* pooler = S::ObjectPooler_) {
        const auto arrows = pooler->poolDictionary_.find(std::string_view("Arrow"));
        if (arrows != pooler->poolDictionary_.end()) {
            for (engine::SceneObject* arrow : arrows->second) {
                if (arrowCount_ == static_cast<int>(arrows_.size())) break;
                if (!arrow->activeSelf()) continue;
                const engine::RigidBody2D* body = arrow->GetComponent<engine::RigidBody2D>();
                if (!body) continue;
                // An arrow on a bow points where it will go.
                const engine::Transform* bow = arrow->transform().parent();
                if (body->isKinematic() && bow && bow->parent() && bow->parent()->object().CompareTag("Enemy")) {
                    // Skips rather than stops when full, because arrows in flight may still follow
                    // in the ring.
                    if (loadedCount_ == static_cast<int>(loaded_.size())) continue;
                    const engine::Vec3 up = arrow->transform().up();
                    loaded_[static_cast<std::size_t>(loadedCount_++)] = {Flat(arrow->transform().position()),
                                                                        engine::Vec2(up.x, up.y) * launchSpeed_};
                    continue;
                }
                // Arrows stuck somewhere stand still; the copies at the far edge move with their
                // primary, which is seen across the wrap already.
                if (body->isKinematic()) continue;
                const engine::Vec2 v = body->velocity();
                const float speed = std::sqrt(v.x * v.x + v.y * v.y);
                // Just fired, an arrow is as fast as it gets; the estimate follows what is seen.
                if (speed > launchSpeed_) launchSpeed_ = std::min(speed, 40.0f);
                if (v.x * v.x + v.y * v.y < 1.0f) continue;
                arrows_[static_cast<std::size_t>(arrowCount_++)] = {Flat(arrow->transform().position()), v};
            }
        }
        for (std::string_view pool : {std::string_view("EggToken"), std::string_view("LightningEggToken"), std::string_view("Coin")}) {
            const auto ring = pooler->poolDictionary_.find(pool);
            if (ring == pooler->poolDictionary_.end()) continue;
            for (engine::SceneObject* pickup : ring->second) {
                if (pickupCount_ == static_cast<int>(pickups_.size())) break;
                if (!pickup->activeInHierarchy()) continue;
                pickups_[static_cast<std::size_t>(pickupCount_)] = Flat(pickup->transform().position());
                pickupWorth_[static_cast<std::size_t>(pickupCount_++)] = Worth(pool);
            }
        }
    }

    archerCount_ = 0;
    if (const EnemySpawner_* spawner = S::EnemySpawnerScript_) {
        for (engine::SceneObject* archer : spawner->_activatedEnemyList_) {
            if (archerCount_ == static_cast<int>(archers_.size())) break;
            const engine::Vec2 at = Flat(archer->transform().position());
            // An archer without this component remains an obstacle but is not ready, so no egg is
            // aimed at it.
            const EnemyController2_* controller = archer->GetComponent<EnemyController2_>();
            // The body as the archer's box collider places it: 1.7 by 1, its centre 0.6 above.
            archers_[static_cast<std::size_t>(archerCount_++)] = {{at.x, at.y + 0.6f}, {0.85f, 0.5f},
                                                                  controller && controller->_isBowReady_};
        }
    }
    eggs_ = S::EggCountController_ ? S::EggCountController_->_eggCount_ : 0;

    preferredHeight_ = kPreferredHeight;
    float bestPull = 0;
    for (int i = 0; i < pickupCount_; ++i) {
        const engine::Vec2 q = pickups_[static_cast<std::size_t>(i)];
        // Positive means in front of the bird along its heading, also across the wrap.
        const float ahead = Wrapped(q.x - bird_.x) * static_cast<float>(movingRight_ ? 1 : -1);
        if (ahead < 0.3f || ahead > 9.0f) continue;
        // Nearness can beat worth: an egg 7 ahead pulls 40 / 8 = 5, a coin 1 ahead pulls 15 / 2 =
        // 7.5, so the coin sets the height.
        const float pull = pickupWorth_[static_cast<std::size_t>(i)] / (1.0f + ahead);
        if (pull > bestPull) {
            bestPull = pull;
            preferredHeight_ = std::clamp(q.y, kLowestHeight, kHighestHeight);
        }
    }
}

// Steps the bird through one plan and returns its cost, lower being better and below zero
// possible. A crash returns at once with a huge cost that shrinks with time, so when every plan
// crashes the latest crash of a kind wins: ground contact at 0.2 costs 998000, at 1.0 it costs
// 990000.
float Bot::Score(const Plan& plan) const {
    const float speed = std::fabs(S::PlayerControlsScript_->_playerMovementSpeed_);
    engine::Vec2 p = bird_;
    engine::Vec2 v = birdVelocity_;
    int dir = movingRight_ ? 1 : -1;
    // Starts above the 0.12 spacing, so the first height-holding flap isn't held back by it.
    float sinceFlap = 1.0f;
    bool flapped = false;
    float cost = 0;
    float bestPickup = 0;
    std::array<bool, 48> taken{};
    const float arrowFall = gravity_ * kArrowGravityScale;
    // The small margin keeps rounding in the summed t from losing the last step.
    for (float t = kStep; t <= kHorizon + 1e-4f; t += kStep) {
        // The plan's first flap after the input delay; then flaps that hold the plan's height.
        bool flap = false;
        if (plan.flap != 0 && !flapped && t >= kFlapLatency) {
            flap = true;
            dir = plan.flap;
            flapped = true;
        } else if (t > kFlapLatency + 0.1f && sinceFlap > 0.12f && p.y < plan.height && v.y < 0.5f) {
            flap = true;
        }
        if (flap) {
            // A flap replaces the velocity instead of adding to it: at speed 4 to the left it
            // becomes (-4, 4). Height-holding flaps keep the direction of the last flap.
            v = {static_cast<float>(dir) * speed, speed};
            sinceFlap = 0;
        }
        sinceFlap += kStep;
        // Velocity changes before position within a step. x may run past the strip's edge, since
        // the distances below wrap it.
        v.y -= gravity_ * kStep;
        p.x += v.x * kStep;
        p.y += v.y * kStep;

        const float weight = 1.0f - 0.5f * t / kHorizon;  // the near future is known better
        if (p.y - birdRadius_ < kGroundTop) return 1e6f - t * 1e4f;
        for (int i = 0; i < archerCount_; ++i) {
            const Body& b = archers_[static_cast<std::size_t>(i)];
            // Distance from the bird's centre to the box, zero on an axis where they overlap: 1.2
            // apart in x leaves 0.35, and 0.3 apart in y leaves 0.
            const float dx = std::max(0.0f, std::fabs(Wrapped(p.x - b.centre.x)) - b.half.x);
            const float dy = std::max(0.0f, std::fabs(p.y - b.centre.y) - b.half.y);
            const float d2 = dx * dx + dy * dy;
            if (d2 < birdRadius_ * birdRadius_) return 1e6f - t * 1e4f;
            if (d2 < 1.0f) cost += (1.0f - std::sqrt(d2)) * 30.0f * weight;
        }
        for (int i = 0; i < arrowCount_; ++i) {
            const Threat& a = arrows_[static_cast<std::size_t>(i)];
            // Computed from t directly rather than step by step. An arrow at (0, 0) flying at (10,
            // 0) is at about (5, -0.49) after half a second, moving at (10, -1.96).
            const engine::Vec2 av{a.velocity.x, a.velocity.y - arrowFall * t};
            const float len = std::sqrt(av.x * av.x + av.y * av.y);
            engine::Vec2 tip{a.position.x + a.velocity.x * t, a.position.y + a.velocity.y * t - 0.5f * arrowFall * t * t};
            // The length check avoids dividing by zero when an arrow has almost no speed left.
            if (len > 1e-3f) tip = {tip.x + av.x / len * kArrowTip, tip.y + av.y / len * kArrowTip};
            const float d2 = Dist2(tip, p);
            // Half the price of the ground or an archer, so if nothing else is left the bot takes
            // the arrow.
            if (d2 < kHitDistance * kHitDistance) return 5e5f - t * 1e4f;
            if (d2 < kComfortDistance * kComfortDistance) {
                // At distance 1.1 the gap is 0.5, which costs 0.25 * 60 = 15 before weighting, for
                // each step spent there.
                const float gap = kComfortDistance - std::sqrt(d2);
                cost += gap * gap * 60.0f * weight;
            }
        }
        for (int i = 0; i < loadedCount_; ++i) {
            const Threat& a = loaded_[static_cast<std::size_t>(i)];
            // A loaded arrow may not leave now, so it only adds cost, at a third of the rate of a
            // flying one, and doesn't end the plan.
            const engine::Vec2 tip{a.position.x + a.velocity.x * t, a.position.y + a.velocity.y * t - 0.5f * arrowFall * t * t};
            const float d2 = Dist2(tip, p);
            if (d2 < kComfortDistance * kComfortDistance) {
                const float gap = kComfortDistance - std::sqrt(d2);
                cost += gap * gap * 20.0f * weight;
            }
        }
        if (p.y > kScreenTop) cost += (p.y - kScreenTop) * 40.0f;
        for (int i = 0; i < pickupCount_; ++i) {
            // Without this mark a pickup would pay again on each step the bird spends near it. The
            // array must be as long as pickups_.
            if (taken[static_cast<std::size_t>(i)]) continue;
            if (Dist2(pickups_[static_cast<std::size_t>(i)], p) < 0.55f * 0.55f) {
                taken[static_cast<std::size_t>(i)] = true;
                bestPickup += pickupWorth_[static_cast<std::size_t>(i)] * weight;
            }
        }
    }
    // Low over the archers or high under the edge of the screen leaves the least room.
    const float off = p.y - preferredHeight_;
    // Judges only the height at the end of the plan: 1.5 off costs 6.75.
    cost += off * off * 3.0f;
    return cost - bestPickup;
}

// Treats the egg as falling straight down from its start: a bird at x = 3 heading right drops it
// at 2.2. It must start above the archer's box, and only archers with a ready bow count.
bool Bot::EggWouldHit() const {
    const float eggX = bird_.x + (movingRight_ ? -kEggBehind : kEggBehind);
    const float eggY = bird_.y - kEggBelow;
    for (int i = 0; i < archerCount_; ++i) {
        const Body& b = archers_[static_cast<std::size_t>(i)];
        if (!b.ready || eggY < b.centre.y + b.half.y) continue;
        if (std::fabs(Wrapped(eggX - b.centre.x)) < kEggReach) return true;
    }
    return false;
}

void Bot::Fly(engine::Application& app) {
    if (!S::Player_) return;
    // Has to come before the plans are scored, which read the arrays and preferredHeight_ it
    // fills.
    See();
    const GameController_* controller = S::GameController_;
    const int w = engine::Screen::width();
    const int h = engine::Screen::height();
    // Open sky, clear of the score, counters and the egg button.
    const engine::Vec2 right{static_cast<float>(w) * 0.7f, static_cast<float>(h) * 0.55f};
    // The two points lie in opposite halves, 700 and 300 on a screen 1000 wide, and the half is
    // what picks the flap's side.
    const engine::Vec2 left{static_cast<float>(w) * 0.3f, static_cast<float>(h) * 0.55f};
    if (!controller->_gameStarted_) {
        // The round starts with the first tap once the interface has slid in.
        if (framesAlive_ > 40 && menuCooldown_ == 0) {
            // If this tap doesn't start the round, it is repeated after the cooldown.
            Tap(app, right);
            menuCooldown_ = kMenuCooldownFrames;
        }
        return;
    }
    const int here = movingRight_ ? 1 : -1;
    Plan best{0, kPreferredHeight};
    // Above any crash cost, so a plan is picked even when all of them crash.
    float bestCost = 1e9f;
    for (const int flap : {0, here, -here}) {
        for (int k = 0; k <= static_cast<int>(std::size(kHeights)); ++k) {
            // The last index stands for preferredHeight_, making five heights for each of three
            // flap choices, 15 plans in all.
            const float height = k < static_cast<int>(std::size(kHeights)) ? kHeights[k] : preferredHeight_;
            const Plan plan{flap, height};
            // Turning round costs 3 extra, which keeps the bird from switching sides for a
            // trifling gain.
            const float cost = Score(plan) + (flap == -here ? 3.0f : 0.0f);
            // Ties keep the earlier plan, and no flap is tried first, so the bot doesn't press
            // without a gain.
            if (cost < bestCost) {
                bestCost = cost;
                best = plan;
            }
        }
    }
    if (best.flap != 0) {
        // One press fits in a call, so a needed flap goes before an egg.
        Tap(app, best.flap > 0 ? right : left);
        return;
    }
    // Visible comes last because it raycasts; the cheaper tests rule out most calls first.
    if (eggs_ > 0 && eggCooldown_ == 0 && EggWouldHit() && Visible(S::EggButton_)) {
        Tap(app, ScreenPointOfElement(*S::EggButton_));
        eggCooldown_ = kEggCooldownFrames;
    }
}

}  // namespace runs
