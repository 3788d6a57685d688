#pragma once
// Runs callbacks (actions) one after another under the owner's control. Actions are
// queued (optionally in named groups) and started in queue order when the owner calls one
// of the DoActions forms, typically once per frame. A synchronous action is complete when
// its callback returns; an asynchronous one stays active until OnActionComplete(id).
//
// Events tell when an action starts, when one ends (completed or cancelled) and when all
// have ended; by default the queue then empties itself, so ids are only valid until then
// (they keep increasing across queues and resets). Handlers may add and cancel actions.
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/util/simple_integer_id_generator.h"
#include "platform/core/event.h"

class ActionQueue {
public:
    static constexpr const char* LOG_TAG = "[ActionQueue] ";
    static constexpr const char* QUEUE_NAME_DEFAULT = "unnamed queue";
    static constexpr const char* ACTION_NAME_DEFAULT = "unnamed action";

    enum class EActionState : std::int32_t { NULL_ = 0, WAITING = 1, ACTIVE = 2, COMPLETE = 3, CANCELLED = 4 };
    // Where a new action goes: after every action (LAST), before the waiting ones (NEXT), or
    // before them and started at once (NOW).
    enum class EActionStart : std::int32_t { LAST = 0, NEXT = 1, NOW = 2 };
    // When ended actions leave the queue.
    enum class EActionRemovePolicy : std::int32_t { ON_ALL_ENDED = 0, ON_ONE_ENDED = 1, UNMANAGED = 2 };

    using Action = std::function<void()>;
    // Group keys are names; "" is no group.
    using GroupId = std::string;

    struct Node {
        int _actionId = -1;
        Action _action;
        bool _isAsync = false;
        std::string _name = ACTION_NAME_DEFAULT;
        EActionState _state = EActionState::NULL_;
    };

    ActionQueue() : ActionQueue(QUEUE_NAME_DEFAULT) {}
    explicit ActionQueue(std::string name);

    void SetActionRemovePolicy(EActionRemovePolicy removePolicy) { _removePolicy = removePolicy; }

    // The action's id, or -1 for an empty action. `onActionAdded` hears the id before the
    // action can start.
    int AddAction(Action action, const std::function<void(int)>& onActionAdded = {}, bool isAsyncAction = false,
                  const std::string& name = "", const GroupId& groupId = "", EActionStart start = EActionStart::LAST);
    // An asynchronous action reports that it has finished.
    void OnActionComplete(int actionId);

    // Starts waiting actions while the predicate (asked before each start) allows; without
    // one, all of them.
    void DoActions(const std::function<bool()>& isNextActionAllowed = {});
    // Starts actions until `maxActions` are active (running asynchronous ones count).
    void DoActions(int maxActions);
    // Starts actions until `maxSeconds` of getSystemSeconds() have passed; at least one.
    void DoActions(double maxSeconds, const std::function<double()>& getSystemSeconds);

    void CancelAction(int actionId);
    void CancelActions(const GroupId& groupId);
    // "" asks about the whole queue; an unknown or empty group has ended.
    bool IsAllActionsEnded(const GroupId& groupId = "") const;
    void Reset();

    platform::Event<int>& _pOnActionStarted() { return _onActionStarted; }
    platform::Event<int>& _pOnActionEnded() { return _onActionEnded; }
    platform::Event<>& _pOnAllActionsEnded() { return _onAllActionsEnded; }

    std::string _pLogTag() const { return "[ActionQueue:" + _name + "] "; }
    const std::string& _pName() const { return _name; }
    bool _pIsNextAction() const { return _nextNode < static_cast<int>(_nodes.size()); }
    bool _pIsEmpty() const { return _nextNode == static_cast<int>(_nodes.size()); }
    // Nothing active and nothing left to start (cancelled actions waiting for their turn
    // never start).
    bool _pIsAllActionsEnded() const { return IsNothingLeftToRun(); }
    int _pTotalCount() const { return static_cast<int>(_nodes.size()); }
    int _pActiveCount() const { return _numActive; }
    // The node of that id (null when there is none); for tools and tests.
    const Node* FindNode(int actionId) const;

private:
    int IndexOf(int actionId) const;
    void StartNextAction();
    void SetState(int actionId, EActionState state);
    void EndAction(int actionId);
    bool IsNothingLeftToRun() const;

    // One generator for every queue, so ids are unique across queues.
    static SimpleIntegerIdGenerator& _sActionIdGenerator();

    std::string _name;
    EActionRemovePolicy _removePolicy = EActionRemovePolicy::ON_ALL_ENDED;
    std::vector<Node> _nodes;
    std::map<GroupId, std::vector<int>> _actionGroups;
    int _nextNode = 0;
    int _numActive = 0;
    platform::Event<int> _onActionStarted;
    platform::Event<int> _onActionEnded;
    platform::Event<> _onAllActionsEnded;
};

const char* EActionStateName(ActionQueue::EActionState state);
