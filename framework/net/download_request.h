#pragma once
// Fetches one resource (text, an image decoded to a texture, or a content bundle) and can
// keep a copy of it on the device. It looks in three places in turn: a copy in the
// persistent data folder, a copy packaged with the app (the assets folder), and the remote
// URL. A downloaded copy is written next to a header file holding the response headers, so
// that a later request can tell from the stored Date and Cache-Control whether its copy is
// still fresh.
//
// Attempts that stall (no progress for _requestTimeout seconds) or fail are retried up to
// maxAttempts times. Success and failure are reported through the callbacks. While it works
// the request keeps a driver scene object "Download [<file name>]" whose UpdateForwarder
// steps it once per frame; the transfer itself runs inside the engine's HTTP client.
//
// Nothing a server sends chooses where a file goes: the local name is made from the URL
// with every separator replaced, and every write goes to a temporary name that is renamed
// into place once complete, so a body cut short never stands in for a good copy.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/net/web_request.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/text/date_time.h"

namespace platform {
class ContentBundle;
class HttpRequest;
class SceneObject;
class Texture2D;
}  // namespace platform

enum class DownloadStatus : std::int32_t { NOT_DOWNLOADING = 0, DOWNLOADING = 1, FAILED = 2, SUCCEEDED = 3, ERROR = 4 };
enum class DownloadLocation : std::int32_t { REMOTE = 0, LOCAL_PERSISTANT = 1, LOCAL_STREAMING = 2 };
enum class EDownloadAssetType : std::int32_t { NONE = 0, TEXT = 1, TEXTURE = 2, ASSET_BUNDLE = 3 };
// The transport. Only the engine's web request is supported.
enum class EDownloadLibrary : std::int32_t { WEB_REQUEST = 2 };

const char* DownloadStatusName(DownloadStatus status);
const char* DownloadLocationName(DownloadLocation location);
const char* EDownloadAssetTypeName(EDownloadAssetType type);
const char* EDownloadLibraryName(EDownloadLibrary library);

struct FormDataEntry {
    FormDataEntry() = default;
    FormDataEntry(std::string key_, std::string value_, bool doEncrypt_ = false)
            : key(std::move(key_)), value(std::move(value_)), doEncrypt(doEncrypt_) {}
    std::string key;
    std::string value;
    bool doEncrypt = false;
};

class DownloadRequest : public IWebRequest {
public:
    static constexpr const char* DATE_KEY = "DATE";
    static constexpr const char* CACHE_CONTROL_KEY = "CACHE-CONTROL";
    static constexpr const char* MAX_AGE_KEY = "max-age";
    static constexpr const char* ASSET_BUNDLE_DEFAULT_FILETYPE = ".pkbundle";
    static constexpr const char* ASSET_BUNDLE_MOBILE_FILETYPE = ".assetbundle";
    static constexpr int MAX_RETRYS = 3;
    static constexpr float DEFAULT_TIMEOUT = 2.5f;
    static constexpr const char* URL_FILENAME_REPLACEMENT = "_";
    static constexpr const char* URL_FILENAME_PARTS_TO_REPLACE[] = {"://", ".", "/", "?", "&", "="};
    static constexpr const char* IMAGE_FILE_EXTENSIONS[] = {"png",  "jpeg", "jpg", "bmp", "gif",
                                                            "tiff", "ppm",  "pgm", "pbm", "pnm"};
    static constexpr char RETURN = '\r';
    static constexpr char NEW_L = '\n';
    static constexpr char TAB = '\t';
    static constexpr char QUOTE = '"';
    static constexpr const char* NEW_LINE = "\r\n";
    static constexpr const char* HEADER_INFO_SUFFIX = "_headerInfo.txt";
    // Where content bundles are unpacked, inside the persistent folder.
    static constexpr const char* BUNDLE_FOLDER = ".bundles/";

    using Headers = std::vector<std::pair<std::string, std::string>>;
    using Callback = std::function<void(DownloadRequest&)>;

    explicit DownloadRequest(const std::string& url = "");
    ~DownloadRequest() override;
    DownloadRequest(const DownloadRequest&) = delete;
    DownloadRequest& operator=(const DownloadRequest&) = delete;

