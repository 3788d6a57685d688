/*
 * Runs an immediate-mode GUI on top of Dear ImGui. RunFrame latches the pointer, opens one bare
 * window over the whole screen and runs the components' GUI code up to three times: Layout, Input
 * when there is something to react to, and Repaint. Buttons and scroll bars react in Input and
 * draw in Repaint, matched by an id that depends on call order, so callers must make the same
 * calls in each pass. One state object carries the pass, the region stack, the pressed control and
 * the fonts. With a window, its overlay pass runs the frame; without one, the render slot does, if
 * asked to.
 */
#include "platform/gui/gui.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/app/screen.h"
#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/engine/engine.h"
#include "platform/gui/gui_renderer.h"
#include "platform/input/input.h"
#include "platform/render/gl.h"
#include "platform/render/texture.h"
#include "platform/time/time.h"
#include "platform/window/window.h"

namespace platform {

namespace {

constexpr int kMinFontSize = 6;
constexpr int kMaxFontSize = 96;  // larger texts scale the largest baked size up
// Baked and waiting sizes together stay within this limit; beyond it FontFor queues nothing and
// the nearest baked size is scaled instead.
constexpr std::size_t kMaxFontSizes = 12;
const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char* kPackagedFont = "fonts/DejaVuSansMono.ttf";
// Latin, Latin-1, general punctuation, arrows, box drawing, geometric shapes.
const ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x2010, 0x205E, 0x2190, 0x21FF, 0x2500, 0x257F, 0x25A0, 0x25FF, 0};

struct BakedFont {
    int size;
    ImFont* font;
};

// A clipped, offset region: the screen, a group or a scroll view's content.
struct Region {
    Rect clip;       // absolute, top left
    Vector2 origin;  // where (0, 0) of the region's coordinates is on screen
    // Opened by BeginScrollView rather than BeginGroup; PopRegion uses it to notice an End of the
    // wrong kind.
    bool scroll;
};

struct GuiState {
    ImGuiContext* context = nullptr;
    detail::GuiRenderer renderer;
    std::vector<unsigned char> fontData;  // the TTF file, kept for the atlas
    std::vector<BakedFont> fonts;
    // Sizes FontFor asked for since the last build. They wait for the start of the next frame,
    // because ImGui's atlas must not change while a frame is under way.
    std::vector<int> pendingSizes;

    GuiPass pass = GuiPass::None;
    std::vector<Region> regions;
    // Controls met so far in this pass; back to 0 at each pass's start, so the same call gets the
    // same number every time.
    std::uint32_t counter = 0;
    std::uint32_t hot = 0;  // the control the pointer went down on
    // How far into the scroll thumb the pointer took hold, kept for the whole drag so that the
    // thumb does not jump.
    float dragOffset = 0;

    Vector2 pointer;
    bool pointerDown = false;
    bool pointerUp = false;
    bool pointerHeld = false;
    Vector2 wheel;

    bool inFrame = false;
    bool runWithoutWindow = false;
    std::int64_t frames = 0;
    Window* window = nullptr;
    // The GPU generation at the last Attach. When it no longer matches, the render slot attaches
    // again even to the same window.
    std::uint32_t windowGeneration = 0;
    ListenerToken overlayToken;
    // What was last asked of SDL, so that text input is started or stopped only on a change.
    bool textInputOn = false;

    GuiSkin skin = GuiSkin::Default();
    std::vector<std::string> reported;

    GuiState() {
        regions.reserve(16);
        fonts.reserve(kMaxFontSizes);
        pendingSizes.reserve(kMaxFontSizes);
    }
};

// Gives the state without creating an ImGui context. Code that needs fonts or ImGui before a frame
// has begun goes through Ready instead.
GuiState& S() {
    static GuiState s;
    return s;
}

// Misuse is reported once per kind, not every frame.
void ReportOnce(const std::string& message) {
    auto& r = S().reported;
    if (std::find(r.begin(), r.end(), message) != r.end()) return;
    r.push_back(message);
    Log::Error(message);
}

// Looks at the signature only. A damaged file can still pass here and fail in BuildFonts, which
// then falls back to the built-in font.
bool LooksLikeFont(const std::vector<unsigned char>& d) {
    if (d.size() < 12) return false;
    static const unsigned char kTrueType[4] = {0, 1, 0, 0};
    return std::memcmp(d.data(), kTrueType, 4) == 0 || std::memcmp(d.data(), "true", 4) == 0 ||
           std::memcmp(d.data(), "OTTO", 4) == 0;
}

// Tries the packaged font before the system's. A missing file is passed over quietly, one of the
// wrong kind is logged, and if neither serves, fontData stays empty and BuildFonts takes the
// built-in font.
void LoadFontFile(GuiState& s) {
    for (const std::string& path : {Assets::FullPath(kPackagedFont), std::string(kSystemFont)}) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!LooksLikeFont(data)) {
            Log::Error("Developer GUI font " + path + " is not a TrueType font");
            continue;
        }
        s.fontData = std::move(data);
        return;
    }
    Log::Warning("Developer GUI: DejaVu Sans Mono not found; using the built-in bitmap font");
}

