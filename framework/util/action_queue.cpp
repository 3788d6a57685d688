/*
 * Holds callbacks in one list and starts them in order, with _nextNode as the border: nodes before
 * it have had their turn, nodes from it on have not. The DoActions forms differ only in the
 * predicate that lets the next start go ahead. State changes go through SetState, which keeps the
 * active count and raises the events, and ends lead on to EndAction, which applies the remove
 * policy. Callbacks and handlers can change the list at any of these points, so code running after
 * them looks nodes up again by id.
 */
#include "framework/util/action_queue.h"

#include <utility>

#include "platform/core/log.h"

const char* EActionStateName(ActionQueue::EActionState state) {
    switch (state) {
        case ActionQueue::EActionState::NULL_: return "NULL";
        case ActionQueue::EActionState::WAITING: return "WAITING";
        case ActionQueue::EActionState::ACTIVE: return "ACTIVE";
        case ActionQueue::EActionState::COMPLETE: return "COMPLETE";
        case ActionQueue::EActionState::CANCELLED: return "CANCELLED";
    }
    return "UNKNOWN";
}

SimpleIntegerIdGenerator& ActionQueue::_sActionIdGenerator() {
    // Lives outside the queues, so Reset does not restart the numbering and an old id cannot match
    // a newer action.
    static SimpleIntegerIdGenerator generator;
    return generator;
}

ActionQueue::ActionQueue(std::string name) : _name(std::move(name)) { Reset(); }

// Raises no events and forgets active actions too; a later OnActionComplete for one of them only
// logs a warning. The name, remove policy and listeners stay.
void ActionQueue::Reset() {
    _nodes.clear();
    _actionGroups.clear();
    _nextNode = 0;
    _numActive = 0;
}

int ActionQueue::IndexOf(int actionId) const {
    for (std::size_t i = 0; i < _nodes.size(); ++i)
        if (_nodes[i]._actionId == actionId) return static_cast<int>(i);
    return -1;
}

// The pointer is good only until the list next changes.
const ActionQueue::Node* ActionQueue::FindNode(int actionId) const {
    const int index = IndexOf(actionId);
    return index < 0 ? nullptr : &_nodes[static_cast<std::size_t>(index)];
}

int ActionQueue::AddAction(Action action, const std::function<void(int)>& onActionAdded, bool isAsyncAction,
                           const std::string& name, const GroupId& groupId, EActionStart start) {
    if (!action) return -1;
    Node node;
    node._actionId = _sActionIdGenerator()._pNew();
    node._action = std::move(action);
    node._isAsync = isAsyncAction;
    if (!name.empty()) node._name = name;
    const int id = node._actionId;
    if (!groupId.empty()) _actionGroups[groupId].push_back(id);
    node._state = EActionState::WAITING;
    if (start == EActionStart::LAST) _nodes.push_back(std::move(node));
    else _nodes.insert(_nodes.begin() + _nextNode, std::move(node));
    if (onActionAdded) onActionAdded(id);
    if (start == EActionStart::NOW) StartNextAction();
    return id;
}

void ActionQueue::StartNextAction() {
    if (!_pIsNextAction()) return;
    Node& node = _nodes[static_cast<std::size_t>(_nextNode)];
    // Moved on before the callback runs, so a nested DoActions goes on with the following node,
    // and a Reset during the action leaves the index at 0.
    ++_nextNode;
    switch (node._state) {
        case EActionState::WAITING: {
            const int id = node._actionId;
            const bool isAsync = node._isAsync;
            // The action may end itself (and so reset the queue) before it returns: call it
            // from here, not from the node.
            Action action = std::move(node._action);
            node._action = nullptr;
            SetState(id, EActionState::ACTIVE);
            if (action) action();
            if (!isAsync) {
                // Unless the action cancelled itself meanwhile.
                const Node* after = FindNode(id);
                if (after && after->_state == EActionState::ACTIVE) SetState(id, EActionState::COMPLETE);
            }
            break;
        }
        // A cancelled node just uses up its turn; its end was already announced when it was
        // cancelled.
        case EActionState::CANCELLED: break;
        case EActionState::NULL_: platform::Log::Error(_pLogTag() + "Null node!"); break;
        default: platform::Log::Error(_pLogTag() + "Unexpected action state: " + EActionStateName(node._state)); break;
    }
}

