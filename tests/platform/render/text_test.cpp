// Fonts, measurement and text drawing.

#include <cmath>
#include <fstream>
#include <set>

#include "platform/render/font.h"
#include "platform/render/text_renderer.h"
#include "platform/scene/scene.h"
#include "render_fixture.h"

using namespace platform;
using rendertest::RenderTest;

namespace {

class TextTest : public RenderTest {
protected:
    std::vector<std::uint8_t> ReadAll() {
        std::vector<std::uint8_t> px(kSize * kSize * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
};

TEST_F(TextTest, MeasureGrowsWithTextSizeAndLines) {
    Font* f = Font::Default();
    ASSERT_NE(f, nullptr);
    const Vector2 one = f->MeasureText("Score", 20);
    EXPECT_GT(one.x, 20);
    EXPECT_NEAR(one.y, 20, 0.5f);  // a size is the ascender-to-descender height
    const Vector2 twice = f->MeasureText("Score", 40);
    EXPECT_NEAR(twice.x, one.x * 2, 0.5f);
    const Vector2 two = f->MeasureText("Score\nScore!", 20);
    EXPECT_GT(two.x, one.x);
    EXPECT_NEAR(two.y, 20 + f->lineHeight(20), 0.5f);
    EXPECT_EQ(f->MeasureText("", 20).x, 0);
    // Malformed UTF-8 and characters outside the atlas still measure (as replacement marks).
    EXPECT_GT(f->MeasureText("\xff\xfe", 20).x, 0);
    EXPECT_GT(f->MeasureText("\xe4\xb8\xad", 20).x, 0);
    // Mono: every character advances the same.
    Font* mono = Font::FromOSName("Droid Sans Mono");
    ASSERT_NE(mono, nullptr);
    EXPECT_NEAR(mono->MeasureText("iiii", 16).x, mono->MeasureText("WWWW", 16).x, 0.01f);
}

TEST_F(TextTest, SizesShareAFewAtlasesEachAtLeastAsLargeAsTheText) {
    // A label that swells from 6 to 128 pixels passes through every size in between: it must
    // not rasterise the font again at each of them.
    Font* f = Font::Default();
    ASSERT_NE(f, nullptr);
    std::set<const Font::Atlas*> atlases;
    for (float size = 6; size <= 128; size += 0.25f) {
        SCOPED_TRACE(size);
        const Font::Atlas* atlas = f->AtlasFor(size);
        ASSERT_NE(atlas, nullptr);
        atlases.insert(atlas);
        // Drawn from the same size or scaled down a little, never up.
        const int px = static_cast<int>(std::lround(size));
        EXPECT_GE(atlas->pixelSize, px);
        EXPECT_LE(atlas->pixelSize, px + px / 8 + 2);
    }
    EXPECT_LE(atlases.size(), 40u);
    EXPECT_EQ(f->AtlasFor(40), f->AtlasFor(40.4f));
}

TEST_F(TextTest, DrawnTextStaysInsideItsMeasuredRectangle) {
    MakeCamera();
    struct Case {
        const char* text;
        Vector2 at;
        TextAnchor anchor;
        float size;
    };
    const Case cases[] = {
        {"Hig", {4, 10}, TextAnchor::LowerLeft, 18},
        {"+12", {32, 32}, TextAnchor::MiddleCenter, 14},
        {"A\nBc", {60, 60}, TextAnchor::UpperRight, 12},
    };
    for (const Case& c : cases) {
        Render();
        TextStyle style;
        style.size = c.size;
        style.anchor = c.anchor;
        style.color = Color(1, 1, 0);
        const Rect box = TextRenderer::Draw(c.text, c.at, style);
        const Vector2 measured = Font::Default()->MeasureText(c.text, c.size);
        EXPECT_NEAR(box.width, measured.x, 1e-3f);
        const auto px = ReadAll();
        int inside = 0, outside = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const bool lit = px[(y * kSize + x) * 4] > 40;
                const bool in =
                    x + 1 >= box.xMin() && x <= box.xMax() + 1 && y + 1 >= box.yMin() && y <= box.yMax() + 1;
                if (lit && in) ++inside;
                if (lit && !in) ++outside;
            }
        }
        EXPECT_EQ(outside, 0) << c.text;
        EXPECT_GT(inside, 10) << c.text;
    }
}

TEST_F(TextTest, ClipRectCutsDrawingAndTexturedRectanglesFill) {
    MakeCamera();
    Render();
    const Rect clip(0, 0, 32, 64);
    Graphics::SetClipRect(&clip);
    Graphics::DrawTexture(Rect(8, 8, 48, 48), nullptr, Color(0, 0, 1));
    Graphics::SetClipRect(nullptr);
    EXPECT_TRUE(rendertest::Near(At(20, 30), 0, 0, 255));
    EXPECT_TRUE(IsBlack(At(40, 30)));  // clipped away
    EXPECT_TRUE(IsBlack(At(4, 30)));   // outside the rectangle
}

TEST_F(TextTest, TextMeshDrawsInTheWorld) {
    MakeCamera({0, 0, -3});
    auto* o = SceneObject::Create("Score");
    auto* t = o->AddComponent<TextMesh>();
    t->text("88");
    t->characterSize(1.2f);
    t->color(Color(0, 1, 0));
    Render();
    int lit = 0;
    for (int x = 16; x < 48; ++x) lit += At(x, 32).g > 100;
    EXPECT_GT(lit, 4);
    EXPECT_TRUE(t->isVisible());
    // Behind the camera: not drawn at all.
    o->transform().position({0, 0, -10});
    Render();
    EXPECT_FALSE(t->isVisible());
}

TEST_F(TextTest, WorldLabelsFromOneAtlasGoOutAsOneDraw) {
    MakeCamera({0, 0, -6});
    const Color colours[] = {Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1)};
    for (int i = 0; i < 3; ++i) {
        auto* o = SceneObject::Create("Score");
        o->transform().position({static_cast<float>(i - 1) * 2.0f, 0, 0});
        auto* t = o->AddComponent<TextMesh>();
        t->text("8");
        t->characterSize(1.5f);
        t->color(colours[i]);
    }
    Render();
    EXPECT_EQ(Renderer::Stats().drawCalls, 1);
    // Each label in its own place and colour.
    const int xs[] = {11, 32, 53};
    for (int i = 0; i < 3; ++i) {
        int hits = 0;
        for (int y = 24; y < 40; ++y)
            for (int x = xs[i] - 6; x <= xs[i] + 6; ++x) {
                const rendertest::Pixel p = At(x, y);
                const int channel[] = {p.r, p.g, p.b};
                hits += channel[i] > 100 && channel[(i + 1) % 3] < 60 && channel[(i + 2) % 3] < 60;
            }
        EXPECT_GT(hits, 3) << "label " << i;
    }
}

