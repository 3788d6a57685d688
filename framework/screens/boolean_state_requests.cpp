/*
 * Reduces a list of requests to one bool and pushes it to a setter. Changes to the list or the
 * default end in RefreshState, which runs CheckState: GetDesiredState picks the winner, then the
 * setter is called if the getter reads something else. FindRequest decides whether a filing
 * updates a standing request or adds a new one. Nothing watches the sources, so after one is
 * destroyed the controlled value stays as it is until something triggers an evaluation.
 */
#include "framework/screens/boolean_state_requests.h"

#include <utility>

#include "platform/core/log.h"

BooleanStateRequests::BooleanStateRequests(DSetState setState, DGetState getState, bool defaultState,
                                           ERequestField requestIdFields)
        : _setState(std::move(setState)),
          _getState(std::move(getState)),
          _defaultState(defaultState),
          _requestIdFields(requestIdFields) {
    // Pushes the default at once if the getter disagrees, so both callbacks must already work
    // here. The list is empty, so the virtual ResolveConflict is not reached during construction.
    ResetState();
}

void BooleanStateRequests::RequestState(bool wantRequest, platform::Object* source, int priority, bool wantState) {
    if (wantRequest) AddStateRequest(source, priority, wantState);
    else RemoveStateRequest(source, priority, wantState);
}

void BooleanStateRequests::SetDefaultState(bool defaultState) {
    _defaultState = defaultState;
    RefreshState();
}

void BooleanStateRequests::Clear() { ResetState(); }

void BooleanStateRequests::ForEachStateRequest(const std::function<void(platform::Object*, int, bool)>& action) const {
    if (!action) return;
    // The action must not withdraw the request it is visiting, as that would erase the node this
    // loop stands on.
    for (const Request& r : _requests) action(r._source.get(), r._priority, r._state);
}

bool BooleanStateRequests::ResolveConflict(int /*priority*/) { return _defaultState; }

void BooleanStateRequests::ResetState() {
    _requests.clear();
    RefreshState();
}

void BooleanStateRequests::AddStateRequest(platform::Object* source, int priority, bool state) {
    if (!platform::IsAlive(source)) {
        platform::Log::Error(std::string(LOG_TAG) + "Can not add request with null source!");
        return;
    }
    auto found = FindRequest(source, priority, state);
    if (found != _requests.end()) {
        Request& r = *found;
        const bool changed = r._source.get() != source || r._priority != priority || r._state != state;
        if (r._source.get() != source) r._source = source;
        r._priority = priority;
        r._state = state;
        // Filing an identical request again evaluates nothing, so it does not restore a value
        // changed from outside.
        if (changed) RefreshState();
        return;
    }
    _requests.emplace_back(source, priority, state);
    RefreshState();
}

void BooleanStateRequests::RemoveStateRequest(platform::Object* source, int priority, bool state) {
    if (!platform::IsAlive(source)) platform::Log::Warning(std::string(LOG_TAG) + "Removing request with null source!");
    // With the default id fields a null source finds nothing here; a dead source's request is left
    // for GetDesiredState to drop.
    auto found = FindRequest(source, priority, state);
    if (found == _requests.end()) return;
    _requests.erase(found);
    RefreshState();
}

std::list<BooleanStateRequests::Request>::iterator BooleanStateRequests::FindRequest(const platform::Object* source,
                                                                                     int priority, bool state) {
    // Fields outside the id are ignored in the match. With SOURCE alone, one source filing
    // priority 0 and then 5 keeps a single request, now at 5; with SOURCE | PRIORITY it would hold
    // two.
    const bool bySource = HasField(_requestIdFields, ERequestField::SOURCE);
    const bool byPriority = HasField(_requestIdFields, ERequestField::PRIORITY);
    const bool byState = HasField(_requestIdFields, ERequestField::STATE);
    // A null source matches nothing by source, and a destroyed one reads null, so neither
    // can be taken for a live caller that happens to reuse its address.
    const platform::Object* live = platform::IsAlive(source) ? source : nullptr;
    for (auto it = _requests.begin(); it != _requests.end(); ++it) {
        if (bySource && (!live || it->_source.get() != live)) continue;
        if (byPriority && it->_priority != priority) continue;
        if (byState && it->_state != state) continue;
        return it;
    }
    return _requests.end();
}

bool BooleanStateRequests::GetDesiredState(bool isRefreshing) {
    if (_requests.empty()) return _defaultState;
    bool pruned = false;
    bool haveBest = false;
    int best = 0;
    bool result = _defaultState;
    bool conflict = false;
    for (auto it = _requests.begin(); it != _requests.end();) {
        if (!it->_source) {
            it = _requests.erase(it);
            pruned = true;
            continue;
        }
        // haveBest lets a first request with a negative priority win over the initial best of 0.
        // For (0, true), (5, false), (5, true) the lead moves to priority 5 with false, then the
        // third request sets conflict and ResolveConflict(5) decides.
        if (!haveBest || it->_priority > best) {
            haveBest = true;
            best = it->_priority;
            result = it->_state;
            conflict = false;
        } else if (it->_priority == best && it->_state != result) {
            conflict = true;
        }
        ++it;
    }
    if (conflict) result = ResolveConflict(best);
    // Dropped requests may have changed the outcome, so the setter must hear of it. When
    // RefreshState is already the caller, it applies the result itself.
    if (pruned && !isRefreshing) RefreshState();
    return result;
}

void BooleanStateRequests::CheckState(const DSetState& onWrongState, bool isRefreshing) {
    const bool desired = GetDesiredState(isRefreshing);
    if (desired != _getState()) onWrongState(desired);
}

void BooleanStateRequests::RefreshState() { CheckState(_setState, true); }

std::string BooleanStateRequests::SourceText(const platform::Object* source) {
    if (!platform::IsAlive(source)) return "null";
    if (const auto* context = dynamic_cast<const Context*>(source)) return context->ToString();
    return source->ToString();
}

std::string ERequestFieldName(BooleanStateRequests::ERequestField fields) {
    using F = BooleanStateRequests::ERequestField;
    std::string text;
    for (F f : {F::SOURCE, F::PRIORITY, F::STATE}) {
        if (!HasField(fields, f)) continue;
        if (!text.empty()) text += " | ";
        text += f == F::SOURCE ? "SOURCE" : f == F::PRIORITY ? "PRIORITY" : "STATE";
    }
    return text.empty() ? "NULL" : text;
}
