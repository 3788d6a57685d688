/*
 * Delivers animation events to the components of an object by method name, and holds the list of
 * due events steady while they go out. A player builds a DueEvents from its list of indices, then
 * calls its Send for positions below size(). That copies the event out of the clip and passes it
 * on to AnimationEvents::Send, which looks the name up in the type registry. Receivers can run
 * arbitrary code, including another walk on the same player, so both levels work from copies taken
 * before the first call.
 */
#include "platform/animation/animation_events.h"

#include <algorithm>
#include <array>

#include <vector>

#include "platform/core/log.h"
#include "platform/scene/scene_object.h"

namespace platform {

int AnimationEvents::Send(SceneObject& target, const AnimationEvent& event) {
    const std::vector<const MethodInfo*>* methods = TypeRegistry::FindMethods(event.functionName);
    int called = 0;
    if (methods) {
        // The argument carries the float, int, string and whole event together, so one object
        // serves whichever signature a registered method has. It points into the event, which must
        // therefore stay unchanged until the last call returns.
        MethodArgument argument;
        argument.floatValue = event.floatParameter;
        argument.intValue = event.intParameter;
        argument.stringValue = &event.stringParameter;
        argument.whole = &event;
        argument.wholeType = &typeid(AnimationEvent);
        // A method may add or destroy components: walk a snapshot of handles. Objects have few
        // components, so the snapshot lives on the stack (events fire during play).
        const std::vector<Component*>& components = target.components();
        constexpr std::size_t kInline = 16;
        std::array<Ref<Component>, kInline> inlineSnapshot;
        std::vector<Ref<Component>> heapSnapshot;
        Ref<Component>* snapshot = inlineSnapshot.data();
        const std::size_t count = components.size();
        if (count > kInline) {
            heapSnapshot.assign(components.begin(), components.end());
            snapshot = heapSnapshot.data();
        } else {
            for (std::size_t i = 0; i < count; ++i) inlineSnapshot[i] = components[i];
        }
        // The count was fixed with the snapshot, so components added by a receiver do not get this
        // event.
        for (std::size_t i = 0; i < count; ++i) {
            const Ref<Component>& ref = snapshot[i];
            // One call per component even when a base and a derived class both register the name.
            for (const MethodInfo* m : *methods) {
                // Read again before each call, because the handle turns null once a receiver has
                // destroyed that component.
                Component* c = ref.get();
                if (!c) break;
                if (m->call(*c, argument)) {
                    ++called;
                    break;
                }
            }
        }
    }
    if (called == 0)
        Log::Warning("[Animation] event '" + event.functionName + "' on '" + target.name() +
                     "' has no receiver: no component there has a method registered under this name");
    return called;
}

DueEvents::DueEvents(const std::vector<int>& due, AnimationEvent& kept, bool& sending)
        : _size(due.size()), _sending(&sending), _outermost(!sending) {
    if (_size > kInline) {
        _heap = due;
        _indices = _heap.data();
    } else {
        std::copy(due.begin(), due.end(), _inline.begin());
        _indices = _inline.data();
    }
    // A nested walk must not write into the kept event, since the outer walk's receivers may still
    // be reading it through the argument pointers.
    _event = _outermost ? &kept : &_nested;
    sending = true;
}

DueEvents::~DueEvents() {
    if (_outermost) *_sending = false;
}

// Here i is a position in the due list, not in the clip: with due indices 2 and 5, i = 1 sends the
// clip's event 5.
void DueEvents::Send(SceneObject& target, const AnimationClip& clip, std::size_t i) {
    *_event = clip.events()[static_cast<std::size_t>(_indices[i])];
    AnimationEvents::Send(target, *_event);
}

}  // namespace platform