void AddFonts(GuiState& s, const std::vector<int>& sizes, bool useFile) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // Clearing destroys the atlas's fonts, so every ImFont pointer taken earlier is dead from here
    // on; the list is emptied with it and filled again below.
    atlas->Clear();
    s.fonts.clear();
    for (int size : sizes) {
        ImFontConfig cfg;
        cfg.SizePixels = static_cast<float>(size);
        ImFont* font = nullptr;
        if (useFile) {
            // The vector owns the bytes and lends them to every size. An atlas that owned them
            // would free memory it never allocated.
            cfg.FontDataOwnedByAtlas = false;
            std::snprintf(cfg.Name, sizeof(cfg.Name), "DejaVu Sans Mono %dpx", size);
            font = atlas->AddFontFromMemoryTTF(s.fontData.data(), static_cast<int>(s.fontData.size()),
                                               static_cast<float>(size), &cfg, kGlyphRanges);
        } else {
            font = atlas->AddFontDefault(&cfg);
        }
        if (font) s.fonts.push_back({size, font});
    }
}

// Bakes every size asked for so far into the atlas.
void BuildFonts(GuiState& s) {
    // Sizes already baked go in first, so when the limit is reached it is a new size that is
    // dropped, not one in use.
    std::vector<int> sizes;
    for (const auto& f : s.fonts) sizes.push_back(f.size);
    for (int p : s.pendingSizes)
        if (std::find(sizes.begin(), sizes.end(), p) == sizes.end() && sizes.size() < kMaxFontSizes) sizes.push_back(p);
    s.pendingSizes.clear();
    std::sort(sizes.begin(), sizes.end());
    const bool useFile = !s.fontData.empty();
    AddFonts(s, sizes, useFile);
    if (!ImGui::GetIO().Fonts->Build()) {
        if (useFile) {
            Log::Error(
                "Developer GUI: the DejaVu Sans Mono file cannot be read as a font; using the built-in bitmap font");
            // Forgetting the bytes sends later builds straight to the built-in font instead of
            // failing on the same file again.
            s.fontData.clear();
        }
        AddFonts(s, sizes, false);
        ImGui::GetIO().Fonts->Build();
    }
    // Glyphs move within the atlas at each build, so a texture made from the earlier one no longer
    // matches them.
    s.renderer.FontsChanged();
}

void MapKeys(ImGuiIO& io) {
    // FeedInput fills KeysDown by KeyCode value, so ImGui's named keys are pointed at those same
    // indexes.
    auto map = [&](ImGuiKey_ k, KeyCode code) { io.KeyMap[k] = static_cast<int>(code); };
    map(ImGuiKey_Tab, KeyCode::Tab);
    map(ImGuiKey_LeftArrow, KeyCode::LeftArrow);
    map(ImGuiKey_RightArrow, KeyCode::RightArrow);
    map(ImGuiKey_UpArrow, KeyCode::UpArrow);
    map(ImGuiKey_DownArrow, KeyCode::DownArrow);
    map(ImGuiKey_Home, KeyCode::Home);
    map(ImGuiKey_End, KeyCode::End);
    map(ImGuiKey_Delete, KeyCode::Delete);
    map(ImGuiKey_Backspace, KeyCode::Backspace);
    map(ImGuiKey_Space, KeyCode::Space);
    map(ImGuiKey_Enter, KeyCode::Return);
    map(ImGuiKey_Escape, KeyCode::Escape);
}

// Creates the context, style and first fonts when there are none, which is also the case after
// Shutdown. The context is made current on each call because ImGui works on one global context.
GuiState& Ready() {
    GuiState& s = S();
    if (!s.context) {
        s.context = ImGui::CreateContext();
        ImGui::SetCurrentContext(s.context);
        ImGuiIO& io = ImGui::GetIO();
        // Null names keep ImGui from writing its settings and log files to the working directory.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
        io.BackendPlatformName = "evolve";
        io.BackendRendererName = "evolve-gles3";
        io.DisplaySize = ImVec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
        MapKeys(io);
        ImGui::StyleColorsDark();
        ImGuiStyle& style = ImGui::GetStyle();
        // Padding or a border would make the full-screen window clip controls at the edges of the
        // screen.
        style.WindowPadding = ImVec2(0, 0);
        style.WindowBorderSize = 0;
        style.FrameRounding = 0;
        style.FrameBorderSize = 0;
        style.DisabledAlpha = 0.5f;
        LoadFontFile(s);
        // Queued before the first build so that at least one font is baked, which FontFor can fall
        // back on.
        s.pendingSizes.push_back(static_cast<int>(s.skin.label.fontSize));
        BuildFonts(s);
    }
    ImGui::SetCurrentContext(s.context);
    return s;
}

// The baked font nearest to `pixels` (asking for that size to be baked for next frame).
ImFont* FontFor(GuiState& s, float pixels) {
    const int want =
        std::clamp(static_cast<int>(std::lround(std::isfinite(pixels) ? pixels : 16.0f)), kMinFontSize, kMaxFontSize);
    ImFont* best = nullptr;
    int bestDistance = 1 << 30;
    for (const auto& f : s.fonts) {
        const int d = std::abs(f.size - want);
        if (d == 0) return f.font;
        // On a tie the larger font wins, since scaling down keeps more detail than scaling up.
        // With 12 and 20 baked and 16 wanted, both are 4 away and 20 is taken.
        if (d < bestDistance || (d == bestDistance && f.size > want)) {
            bestDistance = d;
            best = f.font;
        }
    }
    if (s.fonts.size() + s.pendingSizes.size() < kMaxFontSizes &&
        std::find(s.pendingSizes.begin(), s.pendingSizes.end(), want) == s.pendingSizes.end())
        s.pendingSizes.push_back(want);
    return best ? best : ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0];
}

