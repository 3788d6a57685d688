#pragma once
// The developer GUI: an immediate-mode layer for the debug menu, the frame profiler and
// other tool overlays, drawn over the game after the scene and the UI.
//
// Coordinates are pixels from the TOP LEFT of the screen, y down. Components draw from
// OnGui(), which runs several times a frame, once per GUI pass:
//   Layout   first, every frame (controls draw nothing and report nothing);
//   Input    only in frames with pointer input for the GUI (a press, a release, the wheel,
//            or a drag in progress): buttons report presses, scroll views scroll;
//   Repaint  last, every frame: controls draw.
// Code that runs in every pass sees a button press exactly once; code that only draws
// checks `Gui::currentPass() == GuiPass::Repaint`. Control identity comes from the order
// of the calls within a pass (with the rectangle and caption), so OnGui must make the
// same calls in every pass of a frame.
//
// A button is pressed when the primary pointer (mouse or first finger, see Input) goes
// down on it and comes up on it: Button() returns true in the frame of the release.
// Colour state (color, backgroundColor, contentColor) and `enabled` start every pass as
// white / true.
//
// The GUI runs in the open window's overlay pass (Dear ImGui draws it). Without a window
// nothing runs unless SetRunWithoutWindow(true), which runs the passes in the Render
// phase with nothing drawn (tests and tools). Outside a pass every call does nothing and
// returns its default (Button false, TextField and BeginScrollView their input).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/math/color.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"

namespace platform {

class Texture;
class Window;

enum class GuiPass : std::uint8_t { None, Layout, Input, Repaint };

const char* GuiPassName(GuiPass pass);

enum class GuiAlignment : std::uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct GuiStyle {
    float fontSize = 16;  // pixels (DejaVu Sans Mono)
    Color textColor = Color(1, 1, 1, 1);
    GuiAlignment alignment = GuiAlignment::UpperLeft;
    Color background = Color(0, 0, 0, 0);  // fully transparent: none
    bool wordWrap = false;                 // break lines at the rectangle's width (between words)
    float padding = 4;                     // between the rectangle's edges and the text
    bool clip = true;                      // text outside the rectangle is cut off
};

struct GuiSkin {
    GuiStyle box;
    GuiStyle label;
    GuiStyle button;
    GuiStyle textField;
    Color scrollbarBackground = Color(0.1f, 0.1f, 0.1f, 0.6f);
    Color scrollbarThumb = Color(0.55f, 0.55f, 0.55f, 0.9f);
    float scrollbarWidth = 14;
    float scrollWheelStep = 40;  // pixels per wheel notch

    static GuiSkin Default();
};

class Gui {
public:
    // Takes its slot in the frame (engine/engine.h); the layer's registration calls it.
    static void JoinFrameLoop();
    // Tint of everything drawn (alpha included).
    static inline Color color = Color(1, 1, 1, 1);
    // Tint of backgrounds (boxes, buttons, fields).
    static inline Color backgroundColor = Color(1, 1, 1, 1);
    // Tint of text.
    static inline Color contentColor = Color(1, 1, 1, 1);
    // False: controls draw faded and take no input.
    static inline bool enabled = true;

    static GuiSkin& skin();
    static void skin(const GuiSkin& value);

    static GuiPass currentPass();

    static void Box(const Rect& rect, std::string_view text = {});
    static void Box(const Rect& rect, std::string_view text, const GuiStyle& style);
    static void Label(const Rect& rect, std::string_view text);
    static void Label(const Rect& rect, std::string_view text, const GuiStyle& style);
    static bool Button(const Rect& rect, std::string_view text);
    static bool Button(const Rect& rect, std::string_view text, const GuiStyle& style);
    // A one-line editable text; returns the text as edited this frame. maxLength < 0: no limit
    // (bytes of UTF-8, cut between characters).
    static std::string TextField(const Rect& rect, const std::string& text, int maxLength = -1);
    static std::string TextField(const Rect& rect, const std::string& text, int maxLength, const GuiStyle& style);

    // A scrolled view of `viewRect` (content coordinates) through `position`; returns the
    // scroll position, clamped to the content. Scroll bars appear when the content is
    // larger than the view (or always, when asked). Controls up to EndScrollView are placed
    // in content coordinates and clipped to the view.
    static Vector2 BeginScrollView(const Rect& position, Vector2 scrollPosition, const Rect& viewRect,
                                   bool alwaysShowHorizontal = false, bool alwaysShowVertical = false);
    static void EndScrollView();
    // A clipped group: controls up to EndGroup are placed relative to `position`.
    static void BeginGroup(const Rect& position);
    static void EndGroup();

    // A texture stretched over `rect`, tinted by Gui::color. Null draws a solid rectangle.
    static void DrawTexture(const Rect& rect, Texture* texture);
    // A GL texture by name (rows bottom first, as GL keeps them); 0 draws a solid rectangle.
    static void DrawTexture(const Rect& rect, unsigned glTexture);

    // Size a text needs in a style (padding included, no wrapping).
    static Vector2 CalcSize(std::string_view text, const GuiStyle& style);
    // Height a text needs at a width (wrapped when the style wraps).
    static float CalcHeight(std::string_view text, float width, const GuiStyle& style);

    // ---- running the passes
    // Draws in this window's overlay pass (also done by itself for Window::Current()).
    static void Attach(Window& window);
    // Runs one GUI frame now: the passes, then drawing when a window is attached. Also
    // usable without a window (tests, tools).
    static void RunFrame();
    static void SetRunWithoutWindow(bool run);
    static std::int64_t framesRun();
    // Frees the GUI's fonts and GPU objects (at exit).
    static void Shutdown();
};

}  // namespace platform
