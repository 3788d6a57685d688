/*
 * Offers one WebRequestQueue to the whole program through static calls. Those that act on
 * downloads reach the live instance's queue through Queue() and pass their arguments on, while
 * OnUpdate steps that queue each frame. OnInitialise creates it and connects its events to the
 * shared EventState, where listeners subscribe.
 */
#include "framework/net/global_download_queue.h"

#include <utility>

#include "platform/engine/engine.h"

// The events live outside the instance, so listeners can subscribe without a queue.
GlobalDownloadQueue::EventState& GlobalDownloadQueue::Events() { return platform::ResettingState<EventState>(); }

// Null also when the instance is there but OnInitialise has not yet made its queue, so callers
// must test the result.
WebRequestQueue* GlobalDownloadQueue::Queue() {
    // Asking for the instance makes one when there is none: callers that queue downloads
    // get a queue, as they would find one in a scene.
    GlobalDownloadQueue* instance = _pInstance();
    return instance ? instance->_downloadQueue.get() : nullptr;
}

void GlobalDownloadQueue::OnInitialise() {
    _downloadQueue = std::make_unique<WebRequestQueue>("GlobalDownloadQueue");
    // The handlers capture nothing and look Events() up at each raise, so they hold no reference
    // to an older state.
    _downloadQueue->_pOnRequestSent().Add([](int id) { Events()._onDownloadStarted.Raise(id); });
    _downloadQueue->_pOnResponseReceived().Add([](int id) { Events()._onDownloadEnded.Raise(id); });
    _downloadQueue->_pOnAllResponsesReceived().Add([] { Events()._onAllDownloadsEnded.Raise(); });
    // A limit set before this point was only stored, so it is handed to the new queue here.
    _downloadQueue->SetMaxConcurrentDownloads(_maxConcurrentDownloads);
}

// The live instance stays, with its queue and downloads, and takes over the newcomer's limit: 1
// becomes 4 if the newcomer has 4. The limit is read before the newcomer's whole scene object is
// destroyed.
bool GlobalDownloadQueue::OnResolveSingletonConflict(GlobalDownloadQueue* newInstance) {
    SetMaxConcurrentDownloads(newInstance->_maxConcurrentDownloads);
    platform::Destroy(&newInstance->sceneObject());
    return true;
}

void GlobalDownloadQueue::SetMaxConcurrentDownloads(int maxConcurrent) {
    _maxConcurrentDownloads = maxConcurrent;
    if (_downloadQueue) _downloadQueue->SetMaxConcurrentDownloads(maxConcurrent);
}

void GlobalDownloadQueue::OnUpdate() {
    if (_downloadQueue) _downloadQueue->Update();
}

// Answers -1 when there is no queue; otherwise the id comes from the queue.
int GlobalDownloadQueue::Download(std::shared_ptr<IWebRequest> request, const std::string& groupId) {
    WebRequestQueue* queue = Queue();
    return queue ? queue->SendRequest(std::move(request), groupId) : -1;
}

int GlobalDownloadQueue::DownloadNext(std::shared_ptr<IWebRequest> request, const std::string& groupId) {
    WebRequestQueue* queue = Queue();
    return queue ? queue->SendRequestNext(std::move(request), groupId) : -1;
}

int GlobalDownloadQueue::DownloadNow(std::shared_ptr<IWebRequest> request, const std::string& groupId) {
    WebRequestQueue* queue = Queue();
    return queue ? queue->SendRequestNow(std::move(request), groupId) : -1;
}

void GlobalDownloadQueue::CancelDownload(int downloadId) {
    if (WebRequestQueue* queue = Queue()) queue->CancelRequest(downloadId);
}

void GlobalDownloadQueue::CancelDownloads(const std::string& groupId) {
    if (WebRequestQueue* queue = Queue()) queue->CancelRequests(groupId);
}

bool GlobalDownloadQueue::IsAllDownloadsEnded(const std::string& groupId) {
    // Tested before Queue() so that a mere question does not ask for an instance; without a
    // service nothing is pending.
    if (!_pExists()) return true;
    WebRequestQueue* queue = Queue();
    return queue ? queue->IsAllResponsesReceived(groupId) : true;
}

void GlobalDownloadQueue::PauseDownloads(bool wantPaused, platform::Object* requester) {
    if (WebRequestQueue* queue = Queue()) queue->PauseRequests(wantPaused, requester);
}