// The size text is drawn at, which may differ from the baked one: a fontSize of 200 takes the font
// baked nearest to 96 and scales it to 200. NaN and infinity become 16.
float DrawSize(const GuiStyle& style) {
    return std::isfinite(style.fontSize) ? std::clamp(style.fontSize, 1.0f, 512.0f) : 16.0f;
}

// Keeps NaN, infinite, empty and negative rectangles away from hit tests and ImGui's draw lists.
bool Usable(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
           r.width > 0 && r.height > 0;
}

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Rectangles that do not meet give a size of zero, never a negative one: spans 0..10 and
    // 20..30 give a start of 20 and a width of 0.
    return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

Rect ScreenRect() { return Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())); }

Rect CurrentClip(const GuiState& s) { return s.regions.empty() ? ScreenRect() : s.regions.back().clip; }

Rect ToScreen(const GuiState& s, const Rect& r) {
    if (s.regions.empty()) return r;
    // Origins are stored in screen coordinates with the outer regions' offsets already in them, so
    // the innermost one is enough.
    const Vector2 o = s.regions.back().origin;
    return Rect(r.x + o.x, r.y + o.y, r.width, r.height);
}

// The FNV-1a hash, one byte at a time; the 32-bit multiplication is meant to wrap.
void Mix(std::uint32_t& h, const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
}

// A control's identity: its place in the pass's call order, its rectangle and caption.
std::uint32_t ControlId(GuiState& s, const Rect& r, std::string_view text) {
    std::uint32_t h = 2166136261u;
    const std::uint32_t n = s.counter++;
    Mix(h, &n, sizeof(n));
    // The exact floats are hashed, so a control that moves or changes size while pressed becomes
    // another control and loses its press.
    const float f[4] = {r.x, r.y, r.width, r.height};
    Mix(h, f, sizeof(f));
    Mix(h, text.data(), text.size());
    // In `hot`, 0 means that nothing is pressed, so no control may have that id.
    return h == 0 ? 1 : h;
}

// Tests only the part left visible by the enclosing regions, so a control scrolled out of view
// cannot be hovered or pressed.
bool Inside(const GuiState& s, const Rect& screenRect) {
    const Rect visible = Intersect(screenRect, CurrentClip(s));
    return visible.width > 0 && visible.height > 0 && visible.Contains(s.pointer);
}

Color Faded(Color c) {
    if (!Gui::enabled) c.a *= 0.5f;
    return c;
}

ImU32 ToImColor(const Color& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                                 std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f)));
}

ImVec2 Im(Vector2 v) { return ImVec2(v.x, v.y); }

void FillRect(const Rect& r, const Color& c) {
    if (c.a <= 0) return;
    ImGui::GetWindowDrawList()->AddRectFilled(Im(r.min()), Im(r.max()), ToImColor(c));
}

void DrawBackground(const Rect& r, Color background) {
    FillRect(r, Faded(background * Gui::backgroundColor * Gui::color));
}

// Steps over one whole UTF-8 character: bytes of the form 10xxxxxx continue the one before. An é,
// stored as C3 A9, moves the pointer by two. It does not pass `end`.
const char* NextChar(const char* p, const char* end) {
    if (p >= end) return end;
    ++p;
    while (p < end && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++p;
    return p;
}

// Calls fn(begin, end, width) for each line of `text`: lines end at '\n' and, when
// wrapWidth > 0, are broken between words to fit.
template <class F>
void ForEachLine(ImFont* font, float size, std::string_view text, float wrapWidth, F&& fn) {
    const char* p = text.data();
    const char* end = p + text.size();
    const float scale = size / font->FontSize;
    while (true) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!lineEnd) lineEnd = end;
        const char* s = p;
        // Runs at least once, so an empty line is reported too: "a", two newlines and "b" make
        // three lines, and a newline at the very end adds an empty one.
        do {
            const char* brk = lineEnd;
            if (wrapWidth > 0) {
                brk = font->CalcWordWrapPositionA(scale, s, lineEnd, wrapWidth);
                // When not even one character fits, the wrap position is the start itself. Taking
                // one character anyway keeps the loop moving.
                if (brk <= s) brk = NextChar(s, lineEnd);
                if (brk > lineEnd) brk = lineEnd;
            }
            const float w = font->CalcTextSizeA(size, FLT_MAX, 0, s, brk).x;
            fn(s, brk, w);
            // Spaces after a break are dropped, so the next line begins at a word and alignment is
            // not thrown off by them.
            s = brk;
            while (s < lineEnd && *s == ' ') ++s;
        } while (s < lineEnd);
        if (lineEnd == end) break;
        p = lineEnd + 1;
    }
}

struct TextExtent {
    int lines = 0;
    float width = 0;
};

TextExtent Measure(ImFont* font, float size, std::string_view text, float wrapWidth) {
    TextExtent e;
    ForEachLine(font, size, text, wrapWidth, [&](const char*, const char*, float w) {
        ++e.lines;
        e.width = std::max(e.width, w);
    });
    return e;
}

// Relies on alignments being numbered row by row, from left to right: value 5 is column 2 (right)
// in row 1 (middle).
int Column(GuiAlignment a) { return static_cast<int>(a) % 3; }
int Row(GuiAlignment a) { return static_cast<int>(a) / 3; }

