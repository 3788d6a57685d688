#pragma once
// Buttons, and methods that data files can bind UI events to.
//
// A data file binds a button's click (or press / release) to a method by name:
//     "_onClick": [{"target": {"ref": "frontEnd"}, "method": "OnBtnStartPressed"}]
// The target is an object or a component; on an object, its first component that has a
// method of that name is called. A class names such methods in its Describe, beside its
// fields:
//     static void Describe(TypeBuilder<FrontEnd>& t) { t.Method("OnBtnStartPressed", &FrontEnd::OnBtnStartPressed); }

#include <functional>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/data/fields.h"
#include "platform/scene/component.h"
#include "platform/ui/event_system.h"

namespace platform {

class Graphic;

class UiMethods {
public:
    // Calls `name` on `target` (a component, or an object's components in order). False,
    // with an error logged, when the target is gone or has no such method.
    static bool Invoke(Object* target, const std::string& name);
    static bool IsRegistered(const std::string& name);
};

// One method bound in data.
struct UiCall {
    Ref<Object> target;
    std::string method;
    static void Describe(TypeBuilder<UiCall>& t);
};

// Calls the bound methods in order, then the listeners added in code.
void InvokeUiCalls(const std::vector<UiCall>& calls, Event<>& listeners);

// Reacts to the pointer: tints its target graphic (normal / pressed / disabled colours,
// multiplied onto the graphic's colour), raises press and release notifications, and
// on a click (release over the button that was pressed) raises onClick. A button that is
// not interactable, or under a CanvasGroup that is not, only shows the disabled tint.
class Button : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
    bool interactable() const { return _interactable; }
    void interactable(bool value);
    // Interactable and not switched off by a canvas group.
    bool IsInteractable() const;
    Graphic* targetGraphic() const;
    void targetGraphic(Graphic* value) { _targetGraphic = value; }

    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    Event<>& onClick() { return _click; }
    Event<>& onPressed() { return _pressedEvent; }
    Event<>& onReleased() { return _releasedEvent; }
    // The methods bound in data (or added here by code).
    std::vector<UiCall>& onClickCalls() { return _onClick; }
    bool isPressed() const { return _pressed; }

    // Raises the click as if the button were clicked (bound methods, then listeners).
    void Press();

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerClick(PointerEventData& data) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    static void Describe(TypeBuilder<Button>& t);

private:
    void ApplyTint();

    bool _interactable = true;
    Ref<Graphic> _targetGraphic;
    std::vector<UiCall> _onClick;
    std::vector<UiCall> _onPressed;
    std::vector<UiCall> _onReleased;
    Event<> _click;
    Event<> _pressedEvent;
    Event<> _releasedEvent;
    bool _pressed = false;
};

}  // namespace platform
