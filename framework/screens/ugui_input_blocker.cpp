/*
 * Turns block requests from many callers into one on/off switch on the UI event system.
 * RequestInputBlocked logs the request and passes it to a BooleanStateRequests set, which is given
 * _pIsInputBlocked to read the state and SetInputBlocked to change it. The held event system
 * reference is itself the blocked flag, so there is no separate boolean to keep in step.
 */
#include "framework/screens/ugui_input_blocker.h"

#include <optional>
#include <string>

#include "framework/util/extensions.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/text/format.h"

namespace QuarroEngine {

namespace {

// Starts over with the engine: a reset destroys the event system it held.
struct State {
    std::optional<BooleanStateRequests> blockRequests;
    platform::Ref<platform::EventSystem> blockedEventSystem;
};
State& St() { return platform::ResettingState<State>(); }

}  // namespace

BooleanStateRequests& UGUIInputBlocker::_pBlockRequests() {
    State& st = St();
    // Built on first use and kept in the per-run state, so a reset drops the requests together
    // with the held event system.
    if (!st.blockRequests) st.blockRequests.emplace(&SetInputBlocked, &_pIsInputBlocked, false);
    return *st.blockRequests;
}

platform::EventSystem* UGUIInputBlocker::_pBlockedEventSystem() { return St().blockedEventSystem.get(); }

bool UGUIInputBlocker::_pIsInputBlocked() { return static_cast<bool>(St().blockedEventSystem); }

void UGUIInputBlocker::RequestInputBlocked(bool wantBlocked, platform::Object* requester, int priority) {
    platform::Log::Info(platform::Format("{0}RequestInputBlocked: {1} from: {2}, priority: {3}", LOG_TAG, wantBlocked,
                                         BooleanStateRequests::SourceText(requester), priority));
    _pBlockRequests().RequestState(wantBlocked, requester, priority, true);
}

void UGUIInputBlocker::SetInputBlocked(bool wantBlocked) {
    platform::Log::Info(platform::Format("{0}SetInputBlocked: {1}", LOG_TAG, wantBlocked));
    State& st = St();
    if (wantBlocked) {
        platform::EventSystem* current = platform::EventSystem::current();
        if (!current) {
            platform::Log::Error(std::string(LOG_TAG) + "SetInputBlocked: No current EventSystem");
            return;
        }
        platform::Log::Info(std::string(LOG_TAG) + "SetInputBlocked: Blocking EventSystem: " +
                            Extensions::GetFullName(current->sceneObject()));
        // Unblocking works from this reference and not from current(), so the same event system is
        // enabled again even if another has become current meanwhile.
        st.blockedEventSystem = current;
        current->enabled(false);
        return;
    }
    platform::EventSystem* blocked = st.blockedEventSystem.get();
    // Null when nothing was blocked or the held event system has been destroyed; there is then
    // nothing to enable.
    if (!blocked) {
        platform::Log::Error(std::string(LOG_TAG) + "SetInputBlocked: No blocked EventSystem");
        return;
    }
    platform::Log::Info(std::string(LOG_TAG) +
                        "SetInputBlocked: Unblocking EventSystem: " + Extensions::GetFullName(blocked->sceneObject()));
    blocked->enabled(true);
    st.blockedEventSystem = nullptr;
}

}  // namespace QuarroEngine