void DrawText(GuiState& s, const Rect& r, std::string_view text, const GuiStyle& style) {
    if (text.empty()) return;
    ImFont* font = FontFor(s, style.fontSize);
    if (!font) return;
    const float size = DrawSize(style);
    const float pad = std::isfinite(style.padding) ? std::max(0.0f, style.padding) : 0.0f;
    const Rect inner(r.x + pad, r.y + pad, std::max(0.0f, r.width - 2 * pad), std::max(0.0f, r.height - 2 * pad));
    // Zero turns wrapping off in ForEachLine, so a rectangle narrower than its padding still gets
    // a width of 1 and keeps wrapping.
    const float wrap = style.wordWrap ? std::max(1.0f, inner.width) : 0.0f;
    // Lines are counted before any is drawn, because vertical alignment needs the total height.
    // Three lines of size 16 are 48 high, so in an inner height of 100 the middle row starts 26
    // down.
    const TextExtent extent = Measure(font, size, text, wrap);
    const float total = static_cast<float>(extent.lines) * size;
    float y = inner.y;
    if (Row(style.alignment) == 1) y = inner.y + (inner.height - total) * 0.5f;
    else if (Row(style.alignment) == 2) y = inner.yMax() - total;
    const ImU32 col = ToImColor(Faded(style.textColor * Gui::contentColor * Gui::color));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Clipped to the whole rectangle, not the padded one: overlong text may run into the padding
    // but not out of the control.
    const Rect clip = Intersect(r, CurrentClip(s));
    if (style.clip) dl->PushClipRect(Im(clip.min()), Im(clip.max()), true);
    const int column = Column(style.alignment);
    ForEachLine(font, size, text, wrap, [&](const char* b, const char* e, float w) {
        float x = inner.x;
        if (column == 1) x = inner.x + (inner.width - w) * 0.5f;
        else if (column == 2) x = inner.xMax() - w;
        // Whole pixels keep the glyphs sharp. An empty line draws nothing but still moves y down
        // below.
        if (e > b) dl->AddText(font, size, ImVec2(std::floor(x + 0.5f), std::floor(y + 0.5f)), col, b, e);
        y += size;
    });
    if (style.clip) dl->PopClipRect();
}

Color Shade(Color c, float amount) {
    // Lighter (amount > 0) or darker (amount < 0), alpha kept.
    if (amount > 0) return Color(c.r + (1 - c.r) * amount, c.g + (1 - c.g) * amount, c.b + (1 - c.b) * amount, c.a);
    return Color(c.r * (1 + amount), c.g * (1 + amount), c.b * (1 + amount), c.a);
}

void PushRegion(GuiState& s, const Rect& clip, Vector2 origin, bool scroll) {
    s.regions.push_back({clip, origin, scroll});
    // Callers pass a clip already cut to the parent's, so ImGui need not intersect it again. Only
    // Repaint draws, so only there is ImGui's own clip stack kept in step with the regions.
    if (s.pass == GuiPass::Repaint) ImGui::PushClipRect(Im(clip.min()), Im(clip.max()), false);
}

bool PopRegion(GuiState& s, bool scroll, const char* what) {
    // A mismatched End changes nothing: the open region stays until its own End comes or
    // FinishPass clears it.
    if (s.regions.empty() || s.regions.back().scroll != scroll) {
        ReportOnce(std::string("Gui.") + what + " without a matching Begin");
        return false;
    }
    s.regions.pop_back();
    if (s.pass == GuiPass::Repaint) ImGui::PopClipRect();
    return true;
}

void StartPass(GuiState& s, GuiPass pass) {
    s.pass = pass;
    s.counter = 0;
    s.regions.clear();
    // GUI code changes these globals freely. Setting them afresh means that a tint or a disabled
    // state left behind by one pass cannot reach the next.
    Gui::color = Gui::backgroundColor = Gui::contentColor = Color(1, 1, 1, 1);
    Gui::enabled = true;
}

void FinishPass(GuiState& s) {
    if (!s.regions.empty()) {
        ReportOnce("Gui: a BeginScrollView or BeginGroup was not ended in the same pass");
        // Each open region pushed one clip rectangle in Repaint, so as many are popped here;
        // otherwise ImGui's clip stack would be unbalanced when its window ends.
        if (s.pass == GuiPass::Repaint)
            for (std::size_t i = 0; i < s.regions.size(); ++i) ImGui::PopClipRect();
        s.regions.clear();
    }
    // A release ends every press, whether or not its control was drawn again.
    if (s.pass == GuiPass::Input && s.pointerUp) s.hot = 0;
}

void RunPass(GuiState& s, GuiPass pass) {
    StartPass(s, pass);
    Engine::RunGuiPass();
    FinishPass(s);
}

void FeedInput(GuiState& s, ImGuiIO& io) {
    const Vector3 mp = Input::mousePosition();
    // Input counts y from the bottom and the GUI from the top: on a screen 1080 high, a mouse y of
    // 1000 becomes 80.
    s.pointer = Vector2(mp.x, static_cast<float>(Screen::height()) - mp.y);
    s.pointerDown = Input::GetMouseButtonDown(0);
    s.pointerUp = Input::GetMouseButtonUp(0);
    s.pointerHeld = Input::GetMouseButton(0);
    s.wheel = Input::mouseScrollDelta();

    // ImGui gets the same input for the text fields, the one kind of control it runs itself.
    io.MousePos = Im(s.pointer);
    io.MouseDown[0] = s.pointerHeld;
    io.MouseDown[1] = Input::GetMouseButton(1);
    io.MouseDown[2] = Input::GetMouseButton(2);
    io.MouseWheel = s.wheel.y;
    io.MouseWheelH = s.wheel.x;
    for (int k = 1; k < static_cast<int>(KeyCode::Count); ++k) io.KeysDown[k] = Input::GetKey(static_cast<KeyCode>(k));
    if (!Input::inputString().empty()) io.AddInputCharactersUTF8(Input::inputString().c_str());
}

