// Skins, the coin shop and the skin carousel, played on the game's own scene: buying, refusing,
// wearing, and what the save file holds afterwards.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameSceneFixture.h"
#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/assets/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextField.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/data/PlayerSaveFile.h"
#include "game/shop/BirdReveal.h"
#include "game/shop/ShopController_.h"
#include "game/shop/SkinController_.h"
#include "game/shop/SkinSelectionController_.h"
#include "game/ui/UIController_.h"

namespace {

using S = StoredComponents_;
using D = DataController_;

// Null counts as not shown, so a canvas the scene lacks fails an expectation instead of crashing
// the test.
bool ShownOnScreen(engine::Canvas* c) { return c && c->isShown(); }

// Depth-first search in child order: each child is compared before its own subtree is entered, so
// the first match in that order wins. The root itself is not compared, and a null root gives null.
engine::SceneObject* FindBelow(engine::SceneObject* root, std::string_view name) {
    if (!root) return nullptr;
    for (engine::Transform* child : root->transform().children()) {
        if (child->object().name() == name) return &child->object();
        if (engine::SceneObject* found = FindBelow(&child->object(), name)) return found;
    }
    return nullptr;
}

// A skin missing from the list counts as not owned, so a misspelt name passes an EXPECT_FALSE. Use
// the exact sheet name.
bool Owned(const PlayerData& d, std::string_view skin) {
    for (const auto& [name, owned] : d._purchasedSkinList_) {
        if (name == skin) return owned;
    }
    return false;
}

// Null stands for three cases: no object, an object without an Image, or an Image with no sprite
// set. Assert on the result before reading through it where any of these could happen.
const engine::Sprite* ShownSprite(engine::SceneObject* o) {
    const engine::Image* image = o ? o->GetComponent<engine::Image>() : nullptr;
    return image ? image->sprite() : nullptr;
}

// Shared steps for the shop and carousel tests. Game state is checked in three places: the save
// file through OnDisk, the live bird through BirdSheet, and the scene's own objects through
// StoredComponents_, which are filled only once the scene is launched.
class ShopAndSkins : public GameSceneFixture {
protected:
    // A save past the first launch, holding these coins and owning these skins on top of the
    // starting ones, then the game's own scene up to its main menu.
    void LaunchToMenu(int coins, const std::vector<std::string>& owned = {}, const std::string& worn = "DefaultBirdSpriteSheet") {
        // The save has to exist before OnDisk reads it back for editing, and the edited copy has
        // to be written before the launch for the game to start from it.
        PlayerPastFirstLaunch(coins);
        PlayerData d = OnDisk();
        // Ownership is only ever added here: starting skins keep their flag, and a requested name
        // that is not already in the list is silently ignored.
        for (auto& [name, isOwned] : d._purchasedSkinList_) {
            for (const std::string& o : owned) isOwned = isOwned || name == o;
        }
        // Nothing here checks that the worn skin is owned, so a caller that wears a non-starting
        // skin must name it in both arguments.
        d._selectedSkin_ = worn;
        // A failed ASSERT leaves only this helper, not the test that called it, so later lines of
        // the test still run.
        ASSERT_TRUE(PlayerSaveFile((data_ / PlayerSaveFile::kFileName).string()).Save(d).ok);
        LaunchBuiltContent("Game");
        Frames(2);
        ASSERT_TRUE(ShownOnScreen(S::MainMenu_));
        Seconds(1.5f);  // the menu panels slide in
    }
    // Reads the file afresh on each call, so a test sees what was really saved and not what the
    // game holds in memory.
    PlayerData OnDisk() { return PlayerSaveFile((data_ / PlayerSaveFile::kFileName).string()).Load().data; }

