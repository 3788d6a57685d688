#pragma once
// The process-wide queue for DownloadRequest objects: one WebRequestQueue named
// "GlobalDownloadQueue", stepped every frame by this service, which survives scene loads.
// Its concurrency limit is authored (_maxConcurrentDownloads, default 1). Before the
// service exists the operations answer -1 (no id) and "all ended".

#include <memory>
#include <string>

#include "framework/net/web_request_queue.h"
#include "framework/startup/quarro_mono_singleton.h"

class GlobalDownloadQueue : public QuarroMonoSingleton<GlobalDownloadQueue> {
public:
    static constexpr const char* LOG_TAG = "[GlobalDownloadQueue] ";

    static int Download(std::shared_ptr<IWebRequest> request, const std::string& groupId = "");
    static int DownloadNext(std::shared_ptr<IWebRequest> request, const std::string& groupId = "");
    static int DownloadNow(std::shared_ptr<IWebRequest> request, const std::string& groupId = "");
    static void CancelDownload(int downloadId);
    static void CancelDownloads(const std::string& groupId = "");
    static bool IsAllDownloadsEnded(const std::string& groupId = "");
    static void PauseDownloads(bool wantPaused, platform::Object* requester);

    static platform::Event<int>& _pOnDownloadStarted() { return Events()._onDownloadStarted; }
    static platform::Event<int>& _pOnDownloadEnded() { return Events()._onDownloadEnded; }
    static platform::Event<>& _pOnAllDownloadsEnded() { return Events()._onAllDownloadsEnded; }

    void OnInitialise() override;
    bool OnResolveSingletonConflict(GlobalDownloadQueue* newInstance) override;
    void OnUpdate() override;

    int _pMaxConcurrentDownloads() const { return _maxConcurrentDownloads; }
    void SetMaxConcurrentDownloads(int maxConcurrent);
    WebRequestQueue* _pDownloadQueue() const { return _downloadQueue.get(); }

    static void Describe(platform::TypeBuilder<GlobalDownloadQueue>& t) {
        QuarroMonoSingleton<GlobalDownloadQueue>::Describe(t);
        t.Field("_maxConcurrentDownloads", &GlobalDownloadQueue::_maxConcurrentDownloads);
    }

private:
    struct EventState {
        platform::Event<int> _onDownloadStarted;
        platform::Event<int> _onDownloadEnded;
        platform::Event<> _onAllDownloadsEnded;
    };
    static EventState& Events();
    // The live instance's queue, or null before it exists (never creates the service).
    static WebRequestQueue* Queue();

    int _maxConcurrentDownloads = 1;
    std::unique_ptr<WebRequestQueue> _downloadQueue;
};
