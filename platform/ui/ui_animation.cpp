// Animatable UI properties: clips name them as (path, "Image", "color.a") and so on.
// Setters go through the classes, so a layout change re-lays the rectangle out.

#include "platform/animation/animation_bindings.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace platform {

namespace {

// Registers each channel under two spellings, such as "color.r" and "_color.r". The outer lambda
// receives the graphic and returns a setter that needs only the value. That setter holds a plain
// pointer, so it must not be called after the graphic is gone.
template <class G>
void RegisterColour(const std::string& typeName) {
    const char* channels[] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; ++i) {
        for (const char* prefix : {"color.", "_color."}) {
            AnimationBindings::Register<G>(typeName, std::string(prefix) + channels[i], [i](G& g) -> FloatSetter {
                G* target = &g;
                return [target, i](float v) {
                    // Reads the current colour on each call and replaces one channel, so separate
                    // curves for r, g, b and a add up instead of overwriting each other.
                    Color c = target->color();
                    (i == 0 ? c.r : i == 1 ? c.g : i == 2 ? c.b : c.a) = v;
                    target->color(c);
                };
            });
        }
    }
}

// Getter and setter are template arguments, so the lambdas capture only the axis and the target.
// For "pivot" the names are "pivot.x", "_pivot.x", "pivot.y" and "_pivot.y".
template <Vector2 (RectTransform::*Get)() const, void (RectTransform::*Set)(Vector2)>
void RegisterRectVector(const std::string& name) {
    for (int axis = 0; axis < 2; ++axis) {
        for (const std::string& prefix : {name, "_" + name}) {
            AnimationBindings::Register<RectTransform>("RectTransform", prefix + (axis == 0 ? ".x" : ".y"),
                                                       [axis](RectTransform& rt) -> FloatSetter {
                                                           RectTransform* target = &rt;
                                                           return [target, axis](float v) {
                                                               // The other axis keeps its present value: writing 35
                                                               // to y of (10, 20) stores (10, 35). Each write runs
                                                               // the setter's layout, so animating both axes lays
                                                               // out twice.
                                                               Vector2 p = (target->*Get)();
                                                               (axis == 0 ? p.x : p.y) = v;
                                                               (target->*Set)(p);
                                                           };
                                                       });
        }
    }
}

}  // namespace

void ui::RegisterAnimatableProperties() {
    RegisterColour<ui::Image>("Image");
    RegisterColour<Text>("Text");
    for (const char* name : {"alpha", "_alpha"}) {
        AnimationBindings::Register<CanvasGroup>("CanvasGroup", name, [](CanvasGroup& g) -> FloatSetter {
            CanvasGroup* target = &g;
            return [target](float v) { target->alpha = v; };
        });
    }
    for (const char* name : {"fillAmount", "_fillAmount"}) {
        AnimationBindings::Register<ui::Image>("Image", name, [](ui::Image& img) -> FloatSetter {
            ui::Image* target = &img;
            // Goes through the method, unlike alpha above, which is a plain field.
            return [target](float v) { target->fillAmount(v); };
        });
    }
    // Both arguments name the same overloaded method; the template's parameter types select the
    // const getter first and the Vector2 setter second.
    RegisterRectVector<&RectTransform::anchoredPosition, &RectTransform::anchoredPosition>("anchoredPosition");
    RegisterRectVector<&RectTransform::sizeDelta, &RectTransform::sizeDelta>("sizeDelta");
    RegisterRectVector<&RectTransform::anchorMin, &RectTransform::anchorMin>("anchorMin");
    RegisterRectVector<&RectTransform::anchorMax, &RectTransform::anchorMax>("anchorMax");
    RegisterRectVector<&RectTransform::pivot, &RectTransform::pivot>("pivot");
}

}  // namespace platform