    // Shop cards and carousel entries carry the same object names, the skin's sheet name, so each
    // search is confined to its own canvas.
    engine::SceneObject* ShopItem(std::string_view skin) { return FindBelow(&S::ShopCanvas_->object(), skin); }
    engine::SceneObject* CarouselItem(std::string_view skin) { return FindBelow(&S::SkinSelectionCanvas_->object(), skin); }
    engine::Button* ButtonOf(engine::SceneObject* o) { return o ? o->GetComponent<engine::Button>() : nullptr; }
    // A tap on an element's centre, as the player would.
    void TapOn(engine::SceneObject* o) {
        ASSERT_NE(o, nullptr);
        engine::RectTransform* r = engine::RectTransform::Of(*o);
        ASSERT_NE(r, nullptr);
        engine::Vec3 corners[4];
        r->GetWorldCorners(corners);
        // Corners 0 and 2 are diagonal, so their midpoint is the centre: (100, 200) and (300, 260)
        // give (200, 230). The tap goes to a position, so the element must have stopped moving and
        // have nothing over it.
        const engine::Vec3 screen = engine::Camera::main()->WorldToScreenPoint((corners[0] + corners[2]) * 0.5f);
        Tap(screen.x, screen.y);
    }
    // Needs the main menu up and settled, because the shop button is tapped where it lies at that
    // moment.
    void OpenShop() {
        TapOn(S::ShopButton_);
        Seconds(0.3f);
        ASSERT_TRUE(ShownOnScreen(S::ShopCanvas_));
    }
    bool ConfirmationOpen() const { return S::SkinPurchaseConfirmationImage_->activeInHierarchy(); }
    const engine::Sprite* BirdFrame() const { return S::Player_->GetComponent<engine::SpriteRenderer>()->sprite(); }
    // The sheet's path tells which skin is drawn. A bird without a frame gives an empty string,
    // which matches no skin.
    std::string BirdSheet() const { return BirdFrame() ? BirdFrame()->sheet().path() : std::string(); }
};

TEST_F(ShopAndSkins, ABoughtSkinIsPaidSavedAndWornAndTheCarouselWearsAnother) {
    LaunchToMenu(1000);
    const std::string nude = "NudeBirdSpriteSheet";
    OpenShop();
    // Tapping the card only opens the confirmation; the coins go with the second tap, on the
    // confirmation's own button.
    TapOn(ShopItem(nude));
    Frames(1);
    ASSERT_TRUE(ConfirmationOpen());
    // The confirmation shows the skin's own standing frame and the card's price button.
    const engine::Sprite* picture = ShownSprite(S::SkinPurchaseConfirmationSkinImage_);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->name(), "RightIdle");
    EXPECT_EQ(picture->sheet().path(), "Art/Skins/" + nude);
    EXPECT_EQ(ShownSprite(S::SkinPurcahseConfirmationButton_), ShownSprite(ShopItem(nude)));

    TapOn(S::SkinPurcahseConfirmationButton_);
    Frames(1);
    EXPECT_FALSE(ConfirmationOpen());
    // One snapshot from right after the purchase, so the coins, ownership and worn skin below all
    // come from the same save.
    const PlayerData saved = OnDisk();
    // The skin costs 100: 1000 - 100 = 900.
    EXPECT_EQ(saved._playerCoins_, 900);
    EXPECT_TRUE(Owned(saved, nude));
    EXPECT_EQ(saved._selectedSkin_, nude);
    // The save and the drawn bird are checked apart, since either could change without the other.
    EXPECT_EQ(BirdSheet(), "Art/Skins/" + nude);
    EXPECT_EQ(Plays("Audio/PurchaseSound"), 1);
    EXPECT_EQ(analytics.CountEvents("PurchasedSkin" + nude), 1);
    // Without a scene reload: the shop card is sold out and the carousel offers the skin.
    EXPECT_FALSE(ButtonOf(ShopItem(nude))->interactable());
    EXPECT_EQ(ShownSprite(ShopItem(nude)), S::SkinPurchasedSprite);
    EXPECT_TRUE(ButtonOf(CarouselItem(nude))->interactable());
    // The new bird has a moment of its own, which then goes by itself.
    ASSERT_NE(BirdReveal::Current(), nullptr);
    EXPECT_EQ(BirdReveal::Current()->skin(), nude);
    Seconds(2);
    EXPECT_EQ(BirdReveal::Current(), nullptr);

    TapOn(S::CloseShopButton_);
    Seconds(0.3f);
    EXPECT_FALSE(ShownOnScreen(S::ShopCanvas_));
    ASSERT_TRUE(ShownOnScreen(S::MainMenu_));
    Seconds(1.5f);

    TapOn(S::SkinSelectionButton_);
    Seconds(0.3f);
    ASSERT_TRUE(ShownOnScreen(S::SkinSelectionCanvas_));
    TapOn(CarouselItem("DefaultBirdSpriteSheet"));
    Frames(1);
    EXPECT_EQ(OnDisk()._selectedSkin_, "DefaultBirdSpriteSheet");
    EXPECT_EQ(BirdSheet(), "Art/Skins/DefaultBirdSpriteSheet");
    // Changing skins is free: the purse still holds the 900 left by the purchase.
    EXPECT_EQ(OnDisk()._playerCoins_, 900);
}

