#pragma once
// Sends web requests one after another, or a few at a time, through an ActionQueue: each
// request is an asynchronous action that starts by sending the request and ends when the
// request reports its result (success and failure alike). The queue limits the requests in
// flight, can be paused by several requesters at once (it stays paused while any of them
// wants it), and groups requests so that a feature can cancel or wait for its own.
//
// The queue keeps each request alive from the moment it is added until its result (or
// its cancellation), so callers may hand requests over and forget them. The owner calls
// Update() once per frame. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/net/web_request.h"
#include "framework/screens/boolean_state_requests.h"
#include "framework/util/action_queue.h"
#include "platform/core/event.h"

class WebRequestQueue {
public:
    static constexpr const char* LOG_TAG = "[WebRequestQueue] ";

    explicit WebRequestQueue(const std::string& name);
    ~WebRequestQueue();
    WebRequestQueue(const WebRequestQueue&) = delete;
    WebRequestQueue& operator=(const WebRequestQueue&) = delete;

    // At most this many requests in flight; negative for no limit.
    void SetMaxConcurrentDownloads(int maxConcurrent) { _maxConcurrent = maxConcurrent; }
    int _pMaxConcurrent() const { return _maxConcurrent; }

    // The request's id (an action id), or -1 for no request. After every waiting request,
    // before them, or sent at once whatever the limit and pausing say.
    int SendRequest(std::shared_ptr<IWebRequest> request, const std::string& groupId = "");
    int SendRequestNext(std::shared_ptr<IWebRequest> request, const std::string& groupId = "");
    int SendRequestNow(std::shared_ptr<IWebRequest> request, const std::string& groupId = "");

    // A waiting request is never sent; one already sent runs on and its result is ignored.
    void CancelRequest(int downloadId);
    // Without a group: every request is forgotten, without events.
    void CancelRequests(const std::string& groupId = "");
    bool IsAllResponsesReceived(const std::string& groupId = "") const;
    // `requester` wants the queue paused (true) or withdraws that wish (false).
    void PauseRequests(bool wantPaused, platform::Object* requester);
    bool _pIsPaused() const { return _isPaused; }

    // Sends waiting requests while the limit allows, unless paused.
    void Update();

    platform::Event<int>& _pOnRequestSent() { return _onRequestSent; }
    platform::Event<int>& _pOnResponseReceived() { return _onResponseReceived; }
    platform::Event<>& _pOnAllResponsesReceived() { return _onAllResponsesReceived; }
    int _pActiveCount() const { return _actionQueue->_pActiveCount(); }
    int _pTotalCount() const { return _actionQueue->_pTotalCount(); }
    const ActionQueue& _pActionQueue() const { return *_actionQueue; }

private:
    int Add(std::shared_ptr<IWebRequest> request, const std::string& groupId, ActionQueue::EActionStart start);
    void Wire(ActionQueue& queue);
    void Unwire(ActionQueue& queue);
    bool CanStartNextRequest() const { return _maxConcurrent < 0 || _actionQueue->_pActiveCount() < _maxConcurrent; }

    // Shared so that a request finishing after the queue is gone finds nothing to report to.
    std::shared_ptr<ActionQueue> _actionQueue;
    int _maxConcurrent = 1;
    bool _isPaused = false;
    BooleanStateRequests _isPausedRequests;
    std::map<int, std::shared_ptr<IWebRequest>> _requests;
    std::vector<std::shared_ptr<IWebRequest>> _released;
    platform::Event<int> _onRequestSent;
    platform::Event<int> _onResponseReceived;
    platform::Event<> _onAllResponsesReceived;
};