// Phones show their keyboard only while a text field wants it.
void UpdateTextInput(GuiState& s) {
    if (!s.window || !SDL_HasScreenKeyboardSupport()) return;
    const bool want = ImGui::GetIO().WantTextInput;
    if (want == s.textInputOn) return;
    s.textInputOn = want;
    if (want) SDL_StartTextInput();
    else SDL_StopTextInput();
}

void OnOverlay() { Gui::RunFrame(); }

void OnRenderPhase() {
    GuiState& s = S();
    Window* w = Window::Current();
    if (w) {
        if (w != s.window || s.windowGeneration != gpu::Generation()) Gui::Attach(*w);
        return;  // the window's overlay pass runs the frame
    }
    // Forgetting the window makes the next one attach afresh, even if it happens to have the same
    // address.
    s.window = nullptr;
    if (s.runWithoutWindow) Gui::RunFrame();
}

// Drops what belongs to the interaction under way. The context, fonts, skin and window attachment
// outlive a reset.
void OnReset() {
    GuiState& s = S();
    s.hot = 0;
    s.reported.clear();
    s.regions.clear();
    s.pass = GuiPass::None;
    Gui::color = Gui::backgroundColor = Gui::contentColor = Color(1, 1, 1, 1);
    Gui::enabled = true;
    if (s.context) {
        ImGui::SetCurrentContext(s.context);
        // A text field being edited would otherwise stay active in ImGui after its component is
        // gone.
        ImGui::ClearActiveID();
    }
}

[[maybe_unused]] const bool g_guiHooked = [] {
    Engine::resetting().Add(&OnReset);
    return true;
}();

}  // namespace

// Until this is called, the frame loop neither attaches the GUI to a window nor runs it without
// one.
void Gui::JoinFrameLoop() { Engine::Join(FrameSlot::Gui, &OnRenderPhase); }

const char* GuiPassName(GuiPass pass) {
    switch (pass) {
        case GuiPass::None: return "None";
        case GuiPass::Layout: return "Layout";
        case GuiPass::Input: return "Input";
        case GuiPass::Repaint: return "Repaint";
    }
    return "?";
}

GuiSkin GuiSkin::Default() {
    GuiSkin k;
    k.box.background = Color(0.08f, 0.08f, 0.1f, 0.75f);
    k.box.alignment = GuiAlignment::UpperCenter;
    k.label.wordWrap = true;
    k.label.padding = 2;
    k.button.background = Color(0.24f, 0.25f, 0.29f, 0.92f);
    k.button.alignment = GuiAlignment::MiddleCenter;
    k.textField.background = Color(0.05f, 0.05f, 0.06f, 0.95f);
    k.textField.alignment = GuiAlignment::MiddleLeft;
    k.textField.padding = 3;
    return k;
}

GuiSkin& Gui::skin() { return S().skin; }
void Gui::skin(const GuiSkin& value) { S().skin = value; }

GuiPass Gui::currentPass() { return S().pass; }

void Gui::Box(const Rect& rect, std::string_view text) { Box(rect, text, S().skin.box); }

void Gui::Box(const Rect& rect, std::string_view text, const GuiStyle& style) {
    GuiState& s = S();
    if (s.pass == GuiPass::None) return;
    // Counted in every pass, before the return below. Counting it in Repaint alone would give the
    // controls after it other ids there than in Input.
    ControlId(s, rect, text);
    if (s.pass != GuiPass::Repaint) return;
    const Rect r = ToScreen(s, rect);
    if (!Usable(r)) return;
    DrawBackground(r, style.background);
    DrawText(s, r, text, style);
}

void Gui::Label(const Rect& rect, std::string_view text) { Label(rect, text, S().skin.label); }

// A label is a box in another style, so a style with a background colour fills the rectangle here
// too.
void Gui::Label(const Rect& rect, std::string_view text, const GuiStyle& style) { Box(rect, text, style); }

bool Gui::Button(const Rect& rect, std::string_view text) { return Button(rect, text, S().skin.button); }

// A click takes two steps, often frames apart: going down inside makes the button hot, and letting
// go inside returns true. Letting go elsewhere cancels. The result comes from the Input pass
// alone, so a click is reported once even though the calling code runs in every pass.
bool Gui::Button(const Rect& rect, std::string_view text, const GuiStyle& style) {
    GuiState& s = S();
    if (s.pass == GuiPass::None) return false;
    // Taken before the rectangle is checked, so an unusable button still holds its place in the
    // call order.
    const std::uint32_t id = ControlId(s, rect, text);
    const Rect r = ToScreen(s, rect);
    if (!Usable(r)) return false;
    const bool inside = Inside(s, r);
    bool pressed = false;
    if (s.pass == GuiPass::Input && enabled) {
        // The first control in call order under the pointer takes the press, even when a later one
        // is drawn over it.
        if (s.pointerDown && inside && s.hot == 0) {
            s.hot = id;
        } else if (s.pointerUp && s.hot == id) {
            pressed = inside;
            s.hot = 0;
        }
    }
    if (s.pass == GuiPass::Repaint) {
        Color bg = style.background;
        // Darker only while the pointer is still over the pressed button, which shows whether
        // letting go would count. Hovering lightens a button only while nothing is pressed.
        if (enabled && s.hot == id && inside) bg = Shade(bg, -0.3f);
        else if (enabled && inside && s.hot == 0) bg = Shade(bg, 0.12f);
        DrawBackground(r, bg);
        DrawText(s, r, text, style);
    }
    return pressed;
}