// The purse before the attempt, and whether the purchase should go through.
struct PurchaseCase {
    int coins;
    bool bought;
};

class Purchase : public ShopAndSkins, public ::testing::WithParamInterface<PurchaseCase> {};

// The skin costs 300. A purse of 300 ends at 0 with the skin owned and worn; a purse of 299 stays
// at 299 and the default bird stays on.
TEST_P(Purchase, ThePriceIsEnoughAndOneCoinLessIsRefused) {
    const PurchaseCase c = GetParam();
    LaunchToMenu(c.coins);
    const std::string sir = "SirBirdSpriteSheet";
    OpenShop();
    TapOn(ShopItem(sir));
    TapOn(S::SkinPurcahseConfirmationButton_);
    Frames(1);
    const PlayerData saved = OnDisk();
    EXPECT_EQ(saved._playerCoins_, c.bought ? 0 : c.coins);
    EXPECT_EQ(Owned(saved, sir), c.bought);
    EXPECT_EQ(saved._selectedSkin_, c.bought ? sir : "DefaultBirdSpriteSheet");
    // A refusal leaves the confirmation open, where its animation shows the lack of coins; a
    // purchase closes it.
    EXPECT_EQ(ConfirmationOpen(), !c.bought);
    EXPECT_EQ(Plays("Audio/NotEnoughCoinsSound"), c.bought ? 0 : 1);
    EXPECT_EQ(Plays("Audio/PurchaseSound"), c.bought ? 1 : 0);
    EXPECT_EQ(S::SkinPurchaseConfirmationImage_->GetComponent<engine::Animator>()->GetCurrentAnimatorStateInfo(0).IsName(
                  "ConfirmNotEnoughCoins"),
              !c.bought);
    // A refused card can still be pressed, so the player can try again later; a bought one cannot.
    EXPECT_EQ(ButtonOf(ShopItem(sir))->interactable(), !c.bought);
    EXPECT_EQ(analytics.CountEvents("PurchasedSkin" + sir), c.bought ? 1 : 0);
}

// The two sides of the price boundary: exactly enough, and one coin short.
INSTANTIATE_TEST_SUITE_P(Coins, Purchase, ::testing::Values(PurchaseCase{300, true}, PurchaseCase{299, false}));

TEST_F(ShopAndSkins, TheBuyButtonBuysOnlyTheSkinShownLast) {
    LaunchToMenu(1000);
    OpenShop();
    // The first skin is opened and cancelled, so anything its opening attached to the shared buy
    // button would still be there when the second skin is bought.
    TapOn(ShopItem("NudeBirdSpriteSheet"));
    TapOn(S::SkinConfirmationCloseButton_);
    Frames(1);
    ASSERT_FALSE(ConfirmationOpen());
    TapOn(ShopItem("AviatorBirdSpriteSheet"));
    ASSERT_TRUE(ConfirmationOpen());
    EXPECT_EQ(ShownSprite(S::SkinPurchaseConfirmationSkinImage_)->sheet().path(), "Art/Skins/AviatorBirdSpriteSheet");
    TapOn(S::SkinPurcahseConfirmationButton_);
    Frames(1);
    const PlayerData saved = OnDisk();
    // One price of 100 is taken from 1000. Had the cancelled skin been bought as well, less than
    // 900 would be left.
    EXPECT_EQ(saved._playerCoins_, 900);
    EXPECT_TRUE(Owned(saved, "AviatorBirdSpriteSheet"));
    EXPECT_FALSE(Owned(saved, "NudeBirdSpriteSheet"));
    // Each opening must replace the button's listener instead of adding one; two openings with a
    // count of 1 prove it.
    EXPECT_EQ(S::SkinPurcahseConfirmationButton_->GetComponent<engine::Button>()->onClick().listenerCount(), 1u);
}