    // ---- switches and data
    std::string fileName;
    std::string requestName;
    std::string localFilePath;
    std::string streamingFilePath;
    std::vector<FormDataEntry> formData;
    Headers formHeaders;
    bool doDebug = false;
    bool doVerboseDebug = false;
    bool doRemoteDownload = true;
    bool doLocalDownload = true;
    bool doLocalHeaderInfo = true;
    bool doCacheDownload = true;
    bool doCacheHeaderInfo = true;
    bool doUseCacheTimeout = true;
    bool doFail8x8Textures = false;
    int numAttempts = 0;
    int maxAttempts = MAX_RETRYS;
    bool hasTriedStreamingAssets = false;
    platform::Event<DownloadRequest&> onSuccessCallBack;
    platform::Event<DownloadRequest&> onFailCallback;

    // ---- URL and folders
    // The processed URL; setting the raw URL processes it again.
    const std::string& requestUrl() const { return _requestURL; }
    void requestUrl(const std::string& url);
    const std::string& rawUrl() const { return _rawURL; }
    const std::string& dataPath() const { return _dataPath; }
    void dataPath(const std::string& path);
    const std::string& streamingPath() const { return _streamingPath; }
    void streamingPath(const std::string& path);
    // Listeners may rewrite the URL before it is used.
    platform::Event<std::string&>& _pOnParseUrl() { return _onParseUrl; }
    platform::Event<>& _pOnUpdateDownload() { return _onUpdateDownload; }
    const std::string& postData() const { return _postData; }
    void postData(std::string body) { _postData = std::move(body); }
    float requestTimeout() const { return _requestTimeout; }
    void requestTimeout(float seconds) { _requestTimeout = seconds; }

    void SetAssetType(EDownloadAssetType type);
    EDownloadAssetType _pAssetTypeExpected() const { return _assetTypeExpected; }

    // ---- operations
    void download();
    void ClearDownload();
    void FailedExternalVarification();
    std::string FindFormData(const std::string& key, const std::string& defaultValue = "") const;
    // The per-frame step (the driver object calls it).
    void UpdateDownload();

    // IWebRequest
    void Send() override { download(); }
    void Add_pOnResult(ResultListener listener) override;
    void Remove_pOnResult(const ResultListener& listener) override;
    std::string ToString() const override;

    // ---- results
    DownloadStatus _pCurrentStatus() const { return _currentStatus; }
    DownloadLocation _pDownloadLocation() const { return _downloadLocation; }
    bool _pHasBeenDownloaded() const { return _hasBeenDownloaded; }
    bool _pHasEncounteredFatalError() const { return _hasEncounteredFatalError; }
    bool _pHasResponse() const { return _request != nullptr; }
    // The body once the transfer is done without error; "" while it is not.
    std::string _pResponseString() const;
    std::vector<std::uint8_t> _pResponseBytes() const;
    std::shared_ptr<platform::Texture2D> _pResponseTexture() const { return _texture; }
    std::shared_ptr<platform::ContentBundle> _pAssetBundle() const { return _bundle; }
    float _pDecimalProgress() const;
    std::string _pErrorString() const;
    const Headers& _pResponseHeaders() const { return _responseHeaders; }
    platform::DateTime _pDownloadDate() const { return _downloadTime; }
    platform::TimeSpan _pCacheTimeout() const { return _cacheTimeout; }
    bool _pIsCacheInDate() const;
    std::string _pRequestURLWithFormData() const;
    const std::string& _pPersistantHeaderInfoFilePath() const { return _persistantHeaderInfoFilePath; }
    const std::string& _pStreamingHeaderInfoFilePath() const { return _streamingHeaderInfoFilePath; }
    bool hasLocalFile() const;
    bool hasLocalHeaderFile() const;
    bool hasLocalStreamingFile() const;
    bool hasLocalStreamingHeaderFile() const;
    // The driver object, while the request works.
    platform::SceneObject* _pDriver() const;

