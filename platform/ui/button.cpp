/*
 * Resolves UI calls bound by method name and runs a button's press, release and click reactions.
 * The pointer handlers change the pressed flag and tint first, then pass the bound calls and the
 * code listeners to InvokeUiCalls, so a handler already sees the new state. Names are looked up in
 * the TypeRegistry on each call, and a failed lookup logs an error and returns false.
 */
#include "platform/ui/button.h"

#include "platform/core/log.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace platform {

bool UiMethods::IsRegistered(const std::string& name) { return TypeRegistry::FindMethods(name) != nullptr; }

bool UiMethods::Invoke(Object* target, const std::string& name) {
    if (!target || !IsAlive(target)) {
        Log::Error("UI call '" + name + "': its target is missing or destroyed");
        return false;
    }
    const std::vector<const MethodInfo*>* found = TypeRegistry::FindMethods(name);
    if (!found) {
        Log::Error("UI call '" + name + "' on '" + target->name() + "': no method of that name is registered");
        return false;
    }
    // Copied: a call may register more classes.
    const std::vector<const MethodInfo*> methods = *found;
    const MethodArgument none;
    auto tryOn = [&](Component& c) {
        // Several classes can register the same name, so candidates are tried until one's call
        // accepts this component.
        for (const MethodInfo* m : methods)
            if (m->call(c, none)) return true;
        return false;
    };
    if (auto* c = dynamic_cast<Component*>(target)) {
        if (tryOn(*c)) return true;
    } else if (auto* o = dynamic_cast<SceneObject*>(target)) {
        const auto comps = o->components();
        for (Component* each : comps)
            if (IsAlive(each) && tryOn(*each)) return true;
    }
    Log::Error("UI call '" + name + "': '" + target->name() + "' has no component with that method");
    return false;
}

void UiCall::Describe(TypeBuilder<UiCall>& t) { t.Field("target", &UiCall::target).Field("method", &UiCall::method); }

void InvokeUiCalls(const std::vector<UiCall>& calls, Event<>& listeners) {
    // Copied: a handler may change the list (or destroy its owner).
    const std::vector<UiCall> snapshot = calls;
    // Invoke's result is dropped: a call with a missing target logs its error, and the later calls
    // and the listeners still run.
    for (const UiCall& c : snapshot) UiMethods::Invoke(c.target.get(), c.method);
    listeners.Raise();
}

// ---- Button -----------------------------------------------------------------------------

void Button::Describe(TypeBuilder<Button>& t) {
    t.Field("_interactable", &Button::_interactable)
        .Field("_targetGraphic", &Button::_targetGraphic)
        .Field("_normalColor", &Button::normalColor)
        .Field("_pressedColor", &Button::pressedColor)
        .Field("_disabledColor", &Button::disabledColor)
        .Field("_onClick", &Button::_onClick)
        .Field("_onPressed", &Button::_onPressed)
        .Field("_onReleased", &Button::_onReleased);
}

void Button::interactable(bool value) {
    _interactable = value;
    // Clearing the flag makes the later pointer-up return early, so a press cut off here raises no
    // release.
    if (!value) _pressed = false;
    ApplyTint();
}

bool Button::IsInteractable() const { return _interactable && CanvasGroup::InteractableAt(sceneObject()); }

Graphic* Button::targetGraphic() const {
    if (Graphic* g = _targetGraphic.get()) return g;
    return GetComponent<Graphic>();
}

void Button::ApplyTint() {
    Graphic* g = targetGraphic();
    if (!g) return;
    // Disabled wins over pressed, as when a canvas group is switched off in mid-press.
    const Color c = !IsInteractable() ? disabledColor : (_pressed ? pressedColor : normalColor);
    g->tint(c);
}

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    InvokeUiCalls(_onClick, _click);
}

void Button::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    _pressed = true;
    ApplyTint();
    InvokeUiCalls(_onPressed, _pressedEvent);
}

void Button::OnPointerUp(PointerEventData&) {
    // Only an accepted press gets a release. Interactability is not checked again, so a group
    // switched off in mid-press still lets the release through.
    if (!_pressed) return;
    _pressed = false;
    ApplyTint();
    InvokeUiCalls(_onReleased, _releasedEvent);
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::OnEnable() { ApplyTint(); }

void Button::OnDisable() {
    _pressed = false;
    // The tint multiplies the graphic's colour, so white leaves that colour unchanged.
    if (Graphic* g = targetGraphic()) g->tint(Color::white());
}

// Repeated each update because a parent CanvasGroup or the public colour fields can change without
// telling the button.
void Button::OnUpdate() { ApplyTint(); }

}  // namespace platform