TEST_F(ShopAndSkins, TheConfirmationCloseButtonClosesOneFrameAfterItsClick) {
    LaunchToMenu(0);
    OpenShop();
    TapOn(ShopItem("NudeBirdSpriteSheet"));
    ASSERT_TRUE(ConfirmationOpen());
    // Counted just before the click, so the same sound played earlier does not matter.
    const int clicks = Plays("Audio/ButtonClick2");
    ASSERT_TRUE(Click("SkinConfirmationCloseButton"));
    EXPECT_EQ(Plays("Audio/ButtonClick2"), clicks + 1);
    // The click has been handled and its sound played, but the panel stays up until the next frame
    // has run.
    EXPECT_TRUE(ConfirmationOpen());
    Frames(1);
    EXPECT_FALSE(ConfirmationOpen());
    EXPECT_FALSE(S::UIController_->_isSkinConfirmationActive);
    EXPECT_TRUE(ShownOnScreen(S::ShopCanvas_));
}

TEST_F(ShopAndSkins, PremiumSkinsAreOwnedAndNeverSoldForCoins) {
    // 5000 coins rule out a short purse as the reason a tap opens nothing.
    LaunchToMenu(5000);
    OpenShop();
    for (std::string_view skin : ShopController_::kPremiumSkins) {
        SCOPED_TRACE(skin);
        engine::SceneObject* item = ShopItem(skin);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(ButtonOf(item)->interactable());
        EXPECT_EQ(ShownSprite(item), S::SkinPurchasedSprite);
        // Null means the skin has no coin price at all, which differs from a price of zero.
        EXPECT_EQ(S::ShopControllerScript_->PriceOf(skin), nullptr);
        // No price under the tick, nor on the card: the bird is the player's already.
        EXPECT_EQ(item->GetComponentInChildren<engine::TextField>(true)->text(), "");
        // The premium price is not below the item but elsewhere on its card, so the search starts
        // from the item's parent.
        engine::SceneObject* price = FindBelow(&item->transform().parent()->object(), "PremiumPrice");
        ASSERT_NE(price, nullptr);
        EXPECT_EQ(price->GetComponent<engine::TextField>()->text(), "");
        TapOn(item);
        EXPECT_FALSE(ConfirmationOpen());
    }
    EXPECT_EQ(OnDisk()._playerCoins_, 5000);
}

TEST_F(ShopAndSkins, TheCarouselTellsOwnedLockedAndWornApart) {
    // Three states side by side: the pirate is owned and worn, the king is owned from the start,
    // and the ninja is still locked.
    LaunchToMenu(0, {"PirateBirdSpriteSheet"}, "PirateBirdSpriteSheet");
    TapOn(S::SkinSelectionButton_);
    Seconds(0.3f);
    engine::SceneObject* pirate = CarouselItem("PirateBirdSpriteSheet");
    engine::SceneObject* ninja = CarouselItem("NinjaBirdSpriteSheet");
    engine::SceneObject* king = CarouselItem("KingBirdSpriteSheet");
    EXPECT_TRUE(ButtonOf(pirate)->interactable());
    EXPECT_TRUE(ButtonOf(king)->interactable());
    EXPECT_FALSE(ButtonOf(ninja)->interactable());
    // The frame that marks the worn skin is the Image on the item's parent, not on the item
    // itself.
    auto card = [](engine::SceneObject* o) { return ShownSprite(&o->transform().parent()->object())->name(); };
    EXPECT_EQ(card(pirate), "SkinWornCard");
    EXPECT_EQ(card(king), "ShopCard");

    // A locked skin's card says how it is won; an owned one's says nothing.
    const auto hint = [](engine::SceneObject* o) -> std::string {
        for (engine::Transform* t : o->transform().parent()->children()) {
            // The hint is a sibling named after the skin, such as HowToWinNinjaBirdSpriteSheet.
            // One that is switched off is passed over and so reads as no hint.
            if (t->object().name() != "HowToWin" + o->name() || !t->object().activeSelf()) continue;
            const engine::TextField* text = t->object().GetComponentInChildren<engine::TextField>();
            // A visible hint without a text field gives "?", so it cannot pass for the empty
            // string expected of an owned skin.
            return text ? text->text() : std::string("?");
        }
        return {};
    };
    EXPECT_EQ(hint(ninja), "SHOP 500");
    EXPECT_EQ(hint(CarouselItem("DiscoBirdSpriteSheet")), "DAY 5 REWARD");
    EXPECT_EQ(hint(pirate), "");

    // A locked skin cannot be worn; once it is owned, its button wears it.
    ButtonOf(ninja)->Press();
    EXPECT_EQ(D::_selectedSkin_, "PirateBirdSpriteSheet");
    // Two separate steps: the first records the ownership, the second unlocks the carousel button
    // that is already on screen.
    D::AddSkinToPurchasedSkins_("NinjaBirdSpriteSheet");
    S::SkinSelectionController_->ActivatePurchasedSkinButton_("NinjaBirdSpriteSheet");
    ButtonOf(ninja)->Press();
    Frames(1);
    EXPECT_EQ(hint(ninja), "");
    EXPECT_EQ(OnDisk()._selectedSkin_, "NinjaBirdSpriteSheet");
    EXPECT_EQ(BirdSheet(), "Art/Skins/NinjaBirdSpriteSheet");
    // The worn mark moves: the new skin's card gains it and the old one's goes back to the plain
    // card.
    EXPECT_EQ(card(ninja), "SkinWornCard");
    EXPECT_EQ(card(pirate), "ShopCard");
}

