// Text fields: the rich-text subset, line layout, and measuring with the game's font.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "UiFixture.h"
#include "engine/assets/Resources.h"
#include "engine/ui/FontMetrics.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextField.h"
#include "engine/ui/TextLayout.h"

using namespace engine;

// Each source is parsed at base size 40, and both the stripped text and the runs are compared, so
// a tag must vanish from the one and take effect in the other.
TEST(RichText, TagsOfTheSubsetStyleRunsAndOthersStayText) {
    struct Expect {
        std::string text;
        bool bold;
        bool colored;
        float size;
    };
    // Relative sizes refer to the base size and not to the enclosing tag: 50% inside size=60 gives
    // 20, not 30, and +8 gives 48. Tags may close out of order, so in the fifth case bold ends at
    // g while the colour goes on to c. An unknown tag or a malformed colour stays as text, but a
    // stray closing b is dropped.
    const struct {
        const char* source;
        std::string plain;
        std::vector<Expect> runs;
    } cases[] = {
        {"plain", "plain", {{"plain", false, false, 40}}},
        {"a<b>b</b>c", "abc", {{"a", false, false, 40}, {"b", true, false, 40}, {"c", false, false, 40}}},
        {"<color=#ff0000>red</color> x", "red x", {{"red", false, true, 40}, {" x", false, false, 40}}},
        {"<size=60>big<size=50%>half</size></size>", "bighalf", {{"big", false, false, 60}, {"half", false, false, 20}}},
        {"<b><color=\"#00ff00\">g</b>c</color>", "gc", {{"g", true, true, 40}, {"c", false, true, 40}}},
        {"<i>no</i> <color=#zz>x</b>", "<i>no</i> <color=#zz>x", {{"<i>no</i> <color=#zz>x", false, false, 40}}},
        {"1 < 2 <b", "1 < 2 <b", {{"1 < 2 <b", false, false, 40}}},
        {"<size=+8>up</size>", "up", {{"up", false, false, 48}}},
        {"", "", {}},
    };
    // Both outputs are reused by every parse, so the parser has to clear them; the empty source
    // after "up" would show leftovers.
    std::string plain;
    std::vector<TextRun> runs;
    for (const auto& c : cases) {
        ParseRichText(c.source, true, 40, plain, runs);
        EXPECT_EQ(plain, c.plain) << c.source;
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // runs by the parsed count.
        ASSERT_EQ(runs.size(), c.runs.size()) << c.source;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            // Start and length are offsets into the stripped text, not into the source with its
            // tags.
            EXPECT_EQ(plain.substr(runs[i].start, runs[i].length), c.runs[i].text) << c.source;
            EXPECT_EQ(runs[i].bold, c.runs[i].bold) << c.source;
            EXPECT_EQ(runs[i].colored, c.runs[i].colored) << c.source;
            EXPECT_FLOAT_EQ(runs[i].size, c.runs[i].size) << c.source;
        }
    }
    // Eight hex digits carry alpha in the last two: 80 is 128 of 255.
    ParseRichText("<color=#ff000080>x</color>", true, 10, plain, runs);
    EXPECT_NEAR(runs[0].color.a, 128 / 255.0f, 1e-4f);
    // With the flag off, markup is not interpreted and comes through literally.
    ParseRichText("<b>x</b>", false, 10, plain, runs);
    EXPECT_EQ(plain, "<b>x</b>");
}

namespace {
// Every character is half its size wide; lines are 1.25 sizes high, ascent 1 size.
struct FixedMetrics : FontMetrics {
    // Bold is wider, 0.6 of the size: five characters at size 20 take 60 instead of 50. The count
    // is in bytes, so the expected widths hold for ASCII text only.
    float Width(std::string_view, bool bold, float size, std::string_view t) override {
        return static_cast<float>(t.size()) * size * (bold ? 0.6f : 0.5f);
    }
    float LineHeight(std::string_view, bool, float size) override { return 1.25f * size; }
    float Ascent(std::string_view, bool, float size) override { return size; }
};
}  // namespace

