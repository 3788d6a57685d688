#pragma once
// The floating "+1" / "-1" the game screen shows above the vehicle for a point gained or
// lost: it rises a little and then hands itself back to the screen's pool.

#include <cstdint>
#include <functional>

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/tween/tween.h"

namespace platform {
class RectTransform;
class SceneObject;
class Text;
}  // namespace platform

class PickupFeedback : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[PickupFeedback] ";
    static constexpr float RISE_HEIGHT = 0.1f;
    static constexpr float RISE_DURATION = 0.5f;

    using OnCompleteAction = std::function<void(platform::SceneObject*)>;

    void OnCreate() override;

    // Places the element at `screenPosition` (a world position on the UI canvas), writes
    // the amount, and lets it rise; `onComplete` receives this element's object once the
    // rise is over.
    void Setup(const platform::Vector3& screenPosition, std::int32_t amount, OnCompleteAction onComplete);

    const platform::Sequence& _pSequence() const { return _sequence; }

    static void Describe(platform::TypeBuilder<PickupFeedback>& t);

    platform::Ref<platform::Text> _text;

private:
    void OnSequenceComplete();

    platform::Sequence _sequence;
    platform::Ref<platform::RectTransform> _rect;
    OnCompleteAction _onComplete;
};