TEST_F(ShopAndSkins, WearingTheWornSkinSavesItAgainAndASkinNotOwnedChangesNothing) {
    LaunchToMenu(0, {"GradBirdSpriteSheet"}, "GradBirdSpriteSheet");
    const std::filesystem::path save = data_ / PlayerSaveFile::kFileName;
    const struct {
        const char* skin;
        bool saved;
    } cases[] = {{"GradBirdSpriteSheet", true}, {"WizardBirdSpriteSheet", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin);
        // With the file gone, its presence after the call can only mean a new save. Removing it
        // for each case keeps the first case's save from counting for the second.
        std::filesystem::remove(save);
        S::SkinControllerScript_->SetSpriteSheetName_(c.skin);
        Frames(1);
        EXPECT_EQ(std::filesystem::exists(save), c.saved);
        if (c.saved) {
            EXPECT_EQ(OnDisk()._selectedSkin_, c.skin);
        }
        // The same values hold for both cases: the first asks for the skin already worn and the
        // second is refused.
        EXPECT_EQ(S::SkinControllerScript_->_spriteSheetName_, "GradBirdSpriteSheet");
        EXPECT_EQ(S::SkinControllerScript_->_loadedSpriteSheetName_, "GradBirdSpriteSheet");
        EXPECT_EQ(D::_selectedSkin_, "GradBirdSpriteSheet");
        EXPECT_EQ(BirdSheet(), "Art/Skins/GradBirdSpriteSheet");
    }
}

TEST_F(ShopAndSkins, TheWornSkinComesBackAfterARelaunch) {
    // No call to wear a skin is made here, so the name and the drawn sheet can come only from the
    // save.
    LaunchToMenu(0, {"GradBirdSpriteSheet"}, "GradBirdSpriteSheet");
    EXPECT_EQ(S::SkinControllerScript_->_spriteSheetName_, "GradBirdSpriteSheet");
    EXPECT_EQ(BirdSheet(), "Art/Skins/GradBirdSpriteSheet");
}

// The skin asked for, and the one expected on the bird afterwards.
struct WearCase {
    const char* skin;
    const char* worn;
};

class Wear : public ShopAndSkins, public ::testing::WithParamInterface<WearCase> {};

// Wearing the skin already worn saves it again; a skin not owned changes nothing and saves nothing.
TEST_P(Wear, OnlyOwnedSkinsCanBeWorn) {
    const WearCase c = GetParam();
    // No extra skins are granted, so only the starting ones are owned, and the default bird is
    // worn.
    LaunchToMenu(0);
    std::filesystem::remove(data_ / PlayerSaveFile::kFileName);
    S::SkinControllerScript_->SetSpriteSheetName_(c.skin);
    Frames(1);
    EXPECT_EQ(D::_selectedSkin_, c.worn);
    EXPECT_EQ(BirdSheet(), std::string("Art/Skins/") + c.worn);
    // Both names are equal exactly when the request is accepted: King asked and King worn means a
    // save, Wizard asked and Default worn means none.
    EXPECT_EQ(std::filesystem::exists(data_ / PlayerSaveFile::kFileName), std::string(c.skin) == c.worn);
}

INSTANTIATE_TEST_SUITE_P(Skins, Wear,
                         ::testing::Values(WearCase{"DefaultBirdSpriteSheet", "DefaultBirdSpriteSheet"},
                                           WearCase{"WizardBirdSpriteSheet", "DefaultBirdSpriteSheet"},
                                           WearCase{"KingBirdSpriteSheet", "KingBirdSpriteSheet"}));

