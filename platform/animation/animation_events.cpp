#include "platform/animation/animation_events.h"

#include <vector>

#include "platform/core/log.h"
#include "platform/scene/scene_object.h"

namespace platform {

int AnimationEvents::Send(SceneObject& target, const AnimationEvent& event) {
    const std::vector<const MethodInfo*>* methods = TypeRegistry::FindMethods(event.functionName);
    int called = 0;
    if (methods) {
        MethodArgument argument;
        argument.floatValue = event.floatParameter;
        argument.intValue = event.intParameter;
        argument.stringValue = &event.stringParameter;
        argument.whole = &event;
        argument.wholeType = &typeid(AnimationEvent);
        // A method may add or destroy components: walk a snapshot of handles.
        std::vector<Ref<Component>> snapshot(target.components().begin(), target.components().end());
        for (const Ref<Component>& ref : snapshot) {
            // One call per component even when a base and a derived class both register the name.
            for (const MethodInfo* m : *methods) {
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

}  // namespace platform
