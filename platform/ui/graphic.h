#pragma once
// Drawn UI elements: the Graphic base, images (with fills) and text labels.
//
// A graphic draws its RectTransform's rectangle with the canvas it belongs to (the
// nearest enabled canvas above it) and is hit by pointer input when `raycastTarget` is
// set, also when fully transparent (an invisible drag area).

#include <string>
#include <vector>

#include "platform/data/fields.h"
#include "platform/render/font.h"
#include "platform/render/graphics.h"
#include "platform/render/text_renderer.h"
#include "platform/render/texture.h"
#include "platform/scene/component.h"

namespace platform {

class Camera;
class Canvas;
class RectTransform;

class Graphic : public Component {
public:
    const Color& color() const { return _color; }
    void color(const Color& value) { _color = value; }
    bool raycastTarget() const { return _raycastTarget; }
    void raycastTarget(bool value) { _raycastTarget = value; }
    // A colour multiplied on top of `color` (buttons tint their target graphic with it).
    const Color& tint() const { return _tint; }
    void tint(const Color& value) { _tint = value; }

    RectTransform* rectTransform() const;
    // The nearest enabled canvas on this object or above it (null when none).
    Canvas* canvas() const;

    // Whether a screen point (pixels) lies on this graphic, seen through `eventCamera`.
    virtual bool Raycast(Vector2 screenPoint, Camera* eventCamera) const;

    // ---- drawing (the UI renderer calls these)
    // Appends quads (4 vertices each) in the rectangle's local units; colours are the
    // graphic's own (the renderer multiplies group alpha and tint). `pixelsPerUnit` is
    // how many screen pixels one local unit covers (text picks its atlas with it).
    virtual void Populate(std::vector<detail::DynamicVertex>& out, float pixelsPerUnit) = 0;
    // The texture the quads sample, for the `pixelsPerUnit` of the last Populate.
    virtual Texture* mainTexture() const { return Texture2D::whiteTexture(); }
    // Text graphics draw with the text material (coverage atlases).
    virtual bool isText() const { return false; }

    static void Describe(TypeBuilder<Graphic>& t);

protected:
    Color _color = Color::white();
    bool _raycastTarget = true;
    Color _tint = Color::white();
};

#define EVOLVE_IMAGE_TYPE_MEMBERS(X) X(Simple) X(Filled)
EVOLVE_ENUM(ImageType, int, EVOLVE_IMAGE_TYPE_MEMBERS)
#define EVOLVE_FILL_METHOD_MEMBERS(X) X(Horizontal) X(Vertical) X(Radial360)
EVOLVE_ENUM(FillMethod, int, EVOLVE_FILL_METHOD_MEMBERS)

// platform::Image is the engine's decoded picture; the UI element lives one namespace
// down (data files still name it "Image").
namespace ui {

// A coloured rectangle, textured by its sprite when it has one. A Filled image shows a
// part of itself: Horizontal (origin 0 left, 1 right), Vertical (0 bottom, 1 top) or
// Radial360 (a sweep around the centre starting at 0 bottom, 1 right, 2 top, 3 left,
// clockwise unless fillClockwise is false), fillAmount 0..1 of it.
class Image : public Graphic {
public:
    Texture2D* sprite() const { return _sprite.get(); }
    void sprite(Texture2D* value) { _sprite = value; }
    ImageType type() const { return _type; }
    void type(ImageType value) { _type = value; }
    FillMethod fillMethod() const { return _fillMethod; }
    void fillMethod(FillMethod value) { _fillMethod = value; }
    float fillAmount() const { return _fillAmount; }
    void fillAmount(float value);
    int fillOrigin() const { return _fillOrigin; }
    void fillOrigin(int value) { _fillOrigin = value; }
    bool fillClockwise() const { return _fillClockwise; }
    void fillClockwise(bool value) { _fillClockwise = value; }

    void Populate(std::vector<detail::DynamicVertex>& out, float pixelsPerUnit) override;
    Texture* mainTexture() const override;

    static void Describe(TypeBuilder<Image>& t);

private:
    Ref<Texture2D> _sprite;
    ImageType _type = ImageType::Simple;
    FillMethod _fillMethod = FillMethod::Horizontal;
    float _fillAmount = 1.0f;
    int _fillOrigin = 0;
    bool _fillClockwise = true;
};

}  // namespace ui

// A text label laid out in its rectangle: alignment (9 positions), optional word
// wrapping at the rectangle's width, optional best fit (the largest size from
// maxSize down to minSize that fits the rectangle). Sizes are in canvas units. Labels
// are not ray-cast targets unless asked (raycastTarget): a caption never takes a touch
// from what it is written on.
class Text : public Graphic {
public:
    const std::string& text() const { return _text; }
    void text(std::string value) { _text = std::move(value); }
    Font* font() const;
    void font(Font* value) { _font = value; }
    float fontSize() const { return _fontSize; }
    void fontSize(float value) { _fontSize = value; }
    TextAnchor alignment() const { return _alignment; }
    void alignment(TextAnchor value) { _alignment = value; }
    bool wrap() const { return _wrap; }
    void wrap(bool value) { _wrap = value; }
    bool bestFit() const { return _bestFit; }
    void bestFit(bool value) { _bestFit = value; }
    float minSize() const { return _minSize; }
    void minSize(float value) { _minSize = value; }
    float maxSize() const { return _maxSize; }
    void maxSize(float value) { _maxSize = value; }

    // The lines as drawn (wrapped) and the size used, for the current rectangle.
    const std::string& displayedText();
    float displayedSize();

    Text();
    void Populate(std::vector<detail::DynamicVertex>& out, float pixelsPerUnit) override;
    Texture* mainTexture() const override;
    bool isText() const override { return true; }

    static void Describe(TypeBuilder<Text>& t);

private:
    void Refresh();

    std::string _text;
    Ref<Font> _font;
    float _fontSize = 14;
    TextAnchor _alignment = TextAnchor::UpperLeft;
    bool _wrap = true;
    bool _bestFit = false;
    float _minSize = 10;
    float _maxSize = 40;

    // Layout cache: rebuilt when the text, size or rectangle changes.
    std::string _shownFor;
    float _shownForSize = -1;
    float _shownForWidth = -1, _shownForHeight = -1;
    bool _shownForWrap = false, _shownForFit = false;
    Font* _shownForFont = nullptr;
    std::string _shown;
    float _shownSize = 0;
    Texture2D* _atlas = nullptr;
};

}  // namespace platform
