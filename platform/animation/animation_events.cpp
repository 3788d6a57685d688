#include "platform/animation/animation_events.h"

#include <map>
#include <vector>

#include "platform/core/log.h"
#include "platform/scene/scene_object.h"

namespace platform {

namespace {
std::map<std::string, std::vector<std::function<bool(Component&, const AnimationEvent&)>>, std::less<>>& Methods() {
    static std::map<std::string, std::vector<std::function<bool(Component&, const AnimationEvent&)>>, std::less<>> m;
    return m;
}
}  // namespace

bool AnimationEvents::Add(const std::string& name, Invoker invoker) {
    Methods()[name].push_back(std::move(invoker));
    return true;
}

int AnimationEvents::Send(SceneObject& target, const AnimationEvent& event) {
    const auto& methods = Methods();
    const auto it = methods.find(event.functionName);
    int called = 0;
    if (it != methods.end()) {
        // A method may add or destroy components: walk a snapshot of handles.
        std::vector<Ref<Component>> snapshot(target.components().begin(), target.components().end());
        for (const Ref<Component>& ref : snapshot) {
            // One call per component even when a base and a derived class both register the name.
            for (const auto& invoke : it->second) {
                Component* c = ref.get();
                if (!c) break;
                if (invoke(*c, event)) {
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