// The game's art, but with one skin's sheet lacking its "RightIdle" frame.
class SkinLackingAFrame : public GameSceneFixture {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path built = FLAPSTRIKE_TEST_ASSET_DIR;
        const fs::path art = root_ / "assets" / "Art";
        fs::remove(art);  // the link to the built art, not the art
        // Real folders take the link's place, so one sheet can differ while everything else still
        // links to the built art.
        fs::create_directories(art / "Skins");
        for (const auto& e : fs::directory_iterator(built / "Art")) {
            if (e.path().filename() != "Skins") fs::create_directory_symlink(e.path(), art / e.path().filename());
        }
        for (const auto& e : fs::directory_iterator(built / "Art" / "Skins")) {
            // The altered sheet's file must not be linked: writing through a link would change the
            // built art that other tests use.
            if (e.path().filename() != "NudeBirdSpriteSheet.json") fs::create_symlink(e.path(), art / "Skins" / e.path().filename());
        }
        nlohmann::json sheet;
        std::ifstream(built / "Art" / "Skins" / "NudeBirdSpriteSheet.json") >> sheet;
        auto& sprites = sheet["sprites"];
        // remove_if only moves the kept frames to the front; erase then drops the leftover tail.
        sprites.erase(std::remove_if(sprites.begin(), sprites.end(), [](const nlohmann::json& x) { return x["name"] == "RightIdle"; }),
                      sprites.end());
        // The temporary stream closes at the end of this statement, so the sheet is complete on
        // disk before the launch.
        std::ofstream(art / "Skins" / "NudeBirdSpriteSheet.json") << sheet.dump();

        (*FindInScene("Player"))["components"].push_back(
            {{"kind", "SpriteRenderer"}, {"sheet", "Art/Skins/DefaultBirdSpriteSheet"}, {"spriteName", "RightIdle"}});
        PlayerPastFirstLaunch();
        PlayerData d = PlayerSaveFile((data_ / PlayerSaveFile::kFileName).string()).Load().data;
        // Ownership is granted along with the worn name, so the skin is worn as an owned one and
        // only the missing frame sets this case apart.
        for (auto& [name, owned] : d._purchasedSkinList_) owned = owned || name == "NudeBirdSpriteSheet";
        d._selectedSkin_ = "NudeBirdSpriteSheet";
        ASSERT_TRUE(PlayerSaveFile((data_ / PlayerSaveFile::kFileName).string()).Save(d).ok);
        Launch();
    }
    engine::SpriteRenderer& Bird() { return *S::Player_->GetComponent<engine::SpriteRenderer>(); }
};

TEST_F(SkinLackingAFrame, TheDefaultFrameStaysAndTheSheetIsNamedOnce) {
    Frames(10);
    ASSERT_NE(Bird().sprite(), nullptr);
    EXPECT_EQ(Bird().sprite()->name(), "RightIdle");
    EXPECT_EQ(Bird().sprite()->sheet().path(), "Art/Skins/DefaultBirdSpriteSheet");
    // Ten frames have been drawn with the frame missing, yet the message appears once, not once
    // per frame.
    EXPECT_EQ(run().LogCount(engine::LogLevel::Info, "NudeBirdSpriteSheet has no frame RightIdle"), 1);

    // The frames the sheet has are still worn, whichever the animation shows.
    const auto* defaults = engine::Resources::Load<engine::SpriteSheet>("Art/Skins/DefaultBirdSpriteSheet");
    // Sets a frame of the default sheet, as the animation would; within one frame the bird shows
    // the worn sheet's frame of the same name.
    Bird().SetSprite(defaults->Find("RightFlapUp"));
    Frames(1);
    EXPECT_EQ(Bird().sprite()->sheet().path(), "Art/Skins/NudeBirdSpriteSheet");
    EXPECT_EQ(Bird().sprite()->name(), "RightFlapUp");
    // Back to the missing frame after a good one, for 30 more frames: the bird falls back to the
    // default art again, and the message must not be repeated.
    Bird().SetSprite(defaults->Find("RightIdle"));
    Frames(30);
    EXPECT_EQ(Bird().sprite()->sheet().path(), "Art/Skins/DefaultBirdSpriteSheet");
    // The shorter text leaves out the frame's name, so a message about any other frame of this
    // sheet would also raise the count.
    EXPECT_EQ(run().LogCount(engine::LogLevel::Info, "NudeBirdSpriteSheet has no frame"), 1);
}

}  // namespace