std::string Gui::TextField(const Rect& rect, const std::string& text, int maxLength) {
    return TextField(rect, text, maxLength, S().skin.textField);
}

// Works in Repaint alone, because ImGui's InputText edits and draws in one call and would handle
// the same typing again in another pass. The other passes hand the text back unchanged, so callers
// can assign the result every time.
std::string Gui::TextField(const Rect& rect, const std::string& text, int maxLength, const GuiStyle& style) {
    GuiState& s = S();
    if (s.pass == GuiPass::None) return text;
    // The caption is a constant: hashing the edited text would change the id with each key typed,
    // and the field would lose its focus.
    const std::uint32_t id = ControlId(s, rect, "##text");
    const Rect r = ToScreen(s, rect);
    if (s.pass != GuiPass::Repaint || !Usable(r)) return text;
    ImFont* font = FontFor(s, style.fontSize);
    if (!font) return text;
    const float size = DrawSize(style);
    const float pad = std::isfinite(style.padding) ? std::max(0.0f, style.padding) : 0.0f;

    // With a limit ImGui edits a buffer of that size, so the limit holds while typing.
    std::string edited = text;
    std::vector<char> limited;
    if (maxLength >= 0) {
        // The limit counts bytes, so the cut is moved back to the start of a character. With "aé"
        // (3 bytes) and a limit of 2, the cut would split the é, so n drops to 1 and only "a" is
        // kept.
        std::size_t n = std::min(edited.size(), static_cast<std::size_t>(maxLength));
        while (n > 0 && n < edited.size() && (static_cast<unsigned char>(edited[n]) & 0xC0) == 0x80) --n;
        // One byte more than the limit, for the terminating zero that InputText needs.
        limited.assign(static_cast<std::size_t>(maxLength) + 1, '\0');
        std::memcpy(limited.data(), edited.data(), n);
    }
    ImGui::SetCursorScreenPos(Im(r.position()));
    // All fields share the label "##field"; the pushed id is what tells them apart in ImGui.
    ImGui::PushID(static_cast<int>(id));
    ImGui::PushFont(font);
    // Stretches the baked font to the size asked for. It applies to the whole window, so it is set
    // back to 1 after the field.
    ImGui::SetWindowFontScale(size / font->FontSize);
    const ImU32 bg = ToImColor(Faded(style.background * backgroundColor * color));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, bg);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, bg);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, bg);
    ImGui::PushStyleColor(ImGuiCol_Text, ToImColor(Faded(style.textColor * contentColor * color)));
    // The vertical padding centres the line: a field 30 high with text of size 16 gets 7 above and
    // 7 below.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(pad, std::max(0.0f, (r.height - size) * 0.5f)));
    ImGui::SetNextItemWidth(r.width);
    ImGui::BeginDisabled(!enabled);
    if (maxLength >= 0) ImGui::InputText("##field", limited.data(), limited.size());
    else ImGui::InputText("##field", &edited);
    ImGui::EndDisabled();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(4);
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
    ImGui::PopID();

    if (maxLength >= 0) edited.assign(limited.data());
    return edited;
}

