/*
 * Shows a signed amount at a given position, lifts it with a tween and then calls back to its
 * owner. Setup may run again on a used element, replacing both the tween and the callback.
 */
#include "game/pickup_feedback.h"

#include <charconv>
#include <string>
#include <utility>

#include "platform/core/log.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

void PickupFeedback::OnCreate() {
    // Stays null for an element without a UI transform; Setup then moves the plain one.
    _rect = dynamic_cast<platform::RectTransform*>(&transform());
    if (!_rect) {
        platform::Log::Warning(std::string(DEBUG_LOG_PREFIX) + "\"" + sceneObject().name() +
                               "\" is not a UI element; it moves by its plain transform");
    }
}

void PickupFeedback::Setup(const platform::Vector3& screenPosition, std::int32_t amount, OnCompleteAction onComplete) {
    // A pooled element handed out again before its rise ended starts over.
    _sequence.Kill();
    _onComplete = std::move(onComplete);

    platform::Transform& element = _rect ? static_cast<platform::Transform&>(*_rect) : transform();
    element.position(screenPosition);

    if (_text) {
        // "+1" / "-1" written in place: a number this short fits the string's own buffer, so
        // a pickup's label costs no allocation.
        char label[16];
        char* at = label;
        if (amount > 0) *at++ = '+';
        // to_chars writes no terminator, so the string is built from the range. Even the longest
        // 32-bit number takes 11 of the 16 characters.
        at = std::to_chars(at, label + sizeof label, amount).ptr;
        _text->color(amount > 0 ? platform::Color(0, 1, 0, 1) : platform::Color(1, 0, 0, 1));
        _text->text(std::string(label, at));
    }

    _sequence = platform::Sequence::Create();
    // The target height is read after the element was placed, so the rise starts from the new
    // position.
    _sequence.Append(platform::Tween::MoveY(element, element.position().y + RISE_HEIGHT, RISE_DURATION))
        .OnComplete([this] { OnSequenceComplete(); });
}

void PickupFeedback::OnSequenceComplete() {
    if (_onComplete) _onComplete(&sceneObject());
}

void PickupFeedback::Describe(platform::TypeBuilder<PickupFeedback>& t) { t.Field("_text", &PickupFeedback::_text); }