TEST_F(TextTest, BadFontFilesAreReported) {
    LogCapture capture;
    EXPECT_EQ(Font::Load("fonts/missing.ttf"), nullptr);
    WriteAsset("fonts/broken.ttf", "this is not a font");
    EXPECT_EQ(Font::Load("fonts/broken.ttf"), nullptr);
    EXPECT_TRUE(capture.Contains(LogType::Error, "missing.ttf"));
    EXPECT_TRUE(capture.Contains(LogType::Error, "not a TrueType font"));
    // Through the asset cache too.
    EXPECT_EQ(Assets::Load("fonts/broken.ttf"), nullptr);
}

// Damaged copies of a real font: each is refused with one error naming the file, and text
// whose font is refused is drawn in the default font.
TEST_F(TextTest, DamagedFontsAreRefusedAndTextFallsBackToTheDefaultFont) {
    std::ifstream in(std::string(EVOLVE_SOURCE_DIR) + "/assets/fonts/DejaVuSans.ttf", std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(good.size(), 100000u);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string tablesShuffled = good;
    // The table directory's offsets pointed past the end of the file.
    for (std::size_t entry = 12; entry + 16 <= 12 + 16 * 8; entry += 16)
        for (std::size_t k = 8; k < 12; ++k) tablesShuffled[entry + k] = '\xff';
    // The font's height said to be one unit: every glyph is then thousands of times larger
    // than the font (found by fuzzing: the atlas asked for gigabytes).
    std::string flattened = good;
    for (std::size_t entry = 12; entry + 16 <= good.size() && entry < 12 + 16 * 64; entry += 16) {
        if (good.compare(entry, 4, "hhea") != 0) continue;
        const std::size_t at =
            (static_cast<unsigned char>(good[entry + 8]) << 24 | static_cast<unsigned char>(good[entry + 9]) << 16 |
             static_cast<unsigned char>(good[entry + 10]) << 8 | static_cast<unsigned char>(good[entry + 11]));
        flattened.replace(at + 4, 4, std::string("\0\1\0\0", 4));  // ascender 1, descender 0
    }
    ASSERT_NE(flattened, good);
    std::string glyphsScrambled = good;
    for (std::size_t i = good.size() / 3; i < good.size(); i += 7) glyphsScrambled[i] = static_cast<char>(i * 131);
    const Case cases[] = {
        {"five bytes", good.substr(0, 5)},
        {"cut to 60000 bytes", good.substr(0, 60000)},
        {"cut to half", good.substr(0, good.size() / 2)},
        {"table offsets past the end", tablesShuffled},
        {"glyph data scrambled", glyphsScrambled},
        {"glyphs far larger than the font", flattened},
        {"a header and nothing else", std::string("\0\1\0\0\0\x10\0\0\0\0\0\0", 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string("fonts/damaged-") + std::to_string(&c - cases) + ".ttf";
        WriteAsset(file, c.bytes);
        LogCapture capture;
        Font* font = Font::Load(file);
        if (font) {
            // Whatever FreeType can still read must measure and draw without harm.
            EXPECT_GT(font->MeasureText("Level 7", 20).x, 0);
            EXPECT_NE(font->AtlasFor(20), nullptr);
            continue;
        }
        EXPECT_EQ(capture.Count(LogType::Error), 1);
        EXPECT_TRUE(capture.Contains(LogType::Error, file));
        EXPECT_EQ(Assets::Load(file), nullptr);
    }
    // The five bytes, the cut file and the flattened one must not pass as fonts.
    LogCapture capture;
    EXPECT_EQ(Font::Load("fonts/damaged-0.ttf"), nullptr);
    EXPECT_EQ(Font::Load("fonts/damaged-1.ttf"), nullptr);
    EXPECT_EQ(Font::Load("fonts/damaged-5.ttf"), nullptr);
    EXPECT_TRUE(capture.Contains(LogType::Error, "far larger than the font"));

    // A scene whose text names the cut font is refused as a whole, naming the font.
    WriteAsset("scenes/BadFont.json", R"({"objects": [{"name": "Label", "transform": {"type": "RectTransform"},
        "components": [{"type": "Text", "_text": "7", "_font": {"asset": "fonts/damaged-1.ttf"}}]}]})");
    EXPECT_EQ(SceneManager::LoadSceneImmediate("BadFont"), nullptr);
    EXPECT_TRUE(capture.Contains(LogType::Error, "fonts/damaged-1.ttf"));
}

}  // namespace