Vector2 Gui::BeginScrollView(const Rect& position, Vector2 scrollPosition, const Rect& viewRect,
                             bool alwaysShowHorizontal, bool alwaysShowVertical) {
    GuiState& s = S();
    if (s.pass == GuiPass::None) return scrollPosition;
    // Both bars take an id whether shown or not, so a bar that comes or goes does not shift the
    // ids of the controls inside.
    const std::uint32_t vid = ControlId(s, position, "##vscroll");
    const std::uint32_t hid = ControlId(s, position, "##hscroll");
    const Rect r = ToScreen(s, position);
    const Rect parentClip = CurrentClip(s);
    if (!Usable(r) || !std::isfinite(viewRect.width) || !std::isfinite(viewRect.height)) {
        // A region is pushed even here, so that the caller's EndScrollView finds its match.
        PushRegion(s, Rect(r.x, r.y, 0, 0), r.position(), true);  // nothing inside is visible
        return scrollPosition;
    }
    const float bar = std::max(0.0f, s.skin.scrollbarWidth);
    // Each bar takes room from the other direction and can make the other one necessary. In a 100
    // by 100 view with bars of 15, content of 90 by 120 needs the vertical bar, which leaves a
    // width of 85, so the horizontal one is needed too. The third test covers the opposite case.
    bool needV = alwaysShowVertical || viewRect.height > r.height;
    bool needH = alwaysShowHorizontal || viewRect.width > r.width - (needV ? bar : 0.0f);
    if (!needV && needH && viewRect.height > r.height - bar) needV = true;
    const float clipW = std::max(0.0f, r.width - (needV ? bar : 0.0f));
    const float clipH = std::max(0.0f, r.height - (needH ? bar : 0.0f));
    const float maxX = std::max(0.0f, viewRect.width - clipW);
    const float maxY = std::max(0.0f, viewRect.height - clipH);
    // Content that has shrunk since the last frame pulls the position back into range, and NaN or
    // infinity starts again from 0.
    Vector2 scroll(std::isfinite(scrollPosition.x) ? std::clamp(scrollPosition.x, 0.0f, maxX) : 0.0f,
                   std::isfinite(scrollPosition.y) ? std::clamp(scrollPosition.y, 0.0f, maxY) : 0.0f);

    const Rect vBar(r.xMax() - bar, r.y, bar, clipH);
    const Rect hBar(r.x, r.yMax() - bar, clipW, bar);
    // The thumb takes the same share of its track as the view does of the content: 200 visible of
    // 800 gives 50. It is at least 20 long, or the whole track when that is shorter, which also
    // keeps the clamp's bounds in order.
    const float vThumb =
        viewRect.height > 0 ? std::clamp(clipH * clipH / viewRect.height, std::min(20.0f, clipH), clipH) : clipH;
    const float hThumb =
        viewRect.width > 0 ? std::clamp(clipW * clipW / viewRect.width, std::min(20.0f, clipW), clipW) : clipW;
    // Worked out at each call from the current scroll value, so the thumb drawn below already
    // follows this pass's wheel or drag.
    auto vThumbRect = [&] {
        const float t = maxY > 0 ? scroll.y / maxY : 0.0f;
        return Rect(vBar.x, vBar.y + t * (vBar.height - vThumb), bar, vThumb);
    };
    auto hThumbRect = [&] {
        const float t = maxX > 0 ? scroll.x / maxX : 0.0f;
        return Rect(hBar.x + t * (hBar.width - hThumb), hBar.y, hThumb, bar);
    };

    if (s.pass == GuiPass::Input && enabled) {
        if ((s.wheel.x != 0 || s.wheel.y != 0) && Inside(s, r)) {
            scroll.y = std::clamp(scroll.y - s.wheel.y * s.skin.scrollWheelStep, 0.0f, maxY);
            scroll.x = std::clamp(scroll.x + s.wheel.x * s.skin.scrollWheelStep, 0.0f, maxX);
        }
        if (s.pointerDown && s.hot == 0) {
            if (needV && Inside(s, vBar)) {
                s.hot = vid;
                const Rect t = vThumbRect();
                // A press on the thumb keeps the point where it was taken; a press elsewhere on
                // the track brings the thumb's middle to the pointer.
                s.dragOffset = t.Contains(s.pointer) ? s.pointer.y - t.y : vThumb * 0.5f;
            } else if (needH && Inside(s, hBar)) {
                s.hot = hid;
                const Rect t = hThumbRect();
                s.dragOffset = t.Contains(s.pointer) ? s.pointer.x - t.x : hThumb * 0.5f;
            }
        }
        // There is no test for being inside the bar, so a drag goes on when the pointer slips off
        // it. A thumb that fills its track has nowhere to go, and the comparison also keeps the
        // division from being by zero. With a track of 200, a thumb of 50 and maxY 600, a thumb
        // top 75 down gives 75 / 150, a scroll of 300.
        if (s.pointerHeld || s.pointerDown) {
            if (s.hot == vid && vBar.height > vThumb)
                scroll.y =
                    std::clamp((s.pointer.y - s.dragOffset - vBar.y) / (vBar.height - vThumb), 0.0f, 1.0f) * maxY;
            if (s.hot == hid && hBar.width > hThumb)
                scroll.x = std::clamp((s.pointer.x - s.dragOffset - hBar.x) / (hBar.width - hThumb), 0.0f, 1.0f) * maxX;
        }
    }
    if (s.pass == GuiPass::Repaint) {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // The bars lie outside the content's clip, so they are drawn under the parent's before the
        // content region is pushed.
        dl->PushClipRect(Im(parentClip.min()), Im(parentClip.max()), true);
        const Color back = Faded(s.skin.scrollbarBackground * color);
        const Color thumb = Faded(s.skin.scrollbarThumb * color);
        if (needV) {
            FillRect(vBar, back);
            FillRect(vThumbRect(), s.hot == vid ? Shade(thumb, 0.2f) : thumb);
        }
        if (needH) {
            FillRect(hBar, back);
            FillRect(hThumbRect(), s.hot == hid ? Shade(thumb, 0.2f) : thumb);
        }
        dl->PopClipRect();
    }
    const Rect content = Intersect(Rect(r.x, r.y, clipW, clipH), parentClip);
    // Puts the corner of viewRect, moved by the scroll, at the corner of the view. With the view
    // at y 100, viewRect at 0 and a scroll of 30, the origin is 70, and a control at y 50 shows at
    // 120.
    PushRegion(s, content, Vector2(r.x - scroll.x - viewRect.x, r.y - scroll.y - viewRect.y), true);
    return scroll;
}

void Gui::EndScrollView() {
    GuiState& s = S();
    if (s.pass == GuiPass::None) return;
    PopRegion(s, true, "EndScrollView");
}

void Gui::BeginGroup(const Rect& position) {
    GuiState& s = S();
    if (s.pass == GuiPass::None) return;
    const Rect r = ToScreen(s, position);
    const bool ok = Usable(r);
    // An unusable rectangle still pushes a region, with an empty clip: nothing in it shows or
    // reacts, and EndGroup stays matched.
    PushRegion(s, ok ? Intersect(r, CurrentClip(s)) : Rect(r.x, r.y, 0, 0), ok ? r.position() : Vector2(), false);
}

void Gui::EndGroup() {
    GuiState& s = S();
    if (s.pass == GuiPass::None) return;
    PopRegion(s, false, "EndGroup");
}

