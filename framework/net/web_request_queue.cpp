/*
 * Runs web requests as asynchronous actions of an ActionQueue and passes that queue's events on as
 * its own. Add stores the request and hooks a listener onto it, Update lets waiting actions start,
 * and the listener then completes the action, which reaches the handlers set in Wire. _requests
 * owns what has been added and has not ended; _released owns what is finished until the next
 * Update, so memory is given back only while Update keeps being called.
 */
#include "framework/net/web_request_queue.h"

#include <utility>

WebRequestQueue::WebRequestQueue(const std::string& name)
        : _actionQueue(std::make_shared<ActionQueue>(name)),
          _isPausedRequests([this](bool state) { _isPaused = state; }, [this] { return _isPaused; }, false) {
    Wire(*_actionQueue);
}

// Requests still running report to nobody from now on.
WebRequestQueue::~WebRequestQueue() { Unwire(*_actionQueue); }

void WebRequestQueue::Wire(ActionQueue& queue) {
    queue._pOnActionStarted().Add([this](int id) { _onRequestSent.Raise(id); });
    queue._pOnActionEnded().Add([this](int id) {
        // Done with it. The request is still reporting its result (this runs inside its
        // result listeners): it goes at the next update, not now.
        if (const auto it = _requests.find(id); it != _requests.end()) {
            _released.push_back(std::move(it->second));
            _requests.erase(it);
        }
        // Raised once the request has left _requests, so a listener may send another request from
        // here.
        _onResponseReceived.Raise(id);
    });
    queue._pOnAllActionsEnded().Add([this] { _onAllResponsesReceived.Raise(); });
}

// The handlers hold a bare this pointer, so they must come off before this object dies or lets go
// of the queue.
void WebRequestQueue::Unwire(ActionQueue& queue) {
    queue._pOnActionStarted().Clear();
    queue._pOnActionEnded().Clear();
    queue._pOnAllActionsEnded().Clear();
}

int WebRequestQueue::SendRequest(std::shared_ptr<IWebRequest> request, const std::string& groupId) {
    return Add(std::move(request), groupId, ActionQueue::EActionStart::LAST);
}

int WebRequestQueue::SendRequestNext(std::shared_ptr<IWebRequest> request, const std::string& groupId) {
    return Add(std::move(request), groupId, ActionQueue::EActionStart::NEXT);
}

int WebRequestQueue::SendRequestNow(std::shared_ptr<IWebRequest> request, const std::string& groupId) {
    return Add(std::move(request), groupId, ActionQueue::EActionStart::NOW);
}

int WebRequestQueue::Add(std::shared_ptr<IWebRequest> request, const std::string& groupId,
                         ActionQueue::EActionStart start) {
    if (!request) return -1;
    // The start action can use a bare pointer because _requests owns the request until the action
    // ends. The result listener holds just a weak queue pointer and an id, so a request does not
    // keep itself alive through its own listener.
    IWebRequest* raw = request.get();
    const std::string name = raw->ToString();
    std::weak_ptr<ActionQueue> queue = _actionQueue;
    return _actionQueue->AddAction([raw] { raw->Send(); },
                                   [this, raw, queue, request](int id) {
                                       _requests[id] = request;
                                       // Before the action can start, so that even a result reported from inside
                                       // Send() ends it.
                                       raw->Add_pOnResult([queue, id](IWebRequest&) {
                                           if (auto q = queue.lock()) q->OnActionComplete(id);
                                       });
                                   },
                                   true, name, groupId, start);
}

void WebRequestQueue::CancelRequest(int downloadId) { _actionQueue->CancelAction(downloadId); }

void WebRequestQueue::CancelRequests(const std::string& groupId) {
    if (!groupId.empty()) {
        _actionQueue->CancelActions(groupId);
        return;
    }
    // Results still to come find no action: a fresh queue takes the old one's place.
    auto fresh = std::make_shared<ActionQueue>(_actionQueue->_pName());
    // After the swap, fresh names the old queue, which is the one to unwire.
    std::swap(_actionQueue, fresh);
    Wire(*_actionQueue);
    Unwire(*fresh);
    // Parked, not destroyed, since this call may come from inside one of these requests'
    // listeners.
    for (auto& [id, request] : _requests) _released.push_back(std::move(request));
    _requests.clear();
}

bool WebRequestQueue::IsAllResponsesReceived(const std::string& groupId) const {
    return _actionQueue->IsAllActionsEnded(groupId);
}

void WebRequestQueue::PauseRequests(bool wantPaused, platform::Object* requester) {
    _isPausedRequests.RequestState(wantPaused, requester, BooleanStateRequests::DEFAULT_PRIORITY, true);
}

void WebRequestQueue::Update() {
    // Comes before the pause test, so finished requests are freed while paused too.
    _released.clear();
    if (_isPaused) return;
    // With a limit of 2 and one request in flight, 1 < 2 lets another start; with two in flight
    // the test fails.
    _actionQueue->DoActions([this] { return CanStartNextRequest(); });
}
