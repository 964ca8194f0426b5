/*
 * Draws small scenes headless and compares the captured pixels with known colours, then checks the
 * camera's conversions and the loading of sprite sheets. The render fixture builds an app with a
 * render system, a tagged camera and a sheet of flat colours; a test places sprites or submits
 * quads and text, Draw steps one frame, and At turns a world point into the pixel to read. Pixel
 * rows are counted from the bottom, as the camera's screen points are. The camera and sheet tests
 * use no fixture and make their own runs, since they need other screen sizes or an asset folder
 * written beforehand.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/app/Headless.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Text.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Packed as 0xAARRGGBB, the layout SamePixel takes apart with shifts of 16, 8 and 0.
constexpr std::uint32_t kRed = 0xffff0000, kBlue = 0xff0000ff, kGreen = 0xff00ff00, kWhite = 0xffffffff;

// A scratch asset folder for one test.
struct TempAssets {
    // Owned by this object: the folder and all in it are deleted when the object goes out of
    // scope.
    fs::path root;
    // The process id in the name keeps test processes running side by side apart. The folder is
    // emptied first because an earlier process may have had the same id and left files behind.
    explicit TempAssets(const char* name) : root(fs::temp_directory_path() / (name + std::string("-") + std::to_string(getpid()))) {
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~TempAssets() { fs::remove_all(root); }
    // Makes the parent folders first, since opening a stream does not create them. The stream is a
    // temporary, so the text is flushed and the file closed before the function returns.
    void Write(const fs::path& rel, const std::string& text) const {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
};

// Compares red, green and blue only; the alpha of either side is ignored. The default tolerance of
// 0.02 allows about 5 steps out of 255 for rounding in blending.
bool SamePixel(const Vec4& got, std::uint32_t want, float tol = 0.02f) {
    auto channel = [want](int shift) { return static_cast<float>((want >> shift) & 255) / 255.0f; };
    const Vec4 w{channel(16), channel(8), channel(0), 1};
    return std::abs(got.r - w.r) <= tol && std::abs(got.g - w.g) <= tol && std::abs(got.b - w.b) <= tol;
}

std::string Hex(const Vec4& c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "(%.2f %.2f %.2f %.2f)", c.r, c.g, c.b, c.a);
    return buf;
}

// Submits one quad from its per-frame hook, once.
class Submitter : public Component {
    ENGINE_COMPONENT(Submitter)
public:
    // Has to be set before the next step, as the hook submits whatever it holds at that moment.
    QuadDraw quad;
    // Submits while the frame is being updated, then disables the component so that the following
    // frame gets no quad from it.
    void OnUpdate() override {
        object().world().context().render->queue().Submit(quad);
        SetEnabled(false);
    }
};

// A 192 x 108 screen: the 16:9 view of half-height 5.4 at 10 pixels per world unit.
class RenderTest : public ::testing::Test {
protected:
    // Config is static so that it can be called here, before the fixture's members exist.
    RenderTest() : run(Config()) {
        render = run.app().AddSystem(std::make_unique<RenderSystem>());
        SceneObject* cam = run.world().CreateObject("Main Camera");
        cam->SetTag(Camera::kMainCameraTag);
        // The camera looks along +z from -10, so sprites at z = 0 are in front of it and a smaller
        // z is nearer.
        cam->transform().SetPosition({0, 0, -10});
        camera = cam->AddComponent<Camera>();
        camera->SetBackgroundColor({0, 0, 0, 1});
        // 40 x 20 pixels of red (left) and blue (right), then a green and a white column; at 10
        // pixels per unit the pair is 4 x 2 units.
        std::vector<std::uint32_t> px;
        // Row by row, 60 x 20 pixels: columns 0-19 red, 20-39 blue, 40-49 green, 50-59 white.
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 60; ++x) px.push_back(x < 20 ? kRed : x < 40 ? kBlue : x < 50 ? kGreen : kWhite);
        }
        // Each sprite is a pixel rectangle (x, y, width, height) with its pivot in the middle, so
        // its object's position is its centre. Green and White are 10 x 20 pixels, which makes
        // them 1 x 2 units.
        sheet = SpriteSheet::Create(Texture::FromPixels(60, 20, px),
                                    {{"Pair", {0, 0, 40, 20}, {0.5f, 0.5f}, {}}, {"Green", {40, 0, 10, 20}, {0.5f, 0.5f}, {}},
                                     {"White", {50, 0, 10, 20}, {0.5f, 0.5f}, {}}},
                                    10);
    }
    static AppConfig Config() {
        AppConfig c;
        c.width = 192;
        c.height = 108;
        return c;
    }

    // Inside the fixture this name hides the engine's type, which is why the parameter has to say
    // engine::Sprite. The renderer is given a pointer to a sprite of the sheet, so the sheet must
    // stay alive while frames are drawn.
    SpriteRenderer* Sprite(const char* name, const engine::Sprite* s, Vec3 at) {
        SceneObject* o = run.world().CreateObject(name);
        o->transform().SetPosition(at);
        auto* r = o->AddComponent<SpriteRenderer>();
        r->SetSprite(s);
        return r;
    }

    // Both requests must come before the step: one has the frame drawn at all, the other keeps its
    // pixels. The result refers to the frame that the render system holds, so read it before
    // calling Draw again. The check is an EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    const FrameImage& Draw() {
        render->CaptureNextFrame();
        run.app().RequestRender();
        run.Step();
        EXPECT_TRUE(render->capturedFrame().has_value());
        return *render->capturedFrame();
    }

    // The captured pixel under a world point.
    Vec4 At(const FrameImage& img, Vec2 world) {
        // With a view 19.2 units wide on 192 pixels, world (-1.5, 0) becomes (-1.5 + 9.6) * 10 =
        // 81 across and 5.4 * 10 = 54 up. The cast drops the fraction, so test points are chosen
        // well inside a colour and not on its edge.
        const Vec3 s = camera->WorldToScreenPoint({world, 0});
        return img.At(static_cast<int>(s.x), static_cast<int>(s.y));
    }

    // Declared first and so destroyed last; render and camera are plain pointers to things that
    // live in the run.
    HeadlessRun run;
    RenderSystem* render = nullptr;
    Camera* camera = nullptr;
    std::unique_ptr<SpriteSheet> sheet;
};

TEST_F(RenderTest, SpriteColoursLandWhereTheCameraSays) {
    Sprite("Pair", sheet->Find("Pair"), {0, 0, 0});
    const FrameImage& img = Draw();
    ASSERT_EQ(img.width, 192);
    ASSERT_EQ(img.height, 108);
    EXPECT_TRUE(SamePixel(At(img, {-1.5f, 0}), kRed)) << Hex(At(img, {-1.5f, 0}));
    EXPECT_TRUE(SamePixel(At(img, {1.5f, 0.5f}), kBlue)) << Hex(At(img, {1.5f, 0.5f}));
    // The pair reaches from -2 to 2 across and from -1 to 1 up, so this point and the next lie one
    // unit outside it and show the background.
    EXPECT_TRUE(SamePixel(At(img, {0, 2}), 0xff000000));
    EXPECT_TRUE(SamePixel(At(img, {-3, 0}), 0xff000000));
    // Screen pixels: (96, 54) is the centre; 2.5 units left is 25 pixels.
    EXPECT_TRUE(SamePixel(img.At(96 - 15, 54), kRed));
    // The pair's left edge is at 96 - 20 = 76, so pixel 71 is already background while pixel 81
    // above is red.
    EXPECT_TRUE(SamePixel(img.At(96 - 25, 54), 0xff000000));
}

TEST_F(RenderTest, RotationScaleAndFlipsMirrorCorrectly) {
    struct Case {
        const char* name;
        Vec3 euler;
        Vec3 scale;
        bool flipX, flipY;
        // World points where each half must appear. Scale applies before the turn: at scale (2,
        // 0.5) the pair is 8 x 1 units, and a quarter turn then carries its left end from (-3.5,
        // 0) to (0, -3.5). For the eighth turn, 1.5 * cos 45 gives the 1.06.
        Vec2 redAt, blueAt;
    } cases[] = {
        {"plain", {0, 0, 0}, {1, 1, 1}, false, false, {-1.5f, 0}, {1.5f, 0}},
        {"flipX", {0, 0, 0}, {1, 1, 1}, true, false, {1.5f, 0}, {-1.5f, 0}},
        {"turned 180 about y", {0, 180, 0}, {1, 1, 1}, false, false, {1.5f, 0}, {-1.5f, 0}},
        {"turned 180 about x", {180, 0, 0}, {1, 1, 1}, false, false, {-1.5f, 0}, {1.5f, 0}},
        {"x flip as the puffs do it", {180, 0, 180}, {1, 1, 1}, false, false, {1.5f, 0}, {-1.5f, 0}},
        {"mirrored by scale", {0, 0, 0}, {-1, 1, 1}, false, false, {1.5f, 0}, {-1.5f, 0}},
        {"quarter turn", {0, 0, 90}, {1, 1, 1}, false, false, {0, -1.5f}, {0, 1.5f}},
        {"eighth turn", {0, 0, 45}, {1, 1, 1}, false, false, {-1.06f, -1.06f}, {1.06f, 1.06f}},
        {"three quarters, flipped in y", {0, 0, 270}, {1, 1, 1}, false, true, {0, 1.5f}, {0, -1.5f}},
        {"stretched", {0, 0, 0}, {2, 1, 1}, false, false, {-3.5f, 0}, {3.5f, 0}},
        {"stretched and turned", {0, 0, 90}, {2, 0.5f, 1}, false, false, {0, -3.5f}, {0, 3.5f}},
    };
    SpriteRenderer* r = Sprite("Pair", sheet->Find("Pair"), {0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One renderer serves all cases, so each case sets angles, scale and both flips; a value
        // left out would carry over from the case before.
        r->transform().SetLocalEulerAngles(c.euler);
        r->transform().SetLocalScale(c.scale);
        r->SetFlipX(c.flipX);
        r->SetFlipY(c.flipY);
        const FrameImage& img = Draw();
        EXPECT_TRUE(SamePixel(At(img, c.redAt), kRed)) << Hex(At(img, c.redAt));
        EXPECT_TRUE(SamePixel(At(img, c.blueAt), kBlue)) << Hex(At(img, c.blueAt));
    }
}

TEST_F(RenderTest, DrawOrderIsLayerThenOrderThenZ) {
    // Listed from back to front: a sprite in a later layer covers one in an earlier layer.
    SortingLayers::Set({"Background", "Default", "Front"});
    struct Case {
        const char* name;
        const char* greenLayer;
        int greenOrder;
        // Depth counts only when layer and order are equal: -1 is 9 units from the camera and 1 is
        // 11, so the sprite at -1 wins. The later cases set the weaker keys against the stronger
        // one; green at order 10 and z -5 still loses to white because its layer is further back.
        float greenZ;
        const char* whiteLayer;
        int whiteOrder;
        float whiteZ;
        std::uint32_t onTop;
    } cases[] = {
        {"higher order on top", "Default", 1, 0, "Default", 0, 0, kGreen},
        {"nearer z on top", "Default", 0, 1, "Default", 0, -1, kWhite},
        {"order beats z", "Default", 0, -5, "Default", 1, 5, kWhite},
        {"layer beats order", "Front", -10, 0, "Default", 10, 0, kGreen},
        {"Background under Default", "Background", 10, -5, "Default", 0, 0, kWhite},
    };
    SpriteRenderer* g = Sprite("Green", sheet->Find("Green"), {0, 0, 0});
    SpriteRenderer* w = Sprite("White", sheet->Find("White"), {0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sprites are the same size and in the same place on screen, so the centre pixel
        // shows only the one drawn last.
        g->SetSortingLayer(c.greenLayer), g->SetSortingOrder(c.greenOrder), g->transform().SetPosition({0, 0, c.greenZ});
        w->SetSortingLayer(c.whiteLayer), w->SetSortingOrder(c.whiteOrder), w->transform().SetPosition({0, 0, c.whiteZ});
        const FrameImage& img = Draw();
        EXPECT_TRUE(SamePixel(At(img, {0, 0}), c.onTop)) << Hex(At(img, {0, 0}));
    }
    // The layer list is shared by the whole process; without the reset, tests that run later would
    // see these three layers.
    SortingLayers::ResetToDefaults();
}

TEST_F(RenderTest, TintAlphaAndHiddenRenderers) {
    SpriteRenderer* r = Sprite("White", sheet->Find("White"), {0, 0, 0});
    // White tinted red at half alpha over black gives 1 * 0.5 + 0 * 0.5 = 0.5 in red and 0 in
    // green.
    r->SetColor({1, 0, 0, 0.5f});
    for (float turn : {0.0f, 45.0f}) {  // an upright quad and a turned one take different paths
        r->transform().SetEulerAngles({0, 0, turn});
        const Vec4 c = At(Draw(), {0, 0});
        EXPECT_NEAR(c.r, 0.5f, 0.03f) << turn;
        EXPECT_NEAR(c.g, 0, 0.03f) << turn;
    }
    // Back to opaque white, so that the checks below depend only on whether the sprite is drawn.
    // It is still turned by 45 degrees, which leaves its centre covered.
    r->SetColor({1, 1, 1, 1});
    r->SetEnabled(false);
    EXPECT_TRUE(SamePixel(At(Draw(), {0, 0}), 0xff000000));
    r->SetEnabled(true);
    r->object().SetActive(false);
    EXPECT_TRUE(SamePixel(At(Draw(), {0, 0}), 0xff000000));
    r->object().SetActive(true);
    EXPECT_TRUE(SamePixel(At(Draw(), {0, 0}), kWhite));
    // The camera moved right: the sprite moves left on screen.
    camera->transform().SetPosition({3, 0, -10});
    const FrameImage& img = Draw();
    // 3 units at 10 pixels each put the sprite's centre at 96 - 30 = 66.
    EXPECT_TRUE(SamePixel(img.At(96 - 30, 54), kWhite));
}

TEST_F(RenderTest, QueueItemsInScreenSpaceSortWithSpritesAndOverlaysGoOnTop) {
    Sprite("White", sheet->Find("White"), {0, 0, 0})->SetSortingOrder(5);
    // A 10 x 10 pixel square around a point given in screen pixels. The corners run lower left,
    // upper left, upper right, lower right.
    auto square = [](RenderSpace space, int order, Vec4 color, Vec2 at) {
        QuadDraw q;
        q.corners[0] = at + Vec2(-5, -5), q.corners[1] = at + Vec2(-5, 5);
        q.corners[2] = at + Vec2(5, 5), q.corners[3] = at + Vec2(5, -5);
        q.space = space;
        q.key.order = order;
        q.color = color;
        return q;
    };
    // The white sprite has order 5 and covers 91 to 101 across and 44 to 64 up. The green square
    // of order 4 lies wholly inside that area, so none of it may show.
    const int id = render->AddSource([&](RenderQueue& q) {
        q.Submit(square(RenderSpace::Screen, 4, {0, 1, 0, 1}, {96, 54}));   // under the sprite
        q.Submit(square(RenderSpace::Screen, 6, {0, 0, 1, 1}, {96, 44}));   // over it
        q.Submit(square(RenderSpace::Overlay, -100, {1, 0, 0, 1}, {96, 64}));  // over everything
        QuadDraw clipped = square(RenderSpace::Overlay, 0, {1, 1, 0, 1}, {20, 20});
        // The clip is given as its lowest and highest corners. The square spans 15 to 25 both ways
        // and the clip ends at x = 20, so pixel 17 is yellow and pixel 23 stays black.
        clipped.clip = {true, {10, 10}, {20, 30}};
        q.Submit(clipped);
    });
    const FrameImage& img = Draw();
    EXPECT_TRUE(SamePixel(img.At(96, 54), kWhite));
    EXPECT_TRUE(SamePixel(img.At(96, 42), kBlue));
    EXPECT_TRUE(SamePixel(img.At(96, 66), kRed));
    EXPECT_TRUE(SamePixel(img.At(17, 20), 0xffffff00));
    EXPECT_TRUE(SamePixel(img.At(23, 20), 0xff000000));
    // The source would otherwise add its quads to the frames below as well. It also holds the
    // local square function by reference, so it must not outlive this test.
    render->RemoveSource(id);
    // Submitted during the frame, before its render step: drawn in that frame only.
    render->queue().Submit(square(RenderSpace::Overlay, 0, {1, 1, 1, 1}, {150, 20}));  // the frame after clears it
    run.world().CreateObject("Submitter")->AddComponent<Submitter>()->quad = square(RenderSpace::Overlay, 0, {1, 0, 0, 1}, {150, 20});
    // The second Draw finds black in the same place: the Submitter has disabled itself, and the
    // queue does not carry quads over from one frame to the next.
    EXPECT_TRUE(SamePixel(Draw().At(150, 20), kRed));
    EXPECT_TRUE(SamePixel(Draw().At(150, 20), 0xff000000));
}

TEST_F(RenderTest, TextDrawsWithTheFont) {
    TempAssets assets("flapstrike-render-text");
    fs::create_directories(assets.root / "Fonts");
    fs::copy_file(FLAPSTRIKE_TEST_FONT, assets.root / "Fonts" / "DejaVuSans.ttf");
    // Has to come before the load, because the resource path is relative to this root. The path
    // leaves out the .ttf extension.
    Resources::SetRoot(assets.root);
    const Font* font = Resources::Load<Font>("Fonts/DejaVuSans");
    ASSERT_NE(font, nullptr);
    const Vec2 size = font->Measure("Score", 20);
    EXPECT_GT(size.x, 30);
    EXPECT_GE(size.y, 20);
    EXPECT_GT(font->Measure("Score", 20, true).x, size.x);  // the bold face is synthesised: wider
    const TextImage a = RenderText(*font, "Score", 20);
    EXPECT_EQ(RenderText(*font, "Score", 20).texture, a.texture);  // cached
    // Measuring and drawing must agree on the width, or text laid out by its measured size would
    // not fit its image.
    EXPECT_EQ(static_cast<float>(a.width), size.x);

    render->AddSource([](RenderQueue& q) {
        TextDraw t;
        t.text = "WWWW";
        t.font = "Fonts/DejaVuSans";
        t.pixelSize = 40;
        t.origin = {10, 100};
        t.color = {1, 1, 0, 1};
        q.SubmitText(t);
    });
    const FrameImage& img = Draw();
    // The origin is the top left of the text, so a 40 pixel line starting at y = 100 fills rows 60
    // to 99. Glyph edges are blended with the background, so the test counts nearly yellow pixels
    // and asks for over 100 of 3600 instead of exact ones.
    int yellow = 0;
    for (int y = 60; y < 100; ++y) {
        for (int x = 10; x < 100; ++x) yellow += SamePixel(img.At(x, y), 0xffffff00, 0.1f);
    }
    EXPECT_GT(yellow, 100);
    EXPECT_TRUE(SamePixel(img.At(150, 30), 0xff000000));
}

TEST_F(RenderTest, ScreenshotIsWrittenAsPng) {
    TempAssets out("flapstrike-render-shot");
    Sprite("Pair", sheet->Find("Pair"), {0, 0, 0});
    RequestScreenshot(run.app(), out.root / "shot.png");
    // No render is requested here: asking for a screenshot is enough to have this frame drawn.
    run.Step();
    SDL_Surface* s = IMG_Load((out.root / "shot.png").string().c_str());
    ASSERT_NE(s, nullptr) << IMG_GetError();
    // Converting gives one known 32-bit layout whatever format the file was decoded to, so pixels
    // can be compared with the colour constants.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    ASSERT_NE(argb, nullptr);
    EXPECT_EQ(argb->w, 192);
    EXPECT_EQ(argb->h, 108);
    // Row 54 from the bottom, 15 pixels left of the centre: red.
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) + (107 - 54) * argb->pitch);
    // Image rows in SDL start at the top, so row 54 from the bottom is 107 - 54 = 53. The mask
    // leaves alpha out of the comparison.
    EXPECT_EQ(row[96 - 15] & 0xffffff, kRed & 0xffffff);
    SDL_FreeSurface(argb);
    EXPECT_EQ(run.LogCount(LogLevel::Info, "Screenshot written"), 1);
    // Headless frames are not drawn unless asked.
    const auto drawn = render->stats().framesDrawn;
    run.Step(3);
    EXPECT_EQ(render->stats().framesDrawn, drawn);
}

// --- camera -----------------------------------------------------------------------------------------

TEST(CameraTest, RoundTripsAndTheStripWidth) {
    struct Case {
        int w, h;
        Vec3 at;
    } cases[] = {{1920, 1080, {0, 0, -10}}, {1280, 720, {19.2f, 0, -10}}, {1081, 608, {-3, 2, -10}}, {800, 600, {5, -1, -10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        AppConfig config;
        config.width = c.w;
        config.height = c.h;
        // Created inside the loop so that each case has its own screen size and the previous
        // case's camera is gone before main() is asked.
        HeadlessRun run(config);
        SceneObject* o = run.world().CreateObject("Main Camera");
        o->SetTag("MainCamera");
        o->transform().SetPosition(c.at);
        auto* cam = o->AddComponent<Camera>();
        ASSERT_EQ(Camera::main(), cam);
        EXPECT_FLOAT_EQ(cam->aspect(), float(c.w) / float(c.h));
        EXPECT_FLOAT_EQ(cam->orthographicSize(), 5.4f);
        // The points include a corner of the 16:9 view, one off the z = 0 plane and one placed
        // relative to the camera. The z of a screen point is the distance from the camera, and
        // that is what lets the way back restore the world z.
        for (Vec3 world : {Vec3(0, 0, 0), Vec3(9.6f, 5.4f, 0), Vec3(-7.25f, -3.5f, 2), c.at + Vec3(1, 1, 10)}) {
            const Vec3 s = cam->WorldToScreenPoint(world);
            const Vec3 back = cam->ScreenToWorldPoint(s);
            EXPECT_NEAR(back.x, world.x, 1e-4);
            EXPECT_NEAR(back.y, world.y, 1e-4);
            EXPECT_NEAR(back.z, world.z, 1e-4);
            const Vec3 v = cam->WorldToViewportPoint(world);
            EXPECT_NEAR(cam->ViewportToWorldPoint(v).x, world.x, 1e-4);
        }
        // The bottom-left pixel corner and the top edge.
        const Vec3 corner = cam->ScreenToWorldPoint({0, 0, 10});
        // The lower left corner is the camera's position less half the view. For 1280 x 720 at x =
        // 19.2 the half width is 5.4 * 16 / 9 = 9.6, so the corner is at x = 9.6 and y = -5.4.
        EXPECT_NEAR(corner.y, c.at.y - 5.4f, 1e-4);
        EXPECT_NEAR(corner.x, c.at.x - 5.4f * cam->aspect(), 1e-4);
        EXPECT_NEAR(corner.z, c.at.z + 10, 1e-5);
        // The tolerance is wider here because the result is in pixels, not in world units.
        EXPECT_NEAR(cam->WorldToScreenPoint(c.at + Vec3(0, 5.4f, 0)).y, c.h, 1e-2);
    }
    // 16:9 shows exactly the 19.2-unit strip.
    AppConfig config;
    HeadlessRun run(config);
    SceneObject* o = run.world().CreateObject("Cam");
    o->SetTag("MainCamera");
    auto* cam = o->AddComponent<Camera>();
    // Twice the half width: 2 * 5.4 * 16 / 9 = 19.2.
    EXPECT_NEAR(cam->halfExtents().x * 2, 19.2f, 1e-4);
    EXPECT_NEAR(cam->WorldToScreenPoint({9.6f, 0, 0}).x, Screen::width(), 1e-3);
    // Only a camera tagged as the main one is the main camera; a disabled one is not.
    o->SetTag("Untagged");
    // The tag is looked at afresh on each call; no step is needed between the change and the
    // answer.
    EXPECT_EQ(Camera::main(), nullptr);
    // Tagged again first, so that the null below can come only from disabling the camera.
    o->SetTag("MainCamera");
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

// --- sheets -----------------------------------------------------------------------------------------

TEST(SpriteSheetTest, LoadsIndexAndImageAndRefusesBadOnes) {
    TempAssets assets("flapstrike-render-sheets");
    const std::vector<std::uint32_t> px(8 * 4, kGreen);
    auto png = Texture::FromPixels(8, 4, px);
    SDL_Surface* s = png->surface();
    fs::create_directories(assets.root / "Art" / "Skins");
    ASSERT_EQ(IMG_SavePNG(s, (assets.root / "Art/Skins/Bird.png").string().c_str()), 0);
    assets.Write("Art/Skins/Bird.json", R"({"image": "Bird.png", "width": 8, "height": 4, "pixelsPerUnit": 100,
        "sprites": [{"name": "RightIdle", "x": 0, "y": 0, "w": 4, "h": 4, "pivot": [0.5, 0.25]},
                    {"name": "LeftIdle", "x": 4, "y": 0, "w": 4, "h": 4, "pivot": [0.5, 0.5], "border": [1, 1, 1, 1]}]})");
    // A valid image of its own for the next index, whose one fault is its rectangle: x 6 plus
    // width 4 is 10, past the 8 pixel width.
    fs::copy_file(assets.root / "Art/Skins/Bird.png", assets.root / "Art/Skins/Other.png");
    assets.Write("Art/Skins/Outside.json", R"({"image": "Other.png", "sprites": [{"name": "A", "x": 6, "y": 0, "w": 4, "h": 4}]})");
    assets.Write("Art/Skins/NoName.json", R"({"sprites": [{"x": 0, "y": 0, "w": 4, "h": 4}]})");
    assets.Write("Art/Skins/Broken.json", "{");
    // The path leads back to an image that exists, so it is refused for climbing out of the
    // sheet's folder and not for a missing file.
    assets.Write("Art/Skins/Escape.json", R"({"image": "../../Art/Skins/Bird.png", "sprites": [{"name": "A", "x": 0, "y": 0, "w": 1, "h": 1}]})");
    assets.Write("Art/Skins/TextWidth.json", R"({"image": "Bird.png", "width": "8", "sprites": [{"name": "A", "x": 0, "y": 0, "w": 1, "h": 1}]})");
    assets.Write("Art/Skins/ListImage.json", R"({"image": ["Bird.png"], "sprites": [{"name": "A", "x": 0, "y": 0, "w": 1, "h": 1}]})");
    assets.Write("Art/Skins/TextScale.json", R"({"image": "Bird.png", "pixelsPerUnit": "100", "sprites": [{"name": "A", "x": 0, "y": 0, "w": 1, "h": 1}]})");
    assets.Write("Art/Skins/NumberDemand.json", R"({"image": "Bird.png", "loadOnDemand": 1, "sprites": [{"name": "A", "x": 0, "y": 0, "w": 1, "h": 1}]})");
    // The trim starts at 2 and is 3 wide, which ends at 5 in a sprite only 4 wide.
    assets.Write("Art/Skins/BadTrim.json", R"({"image": "Bird.png", "sprites": [{"name": "A", "x": 0, "y": 0, "w": 4, "h": 4, "trim": [2, 0, 3, 4]}]})");

    AppConfig config;
    config.assets = assets.root;
    HeadlessRun run(config);
    const SpriteSheet* sheet = Resources::Load<SpriteSheet>("Art/Skins/Bird");
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->size(), 2u);
    const engine::Sprite* left = sheet->Find("LeftIdle");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->index(), 1);
    EXPECT_EQ((*sheet)[1], left);
    EXPECT_EQ(sheet->Find("Nope"), nullptr);
    // at() answers an index past the end with null; the two sprites have indices 0 and 1.
    EXPECT_EQ(sheet->at(2), nullptr);
    EXPECT_TRUE(left->hasBorder());
    EXPECT_EQ(left->border()[2], 1);
    EXPECT_FLOAT_EQ(sheet->at(0)->pivot().y, 0.25f);
    // 4 pixels at 100 pixels per unit.
    EXPECT_FLOAT_EQ(left->size().x, 0.04f);
    // Asking for a sprite by its sheet's path gives the sheet's first sprite.
    const engine::Sprite* first = Resources::Load<engine::Sprite>("Art/Skins/Bird");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(*first == *sheet->at(0));
    EXPECT_EQ(first->name(), "RightIdle");

    for (const char* bad : {"Art/Skins/Outside", "Art/Skins/NoName", "Art/Skins/Broken", "Art/Skins/Missing", "Art/Skins/Escape",
                            "Art/Skins/TextWidth", "Art/Skins/ListImage", "Art/Skins/TextScale", "Art/Skins/NumberDemand",
                            "Art/Skins/BadTrim"}) {
        EXPECT_EQ(Resources::Load<SpriteSheet>(bad), nullptr) << bad;
    }
    // The seven are NoName, Broken, TextWidth, ListImage, TextScale, NumberDemand and BadTrim.
    // Outside, Escape and Missing each give a different message, counted separately below.
    EXPECT_EQ(run.LogCount(LogLevel::Error, "is not valid"), 7) << "the unnamed, the broken, and each field of the wrong kind";
    EXPECT_EQ(run.LogCount(LogLevel::Error, "lies outside the image"), 1);
    EXPECT_EQ(run.LogCount(LogLevel::Error, "Broken.json is not valid"), 1);
    EXPECT_EQ(run.LogCount(LogLevel::Warning, "Missing resource: Art/Skins/Missing"), 1);
    EXPECT_EQ(run.LogCount(LogLevel::Error, "image missing or unreadable"), 1);

    // From a scene file's properties.
    SceneObject* o = run.world().CreateObject("Bird");
    auto* r = o->AddComponent<SpriteRenderer>();
    r->Load(nlohmann::json::parse(R"({"sheet": "Art/Skins/Bird", "spriteName": "LeftIdle", "color": [1, 0.5, 0.5, 0.25], "sortingOrder": 3})"));
    // The very sprite found earlier, not an equal copy: loading the sheet by path again gives the
    // one already loaded.
    EXPECT_EQ(r->sprite(), left);
    EXPECT_FLOAT_EQ(r->color().a, 0.25f);
    EXPECT_EQ(r->sortingOrder(), 3);
    // The sheet loads but has only two sprites, so an index of 7 is reported as a warning and does
    // not stop the load.
    r->Load(nlohmann::json::parse(R"({"sheet": "Art/Skins/Bird", "spriteIndex": 7})"));
    EXPECT_EQ(run.LogCount(LogLevel::Warning, "Sprite index 7 is not in Art/Skins/Bird"), 1);
}

}  // namespace