    // The header file's text for these headers.
    static std::string BuildHeaderInfoText(const Headers& headers);
    // The headers written in a header file (stripped of its line breaks, tabs and braces).
    static Headers ParseHeaderInfoText(const std::string& text, std::string* stripped = nullptr);
    // The download path with its extension cut and "_headerInfo.txt" appended.
    static std::string HeaderInfoPath(const std::string& downloadPath);
    // Freshness period from a Cache-Control value: seconds of max-age, -1 for none,
    // no-cache, no-store or a max-age of 0.
    static platform::TimeSpan ParseCacheTimeout(const std::string& cacheControl);

protected:
    // Hooks, in this order: work before the first attempt (an override that works
    // asynchronously calls onPreProcessComplete() when done) and after a good response (an
    // override calls onPostProcessComplete() when done).
    virtual void preProcessRequest();
    virtual void postProcessResponse();
    void onPreProcessComplete();
    void onPostProcessComplete();

private:
    void ProcessUrl();
    void DebugLog(const std::string& message) const;
    void VerboseLog(const std::string& message) const;
    void StartLocalAttempt();
    void StartRemoteAttempt();
    void SendPlatformRequest(std::shared_ptr<platform::HttpRequest> request, EDownloadAssetType type);
    void EnsureDriver();
    void DestroyDriver();
    void ResetProgress();
    bool UpdateTimeout(float progress);
    bool IsTimedOut() const { return _requestTimeout >= 0 && _timeoutTimer > _requestTimeout; }
    void UpdatePlatformRequest();
    void UpdateHeaderRequest();
    void FinishHeaderRequest();
    void CopyResponseHeaders();
    bool TakeBundle(std::string& error);
    bool WriteDownload();
    bool WriteHeaderInfo();
    bool EnsureDataPath();
    void Retry();
    void AttemptFailed(const std::string& message);
    void success();
    void fail();
    void ReadDateAndFreshness();
    void ClearFlags();
    const std::string* FindHeader(const std::string& name) const;

    std::string _postData;
    float _requestTimeout = DEFAULT_TIMEOUT;
    platform::Event<std::string&> _onParseUrl;
    platform::Event<> _onUpdateDownload;
    DownloadLocation _downloadLocation = DownloadLocation::REMOTE;
    Headers _responseHeaders;
    platform::DateTime _downloadTime;
    platform::TimeSpan _cacheTimeout;
    std::string _dataPath;
    std::string _streamingPath;
    std::string _rawURL;
    std::string _requestURL;
    std::string _persistantHeaderInfoFilePath;
    std::string _streamingHeaderInfoFilePath;
    int _lastBytes = 0;
    float _timeoutTimer = 0;
    bool _hasBeenDownloaded = false;
    bool _hasEncounteredFatalError = false;
    bool _hasPreprocessed = false;
    bool _hasCheckedForLocalHeaderInfo = false;
    bool _hasDLDateBeenSet = false;
    bool _hasCacheTimeoutBeenSet = false;
    DownloadStatus _currentStatus = DownloadStatus::NOT_DOWNLOADING;
    EDownloadLibrary _downloadLibrary = EDownloadLibrary::WEB_REQUEST;
    EDownloadLibrary _downloadLibraryUsed = EDownloadLibrary::WEB_REQUEST;
    EDownloadAssetType _assetTypeExpected = EDownloadAssetType::NONE;
    // The handler the current platform request reads its body with.
    enum class EHandler { BYTES, TEXTURE, BUNDLE } _handlerUsed = EHandler::BYTES;

    std::shared_ptr<platform::HttpRequest> _request;
    std::shared_ptr<platform::HttpRequest> _headerRequest;
    std::shared_ptr<platform::Texture2D> _texture;
    std::shared_ptr<platform::ContentBundle> _bundle;
    platform::Ref<platform::SceneObject> _driver;
    // Set while the request object lives; the driver's step checks it.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Reads only a copy already on the device (persistent, then packaged); never the network.
class DownloadRequest_LocalOnly : public DownloadRequest {
public:
    explicit DownloadRequest_LocalOnly(const std::string& url = "");
};

// Always fetches from the URL; writes nothing and never reads local copies.
class DownloadRequest_RemoteOnly : public DownloadRequest {
public:
    explicit DownloadRequest_RemoteOnly(const std::string& url = "");
};

// Always fetches from the URL and keeps a copy with its header file.
class DownloadRequest_RemoteWCaching : public DownloadRequest {
public:
    explicit DownloadRequest_RemoteWCaching(const std::string& url = "");
};