// The settings object is changed step by step and never reset, so each case inherits the alignment
// and wrapping left by the one before; moving a case changes what it checks.
TEST(TextLayout, WrapsAtSpacesAlignsAndSharesBaselines) {
    FixedMetrics m;
    std::string plain;
    std::vector<TextRun> runs;
    TextLayoutResult out;
    TextLayoutSettings s;
    s.rect = {{-100, -50}, {100, 50}};  // 200 wide: 20 characters of size 20

    ParseRichText("aaaa bbbb cccc dddd eeee", true, 20, plain, runs);
    LayoutText(plain, runs, s, m, out);
    ASSERT_EQ(out.lines, 2);  // "aaaa bbbb cccc dddd" is 19 characters; "eeee" wraps
    // Each word is a segment of its own, four on the first line and the wrapped one at index 4.
    ASSERT_EQ(out.segments.size(), 5u);
    EXPECT_EQ(out.segments[4].line, 1);
    EXPECT_FLOAT_EQ(out.segments[4].x, -100);
    // Y grows upwards, so the first line starts at the top edge, 50, and the next lies one line
    // height of 1.25 * 20 = 25 lower.
    EXPECT_FLOAT_EQ(out.segments[0].top, 50);
    EXPECT_FLOAT_EQ(out.segments[4].top, 50 - 25);
    EXPECT_FLOAT_EQ(out.height, 50);

    s.alignH = TextAlignH::Right;
    s.alignV = TextAlignV::Bottom;
    LayoutText(plain, runs, s, m, out);
    // The last word is 40 wide, so its left edge comes to 60; its top is at -25, one line height
    // above the bottom edge.
    EXPECT_FLOAT_EQ(out.segments[4].x + out.segments[4].width, 100);
    EXPECT_FLOAT_EQ(out.segments[4].top - 25, -50);

    // A word longer than the line stays whole; '\n' breaks; no wrapping keeps one line.
    ParseRichText("abcdefghijklmnopqrstuvwxyz\nz", true, 20, plain, runs);
    s.alignH = TextAlignH::Center;
    LayoutText(plain, runs, s, m, out);
    EXPECT_EQ(out.lines, 2);
    // 26 characters of 10 units overflow the 200 wide rectangle without being split. The lone z is
    // 10 wide, so centring puts its left edge at -5.
    EXPECT_FLOAT_EQ(out.segments[0].width, 260);
    EXPECT_FLOAT_EQ(out.segments[1].x, -5);
    ParseRichText("aaaa bbbb cccc dddd eeee", true, 20, plain, runs);
    // The text is 24 characters, 240 units, and would wrap if this were still on.
    s.wrap = false;
    LayoutText(plain, runs, s, m, out);
    EXPECT_EQ(out.lines, 1);

    // Different sizes on one line sit on one baseline.
    ParseRichText("a<size=40>B</size>", true, 20, plain, runs);
    s.alignV = TextAlignV::Top;
    LayoutText(plain, runs, s, m, out);
    ASSERT_EQ(out.segments.size(), 2u);
    // The tallest ascent on the line, 40, sets the baseline at 10. The small letter then begins at
    // 30 and the large one at 50, and the line height is that of the larger size, 1.25 * 40 = 50.
    const float baseline = 50 - 40;
    EXPECT_FLOAT_EQ(out.segments[0].top, baseline + 20);
    EXPECT_FLOAT_EQ(out.segments[1].top, baseline + 40);
    EXPECT_FLOAT_EQ(out.height, 50);
}

// Measured with the game's own fonts.
class TextFields : public UiFixture {
public:
    // The asset directory is passed on because the fonts are looked up by asset path.
    TextFields() : UiFixture(1920, 1080, FLAPSTRIKE_ASSET_DIR) {}
};

TEST_F(TextFields, MeasureWithTheGameFontDrawTheirRunsAndDumpTheirText) {
    FontMetrics& m = FontMetrics::Current();
    const float regular = m.Width("Fonts/DejaVuSans", false, 40, "Flapstrike");
    // The bounds are loose on purpose: ten characters at size 40 must average between a quarter of
    // the size and the full size.
    EXPECT_GT(regular, 100);
    EXPECT_LT(regular, 400);
    EXPECT_GT(m.Width("Fonts/DejaVuSans", true, 40, "Flapstrike"), regular);
    EXPECT_NEAR(m.Width("Fonts/DejaVuSans", false, 80, "Flapstrike"), 2 * regular, 0.05f * regular);
    EXPECT_GT(m.LineHeight("Fonts/DejaVuSans", false, 40), 40);

    Canvas* c = MakeCanvas("Canvas");
    SceneObject* o = world().CreateObject("TimerText", &c->transform());
    RectTransform::Ensure(*o).SetSizeDelta({600, 100});
    auto* t = o->AddComponent<TextField>();
    t->SetFontSize(50);
    t->SetAlignment(TextAlignH::Center, TextAlignV::Middle);
    t->SetText("Score <color=#ffcc00><b>120</b></color>");
    EXPECT_EQ(t->plainText(), "Score 120");

    // The draw list is read only after a step with a requested render, which is what fills it.
    run().app().RequestRender();
    run().Step();
    std::vector<std::string> drawn;
    for (const UiDrawItem& item : events().drawList()) {
        if (item.kind == UiDrawItem::Kind::Text) drawn.emplace_back(item.text);
    }
    // The space between the words produces no item of its own and is not part of either text.
    EXPECT_EQ(drawn, (std::vector<std::string>{"Score", "120"}));
    // The last item is the innermost run, so it must carry both styles: green cc is 204 of 255, or
    // 0.8. The screen is 1080 high, so one canvas unit is one pixel and size 50 stays 50.
    const UiDrawItem& last = events().drawList()[events().drawList().size() - 1];
    EXPECT_TRUE(last.bold);
    EXPECT_NEAR(last.color.g, 0.8f, 1e-3f);
    EXPECT_NEAR(last.pixelSize, 50, 1e-3f);

    nlohmann::json dump;
    t->Dump(dump);
    // The dump keeps the source with its markup, unlike plainText above.
    EXPECT_EQ(dump["text"], "Score <color=#ffcc00><b>120</b></color>");
}