void ActionQueue::SetState(int actionId, EActionState state) {
    const int index = IndexOf(actionId);
    if (index < 0) return;
    Node& node = _nodes[static_cast<std::size_t>(index)];
    // Setting the same state again does nothing, so the count and the events are not repeated.
    if (node._state == state) return;
    if (node._state == EActionState::ACTIVE) --_numActive;
    node._state = state;
    if (state == EActionState::ACTIVE) {
        // The count is brought up to date before the event, so handlers see the right number. The
        // node reference must not be used after the raise.
        ++_numActive;
        _onActionStarted.Raise(actionId);
    } else if (state == EActionState::COMPLETE || state == EActionState::CANCELLED) {
        // Frees whatever the callback holds now, even if the node stays in the list.
        node._action = nullptr;
        EndAction(actionId);
    }
}

bool ActionQueue::IsNothingLeftToRun() const {
    if (_numActive != 0) return false;
    // Cancelled actions still waiting for their turn will never run: a queue holding only
    // those has ended (else its all-ended event would never come and it would never empty).
    for (std::size_t i = static_cast<std::size_t>(_nextNode); i < _nodes.size(); ++i)
        if (_nodes[i]._state != EActionState::CANCELLED) return false;
    return true;
}

void ActionQueue::EndAction(int actionId) {
    _onActionEnded.Raise(actionId);
    if (IsNothingLeftToRun()) {
        _onAllActionsEnded.Raise();
        // Asked again because an all-ended handler may have added actions, which a Reset would
        // throw away.
        if (_removePolicy == EActionRemovePolicy::ON_ALL_ENDED && IsNothingLeftToRun()) Reset();
    }
    if (_removePolicy == EActionRemovePolicy::ON_ONE_ENDED) {
        const int index = IndexOf(actionId);
        if (index >= 0) {
            _nodes.erase(_nodes.begin() + index);
            // Keeps the border on the same node: with _nextNode 2, erasing index 0 moves that node
            // to index 1. A cancelled node that was still waiting lies at or after the border and
            // shifts nothing.
            if (index < _nextNode) --_nextNode;
        }
    }
}

void ActionQueue::OnActionComplete(int actionId) {
    const int index = IndexOf(actionId);
    if (index < 0) {
        platform::Log::Warning(_pLogTag() + "Failed to find action " + std::to_string(actionId));
        return;
    }
    const EActionState state = _nodes[static_cast<std::size_t>(index)]._state;
    // A late report for a cancelled action is ignored without a message, since the asynchronous
    // work may finish after the cancel.
    if (state == EActionState::ACTIVE) SetState(actionId, EActionState::COMPLETE);
    else if (state != EActionState::CANCELLED)
        platform::Log::Error(_pLogTag() + "Unexpected action state: " + EActionStateName(state));
}

void ActionQueue::DoActions(const std::function<bool()>& isNextActionAllowed) {
    while (_pIsNextAction() && (!isNextActionAllowed || isNextActionAllowed())) StartNextAction();
}

void ActionQueue::DoActions(int maxActions) {
    // Actions already active use up part of the limit: with 1 active and maxActions 3, two more
    // starts are allowed in this call.
    int counter = _numActive;
    DoActions([&counter, maxActions] { return counter++ < maxActions; });
}

void ActionQueue::DoActions(double maxSeconds, const std::function<double()>& getSystemSeconds) {
    if (!getSystemSeconds) return;
    const double startTime = getSystemSeconds();
    // The time is checked only between starts. With a budget of 0.005 s, an action taking 0.008 s
    // still runs to its end and then nothing more starts.
    DoActions([&] { return getSystemSeconds() - startTime < maxSeconds; });
}

void ActionQueue::CancelAction(int actionId) {
    // A waiting action will not be started. For an active one only the state changes; a callback
    // already running is not interrupted.
    if (IndexOf(actionId) >= 0) SetState(actionId, EActionState::CANCELLED);
}

void ActionQueue::CancelActions(const GroupId& groupId) {
    const auto it = _actionGroups.find(groupId);
    if (it == _actionGroups.end()) return;
    // Cancelling can empty the queue (and its groups) on the way: work on a copy.
    const std::vector<int> ids = it->second;
    for (int id : ids) CancelAction(id);
}

bool ActionQueue::IsAllActionsEnded(const GroupId& groupId) const {
    if (groupId.empty()) return _pIsAllActionsEnded();
    const auto it = _actionGroups.find(groupId);
    if (it == _actionGroups.end()) return true;
    for (int id : it->second) {
        const Node* node = FindNode(id);
        // Group lists keep the ids of nodes already removed, so an id without a node counts as
        // ended.
        if (node && node->_state != EActionState::COMPLETE && node->_state != EActionState::CANCELLED) return false;
    }
    return true;
}