void Gui::DrawTexture(const Rect& rect, Texture* texture) {
    GuiState& s = S();
    if (s.pass != GuiPass::Repaint) return;
    if (!texture) {
        // Name 0 stands for a plain rectangle in the current colour.
        DrawTexture(rect, 0u);
        return;
    }
    const unsigned name = texture->glName();
    // A texture that has no GL name draws nothing; passing its 0 on would paint a solid rectangle
    // instead.
    if (name) DrawTexture(rect, name);
}

void Gui::DrawTexture(const Rect& rect, unsigned glTexture) {
    GuiState& s = S();
    if (s.pass != GuiPass::Repaint) return;
    const Rect r = ToScreen(s, rect);
    if (!Usable(r)) return;
    const Color tint = Faded(color);
    if (glTexture == 0) {
        FillRect(r, tint);
        return;
    }
    // GL keeps the bottom row first; the GUI draws from the top.
    ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(glTexture)),
                                         Im(r.min()), Im(r.max()), ImVec2(0, 1), ImVec2(1, 0), ToImColor(tint));
}

Vector2 Gui::CalcSize(std::string_view text, const GuiStyle& style) {
    // May be called outside a pass and before the first frame, so the context and fonts are made
    // here if needed. Until the style's own size is baked, the measure comes from the nearest font
    // and can change slightly afterwards.
    GuiState& s = Ready();
    ImFont* font = FontFor(s, style.fontSize);
    const float pad = std::isfinite(style.padding) ? std::max(0.0f, style.padding) : 0.0f;
    if (!font) return Vector2(2 * pad, 2 * pad);
    const float size = DrawSize(style);
    const TextExtent e = Measure(font, size, text, 0);
    // The width is rounded up, so that a rectangle of this size does not wrap its own text for
    // want of a fraction of a pixel.
    return Vector2(std::ceil(e.width) + 2 * pad, static_cast<float>(e.lines) * size + 2 * pad);
}

float Gui::CalcHeight(std::string_view text, float width, const GuiStyle& style) {
    GuiState& s = Ready();
    ImFont* font = FontFor(s, style.fontSize);
    const float pad = std::isfinite(style.padding) ? std::max(0.0f, style.padding) : 0.0f;
    if (!font) return 2 * pad;
    const float size = DrawSize(style);
    // Takes the padding off as DrawText does, so both break lines at the same places: a width of
    // 104 with a padding of 2 wraps at 100.
    const float wrap = style.wordWrap ? std::max(1.0f, (std::isfinite(width) ? width : 0.0f) - 2 * pad) : 0.0f;
    return static_cast<float>(Measure(font, size, text, wrap).lines) * size + 2 * pad;
}

void Gui::Attach(Window& window) {
    GuiState& s = S();
    if (s.window == &window && s.windowGeneration == gpu::Generation()) return;
    // The token belongs to the window it came from, so it is removed only when that same window is
    // attached again; without this the frame would run twice in one overlay pass.
    if (s.window == &window && s.overlayToken) window.overlayPass().Remove(s.overlayToken);
    s.window = &window;
    s.windowGeneration = gpu::Generation();
    // Text input may already be on, so the flag starts from SDL's own state.
    s.textInputOn = SDL_IsTextInputActive();
    s.overlayToken = window.overlayPass().Add([] { OnOverlay(); });
}

void Gui::RunFrame() {
    GuiState& s = Ready();
    // GUI code that calls this from within a pass would start a second ImGui frame inside the
    // first.
    if (s.inFrame) {
        ReportOnce("Gui.RunFrame was called inside a GUI pass; ignored");
        return;
    }
    // Must come before NewFrame, which locks the atlas until the frame is rendered.
    if (!s.pendingSizes.empty()) BuildFonts(s);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    // Unscaled, so the GUI keeps its pace in a paused game. ImGui asserts that the time step is
    // above zero, hence the floor.
    io.DeltaTime = std::max(Time::unscaledDeltaTime(), 1e-4f);
    FeedInput(s, io);

    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##evolve-gui", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse);

    // Frames without pointer activity skip the Input pass. The last condition keeps it running
    // while a control is held, so a drag follows the pointer.
    const bool input =
        s.pointerDown || s.pointerUp || s.wheel.x != 0 || s.wheel.y != 0 || (s.hot != 0 && s.pointerHeld);
    s.inFrame = true;
    RunPass(s, GuiPass::Layout);
    if (input) RunPass(s, GuiPass::Input);
    RunPass(s, GuiPass::Repaint);
    s.inFrame = false;
    s.pass = GuiPass::None;
    // Drops a press whose release was never reported as a pointer-up.
    if (!s.pointerHeld) s.hot = 0;

    ImGui::End();
    ImGui::Render();
    UpdateTextInput(s);
    // Without a current window the passes have still run, and only the drawing is left out.
    if (s.window && Window::Current() == s.window)
        s.renderer.Draw(*ImGui::GetDrawData(), s.window->pixelWidth(), s.window->pixelHeight());
    ++s.frames;
}

void Gui::SetRunWithoutWindow(bool run) { S().runWithoutWindow = run; }

std::int64_t Gui::framesRun() { return S().frames; }

void Gui::Shutdown() {
    GuiState& s = S();
    if (!s.context) return;
    ImGui::SetCurrentContext(s.context);
    // The renderer lets go of its resources while the context still exists. The font pointers die
    // with the context's atlas, so the lists are emptied below and Ready can start over.
    s.renderer.Release();
    ImGui::DestroyContext(s.context);
    s.context = nullptr;
    s.fonts.clear();
    s.pendingSizes.clear();
}

}  // namespace platform
