/*
 * Runs a download as a state machine stepped once per frame. download() picks a place to read
 * from, an attempt method sends the transfer, and UpdatePlatformRequest judges the outcome, stores
 * the copies and hands over to success() or fail(). Those two either raise a callback or call
 * download() again to try the next place, so the flags they change steer the search. A local copy
 * can take one more round, in which its header file is read before freshness is judged. Body and
 * header transfers share one stall timer, so it is reset before each of them.
 */
#include "framework/net/download_request.h"

#include <cctype>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "framework/net/update_forwarder.h"
#include "framework/util/file_helper.h"
#include "platform/app/device_clock.h"
#include "platform/core/log.h"
#include "platform/render/texture.h"
#include "platform/scene/scene_object.h"
#include "platform/services/content_bundle.h"
#include "platform/services/files.h"
#include "platform/services/http.h"
#include "platform/text/culture.h"
#include "platform/time/time.h"

using platform::Files;
using platform::HttpRequest;
using platform::Log;

const char* DownloadStatusName(DownloadStatus status) {
    switch (status) {
        case DownloadStatus::NOT_DOWNLOADING: return "NOT_DOWNLOADING";
        case DownloadStatus::DOWNLOADING: return "DOWNLOADING";
        case DownloadStatus::FAILED: return "FAILED";
        case DownloadStatus::SUCCEEDED: return "SUCCEEDED";
        case DownloadStatus::ERROR: return "ERROR";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "UNKNOWN";
}

const char* DownloadLocationName(DownloadLocation location) {
    switch (location) {
        case DownloadLocation::REMOTE: return "REMOTE";
        case DownloadLocation::LOCAL_PERSISTANT: return "LOCAL_PERSISTANT";
        case DownloadLocation::LOCAL_STREAMING: return "LOCAL_STREAMING";
    }
    return "UNKNOWN";
}

const char* EDownloadAssetTypeName(EDownloadAssetType type) {
    switch (type) {
        case EDownloadAssetType::NONE: return "NONE";
        case EDownloadAssetType::TEXT: return "TEXT";
        case EDownloadAssetType::TEXTURE: return "TEXTURE";
        case EDownloadAssetType::ASSET_BUNDLE: return "ASSET_BUNDLE";
    }
    return "UNKNOWN";
}

const char* EDownloadLibraryName(EDownloadLibrary library) {
    return library == EDownloadLibrary::WEB_REQUEST ? "WEB_REQUEST" : "UNKNOWN";
}

namespace {

constexpr const char* LOG_PREFIX = "DownloadRequest: ";

// Decodes an image body straight into a texture.
class TextureHandler : public platform::DownloadHandler {
public:
    // Stays empty unless Process succeeds.
    std::shared_ptr<platform::Texture2D> texture;

protected:
    bool Process(const HttpRequest& request) override {
        std::string error;
        const auto bytes = request.Bytes();
        platform::Texture2D* decoded = platform::Texture2D::Decode(bytes.data(), bytes.size(), request.Url(), error);
        if (!decoded) return Fail(error);
        // The shared pointer takes ownership of the decoded texture, so a copy of it kept in
        // _texture outlives the request and this handler.
        texture.reset(decoded);
        return true;
    }
};

// Reads (and checks) a content bundle body.
class BundleHandler : public platform::DownloadHandler {
public:
    std::shared_ptr<platform::ContentBundle> bundle;

protected:
    bool Process(const HttpRequest& request) override {
        std::string error;
        // Read gives an empty pointer for a body it cannot use and puts the reason in error, which
        // Fail then takes.
        bundle = platform::ContentBundle::Read(request.Bytes(), request.Url(), error);
        return bundle ? true : Fail(error);
    }
};

// Compares byte by byte. The casts to unsigned char are needed because std::tolower is undefined
// for negative values, which a plain char above 127 can be.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty search text is found at every position, so the loop below would never end.
    if (from.empty()) return;
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string EnsureTrailingSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// Keeps empty pieces: "a,,b" gives three parts, and an empty text gives one empty part, so the
// result has at least one element.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t cut; (cut = text.find(separator, start)) != std::string::npos; start = cut + 1)
        parts.push_back(text.substr(start, cut - start));
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace

// ---- construction and URL

DownloadRequest::DownloadRequest(const std::string& url)
        : _dataPath(EnsureTrailingSlash(Files::PersistentDataPath())),
          _streamingPath(EnsureTrailingSlash(Files::AssetsPath())) {
    // Both folders must be set by now, because ProcessUrl joins them with the file name.
    requestUrl(url);
}

DownloadRequest::~DownloadRequest() {
    *_alive = false;
    // Neither callback is raised from here; a request destroyed in mid-transfer just ends.
    if (_request) _request->Dispose();
    if (_headerRequest) _headerRequest->Dispose();
    DestroyDriver();
}

// Local header files are still read, so a stale copy is refused. With remote download off, the
// request then fails instead of fetching a new one.
DownloadRequest_LocalOnly::DownloadRequest_LocalOnly(const std::string& url) : DownloadRequest(url) {
    doRemoteDownload = false;
    doCacheDownload = false;
    doCacheHeaderInfo = false;
}

DownloadRequest_RemoteOnly::DownloadRequest_RemoteOnly(const std::string& url) : DownloadRequest(url) {
    doLocalDownload = false;
    doLocalHeaderInfo = false;
    doCacheDownload = false;
    doCacheHeaderInfo = false;
}

DownloadRequest_RemoteWCaching::DownloadRequest_RemoteWCaching(const std::string& url) : DownloadRequest(url) {
    doLocalDownload = false;
    doLocalHeaderInfo = false;
}

void DownloadRequest::requestUrl(const std::string& url) {
    _rawURL = url;
    ProcessUrl();
}

void DownloadRequest::dataPath(const std::string& path) {
    // The slash matters because ProcessUrl appends the file name directly to the folder.
    _dataPath = EnsureTrailingSlash(path);
    ProcessUrl();
}

void DownloadRequest::streamingPath(const std::string& path) {
    _streamingPath = EnsureTrailingSlash(path);
    ProcessUrl();
}

void DownloadRequest::ProcessUrl() {
    // Starting from the raw URL each time keeps repeated calls from stacking up rewrites. A
    // listener added after construction first takes part at the next change of URL or folder,
    // since only those setters come here.
    _requestURL = _rawURL;
    if (!_onParseUrl.Empty()) _onParseUrl.Raise(_requestURL);
    // Done before the file name is made, so the stored name follows the rewritten type as well.
    ReplaceAll(_requestURL, ASSET_BUNDLE_DEFAULT_FILETYPE, ASSET_BUNDLE_MOBILE_FILETYPE);
    // Every separator goes, so the name can neither climb out of the folder nor name a
    // sub-folder: it is one plain file name.
    fileName = _requestURL;
    // The list's order counts: "://" has to go before "/", or it would no longer match and its
    // colon would stay. For example "a/b.png?v=2" becomes "a_b_png_v_2".
    for (const char* part : URL_FILENAME_PARTS_TO_REPLACE) ReplaceAll(fileName, part, URL_FILENAME_REPLACEMENT);
    ReplaceAll(fileName, "\\", URL_FILENAME_REPLACEMENT);
    localFilePath = _dataPath + fileName;
    streamingFilePath = _streamingPath + fileName;
    _persistantHeaderInfoFilePath = HeaderInfoPath(localFilePath);
    _streamingHeaderInfoFilePath = HeaderInfoPath(streamingFilePath);
}

std::string DownloadRequest::HeaderInfoPath(const std::string& downloadPath) {
    const std::size_t dot = downloadPath.rfind('.');
    const std::size_t slash = downloadPath.rfind('/');
    // A dot counts only behind the last slash, so a dotted folder is not cut: "/d.1/pic" becomes
    // "/d.1/pic_headerInfo.txt", while "/d/pic.png" becomes "/d/pic_headerInfo.txt".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? downloadPath.substr(0, dot) : downloadPath) + HEADER_INFO_SUFFIX;
}

// Set the type before download(): the body handler is chosen from it when an attempt is sent, and
// it is read again when the body arrives.
void DownloadRequest::SetAssetType(EDownloadAssetType type) {
    Log::Info(std::string("[DownloadRequest] Asset type expected: ") + EDownloadAssetTypeName(type));
    _assetTypeExpected = type;
}

std::string DownloadRequest::ToString() const {
    return requestName.empty() ? "DownloadRequest [" + _requestURL + "]" : "DownloadRequest [" + requestName + "]";
}

void DownloadRequest::DebugLog(const std::string& message) const {
    // Verbose logging includes the plain debug lines, so doVerboseDebug alone is enough to see
    // both.
    if (doDebug || doVerboseDebug) Log::Info(LOG_PREFIX + message);
}

void DownloadRequest::VerboseLog(const std::string& message) const {
    if (doVerboseDebug) Log::Info(LOG_PREFIX + message);
}

// ---- readings

bool DownloadRequest::hasLocalFile() const { return Files::Exists(localFilePath); }
bool DownloadRequest::hasLocalHeaderFile() const { return Files::Exists(_persistantHeaderInfoFilePath); }
bool DownloadRequest::hasLocalStreamingFile() const { return Files::Exists(streamingFilePath); }
bool DownloadRequest::hasLocalStreamingHeaderFile() const { return Files::Exists(_streamingHeaderInfoFilePath); }

platform::SceneObject* DownloadRequest::_pDriver() const { return _driver.get(); }

std::string DownloadRequest::_pResponseString() const {
    if (!_request || !_request->IsDone() || _request->IsNetworkError() || _request->IsHttpError()) return {};
    return _request->Text();
}

std::vector<std::uint8_t> DownloadRequest::_pResponseBytes() const {
    if (!_request || !_request->IsDone() || _request->IsNetworkError() || _request->IsHttpError()) return {};
    const auto bytes = _request->Bytes();
    return {bytes.begin(), bytes.end()};
}

float DownloadRequest::_pDecimalProgress() const { return _request ? _request->DownloadProgress() : 0.0f; }

std::string DownloadRequest::_pErrorString() const {
    // The timer keeps its value after an attempt ends, until the next ResetProgress, so a stall
    // can still be reported from the fail callback.
    if (IsTimedOut()) return "Download request timed out";
    if (!_request) return {};
    // A body that arrived but could not be used has its reason with the handler.
    if (_request->Error().empty())
        if (platform::DownloadHandler* handler = _request->Handler(); handler && !handler->Error().empty())
            return handler->Error();
    return _request->Error();
}

bool DownloadRequest::_pIsCacheInDate() const {
    // A period of zero or less is never in date, which is how the -1 from ParseCacheTimeout forces
    // a new fetch. Otherwise the copy expires exactly at download time plus period.
    return _cacheTimeout.ticks > 0 && platform::DeviceClock::Now() < _downloadTime + _cacheTimeout;
}

// Entries a=1 and b=2 give the URL followed by "?a=1&b=2". The transfer itself does not use this
// text; StartRemoteAttempt posts the same entries as form fields.
std::string DownloadRequest::_pRequestURLWithFormData() const {
    std::string url = _requestURL;
    for (std::size_t i = 0; i < formData.size(); ++i)
        url += (i == 0 ? "?" : "&") + formData[i].key + "=" + formData[i].value;
    return url;
}

std::string DownloadRequest::FindFormData(const std::string& key, const std::string& defaultValue) const {
    // With duplicate keys the first entry wins.
    for (const FormDataEntry& entry : formData)
        if (entry.key == key) return entry.value;
    return defaultValue;
}

const std::string* DownloadRequest::FindHeader(const std::string& name) const {
    // HTTP header names carry no case; servers send "Date", the stored files may say "DATE".
    for (const auto& [key, value] : _responseHeaders)
        if (EqualsIgnoringCase(key, name)) return &value;
    return nullptr;
}

// ---- IWebRequest

void DownloadRequest::Add_pOnResult(ResultListener listener) {
    // The listener goes on both events, so it is told of either outcome and has to read the
    // request's status to tell them apart.
    onSuccessCallBack.Add([listener](DownloadRequest& r) { listener(r); });
    onFailCallback.Add([listener](DownloadRequest& r) { listener(r); });
}

void DownloadRequest::Remove_pOnResult(const ResultListener&) {
    throw std::logic_error("DownloadRequest: removing a result listener is not implemented");
}

// ---- starting

void DownloadRequest::preProcessRequest() {
    // Set before download() is called again, or download() would come straight back to this hook
    // without end.
    _hasPreprocessed = true;
    download();
}

void DownloadRequest::onPreProcessComplete() {
    _hasPreprocessed = true;
    download();
}

// An override that never reaches success() leaves the request without a callback and its driver
// still stepping.
void DownloadRequest::postProcessResponse() { success(); }

void DownloadRequest::onPostProcessComplete() { success(); }

void DownloadRequest::download() {
    // The hook calls download() again when it is ready, so the choice of place below waits for it.
    if (!_hasPreprocessed) {
        preProcessRequest();
        return;
    }
    // Each place gets its own full set of retries, since moving on to the next place passes
    // through here.
    numAttempts = 0;
    DebugLog("Starting download...");
    // The persistent copy comes first and is the only one checked on disk beforehand. A missing
    // packaged copy shows itself as a failed transfer, after which fail() moves the search on.
    if (doLocalDownload && hasLocalFile()) {
        DebugLog("Downloading local file.");
        StartLocalAttempt();
    } else if (hasTriedStreamingAssets || !doLocalDownload) {
        if (!doRemoteDownload) {
            // REMOTE is the starting value, so without this a request that was not allowed on the
            // network would report a remote location.
            if (_downloadLocation == DownloadLocation::REMOTE) _downloadLocation = DownloadLocation::LOCAL_PERSISTANT;
            DebugLog("Unable to download local file.");
            fail();
            return;
        }
        if (doLocalDownload) {
            DebugLog("File locations [" + localFilePath + "] and [" + streamingFilePath +
                     "] were checked for existing asset and none were found.");
            DebugLog("No local copy of asset [" + requestName + "] exists. Starting download from [" + _requestURL +
                     "]");
        } else {
            DebugLog("Forcing new download from [" + _requestURL + "]");
        }
        StartRemoteAttempt();
    } else {
        DebugLog("Downloading local file from streaming assets");
        StartLocalAttempt();
    }
}

// Without this, stall time left from an earlier transfer would count against the next one and
// could end it in its first frames.
void DownloadRequest::ResetProgress() {
    _lastBytes = 0;
    _timeoutTimer = 0;
}

void DownloadRequest::EnsureDriver() {
    // Retries and changes of place keep the driver they already have.
    if (_driver) return;
    platform::SceneObject* driver = platform::SceneObject::Create("Download [" + fileName + "]");
    auto* forwarder = driver->AddComponent<UpdateForwarder>();
    // The step holds only a weak pointer, so it does not keep the flag alive. Once the request is
    // destroyed, the lock fails and the captured this is not touched.
    std::weak_ptr<bool> alive = _alive;
    forwarder->OnUpdateFunction = [this, alive] {
        if (auto a = alive.lock(); a && *a) UpdateDownload();
    };
    _driver = driver;
}

void DownloadRequest::DestroyDriver() {
    if (!_driver) return;
    // The step function is cleared first, so the forwarder has nothing left to call however long
    // the object takes to go.
    if (auto* forwarder = _driver->GetComponent<UpdateForwarder>()) forwarder->OnUpdateFunction = nullptr;
    platform::Destroy(_driver.get());
    _driver = nullptr;
}

void DownloadRequest::StartLocalAttempt() {
    _currentStatus = DownloadStatus::DOWNLOADING;
    ResetProgress();
    // Decided anew at each attempt, so a retry turns to the persistent copy if one exists by then.
    _downloadLocation = hasLocalFile() ? DownloadLocation::LOCAL_PERSISTANT : DownloadLocation::LOCAL_STREAMING;
    EnsureDriver();
    // The packaged copy is a plain folder here (no "jar:" archive URL as inside an APK).
    const std::string url = FileHelper::AddLocalFileUrlScheme(
        _downloadLocation == DownloadLocation::LOCAL_PERSISTANT ? localFilePath : streamingFilePath);
    DebugLog("Downloading from Local file path [" + url + "]");
    SendPlatformRequest(HttpRequest::Get(url), _assetTypeExpected);
}

void DownloadRequest::StartRemoteAttempt() {
    ResetProgress();
    _currentStatus = DownloadStatus::DOWNLOADING;
    _downloadLocation = DownloadLocation::REMOTE;
    EnsureDriver();
    std::shared_ptr<HttpRequest> request;
    // Form fields take precedence over _postData; with both set, the raw body is not sent. With
    // neither, the request is a plain GET.
    if (!formData.empty()) {
        HttpRequest::FormFields fields;
        for (const FormDataEntry& entry : formData) fields.emplace_back(entry.key, entry.value);
        request = HttpRequest::Post(_requestURL, fields);
    } else if (!_postData.empty()) {
        request = HttpRequest::PostRaw(_requestURL, _postData, "application/json");
    } else {
        request = HttpRequest::Get(_requestURL);
    }
    // Has to come before SendPlatformRequest, which sends at once. Local attempts do not carry
    // these headers.
    for (const auto& [name, value] : formHeaders) request->SetRequestHeader(name, value);
    SendPlatformRequest(std::move(request), _assetTypeExpected);
    DebugLog("Request sent [" + _requestURL + "]");
}

void DownloadRequest::SendPlatformRequest(std::shared_ptr<HttpRequest> request, EDownloadAssetType type) {
    // Drops the earlier attempt's transfer and texture, so a result read later cannot come from
    // it.
    if (_request) _request->Dispose();
    _texture.reset();
    _downloadLibraryUsed = _downloadLibrary;
    // A bundle is read straight from the body only when no copy is to be kept. With caching on it
    // falls through to plain bytes, which WriteDownload stores and TakeBundle reads.
    if (type == EDownloadAssetType::ASSET_BUNDLE && !doCacheDownload) {
        _handlerUsed = EHandler::BUNDLE;
        request->SetDownloadHandler(std::make_shared<BundleHandler>());
    } else if (type == EDownloadAssetType::TEXTURE) {
        _handlerUsed = EHandler::TEXTURE;
        request->SetDownloadHandler(std::make_shared<TextureHandler>());
    } else {
        _handlerUsed = EHandler::BYTES;
    }
    // _handlerUsed must match the handler set on this request, because the casts made on
    // completion rely on it.
    _request = std::move(request);
    _request->Send();
}

// ---- per frame

void DownloadRequest::UpdateDownload() {
    // Steady frames allocate nothing: the line is only built when it is wanted.
    if (doVerboseDebug)
        VerboseLog(std::string("Updating [") + DownloadLocationName(_downloadLocation) + "] download using [" +
                   EDownloadLibraryName(_downloadLibraryUsed) + "]. Current status [" +
                   DownloadStatusName(_currentStatus) + "]");
    // The header file is fetched after the body has succeeded, when the status is no longer
    // DOWNLOADING. If finishing it starts a new download, that one gets its first step below in
    // this same frame.
    if (_headerRequest) UpdateHeaderRequest();
    if (_currentStatus == DownloadStatus::DOWNLOADING) {
        UpdatePlatformRequest();
        _onUpdateDownload.Raise();
    }
}

// Counts how long progress has stood still. Progress is cut to steps of a thousandth of a percent:
// 0.5 gives 50000, logged as 50%. Any change of step restarts the timer, so a slow transfer that
// keeps moving does not time out. A negative _requestTimeout turns the limit off.
bool DownloadRequest::UpdateTimeout(float progress) {
    const int value = static_cast<int>(std::floor(progress * 100000.0f));
    if (value == _lastBytes) {
        _timeoutTimer += platform::Time::unscaledDeltaTime();
        if (doVerboseDebug) VerboseLog(fmt::format("Updating timeout [{:.1f}/{}]", _timeoutTimer, _requestTimeout));
    } else {
        _timeoutTimer = 0;
        if (doVerboseDebug) VerboseLog(fmt::format("Updating progress [{}%]", value / 1000));
    }
    _lastBytes = value;
    return IsTimedOut();
}

void DownloadRequest::UpdatePlatformRequest() {
    if (!_request) {
        if (_currentStatus == DownloadStatus::DOWNLOADING) {
            _currentStatus = DownloadStatus::FAILED;
            DebugLog("Download became null.");
            fail();
        } else {
            _currentStatus = DownloadStatus::NOT_DOWNLOADING;
        }
        return;
    }
    const bool timedOut = UpdateTimeout(_request->DownloadProgress());
    const bool done = _request->IsDone();
    const bool inError = done && (_request->IsNetworkError() || _request->IsHttpError());
    if (!timedOut && !done) return;

    // A transfer that completes in the very frame its time runs out counts as done and is judged
    // by its result.
    if (timedOut && !done) {
        _request->Abort();
        AttemptFailed(fmt::format("Timed out after [{}] seconds.", _requestTimeout));
        return;
    }
    // Checked before the body is looked at, so an error page is not taken for the resource.
    if (inError) {
        AttemptFailed("Error [" + _request->Error() + "]");
        return;
    }
    // A body that arrived whole but could not be used (not an image, a damaged bundle) is
    // a failed attempt, never a good copy.
    if (platform::DownloadHandler* handler = _request->Handler(); handler && !handler->IsFinished()) {
        AttemptFailed("Error [" + handler->Error() + "]");
        return;
    }

    _hasBeenDownloaded = true;
    DebugLog(fmt::format("Download complete. Response code [{}]", _request->ResponseCode()));
    // Must precede WriteHeaderInfo, which stores these headers, and success(), which reads the
    // date and freshness from them.
    CopyResponseHeaders();
    // The cast holds because _handlerUsed is set together with the handler in SendPlatformRequest.
    if (_handlerUsed == EHandler::TEXTURE) _texture = static_cast<TextureHandler*>(_request->Handler())->texture;
    std::string bundleError;
    // Reading the bundle before anything is written keeps a damaged one from being stored; the
    // attempt is retried instead.
    if (_assetTypeExpected == EDownloadAssetType::ASSET_BUNDLE && !TakeBundle(bundleError)) {
        _hasBeenDownloaded = false;
        AttemptFailed("Error [" + bundleError + "]");
        return;
    }
    // Has to stand before the write, or a part of the resource would be kept as the whole.
    if (_request->ResponseCode() == 206) {
        AttemptFailed("Download had response code 206 ( partial content )");
        return;
    }
    // Off by default, since a genuine 8x8 image would be refused too. It applies only to requests
    // for a texture, as _texture is empty otherwise.
    if (doFail8x8Textures && _texture && _texture->width() == 8 && _texture->height() == 8) {
        AttemptFailed("Download had 8x8 pixel texture. Assuming failed/corrupt download.");
        return;
    }
    // The order is body, header file, mount, and the first failure skips the rest, so no new
    // header file is written for a body that could not be stored. Such a failure goes directly to
    // fail() without a retry of the transfer.
    if ((_handlerUsed != EHandler::BUNDLE && !WriteDownload()) || !WriteHeaderInfo() ||
        (_bundle && !_bundle->Mount(_dataPath + BUNDLE_FOLDER + fileName))) {
        _hasEncounteredFatalError = true;
        _currentStatus = DownloadStatus::ERROR;
        fail();
        return;
    }
    // Set before the hook, because ReadDateAndFreshness does nothing in any other status.
    _currentStatus = DownloadStatus::SUCCEEDED;
    postProcessResponse();
}

// Fills _bundle from the handler that already read it, or else from the raw bytes. Only the second
// way can put a reason in error; a handler that failed was caught before this call.
bool DownloadRequest::TakeBundle(std::string& error) {
    if (_handlerUsed == EHandler::BUNDLE) {
        _bundle = static_cast<BundleHandler*>(_request->Handler())->bundle;
    } else {
        _bundle = platform::ContentBundle::Read(_request->Bytes(), _requestURL, error);
    }
    return _bundle != nullptr;
}

// With maxAttempts at 3, the counter lets three retries follow the first try, so a place is tried
// four times before the request gives up on it.
void DownloadRequest::AttemptFailed(const std::string& message) {
    DebugLog(message);
    if (numAttempts < maxAttempts) {
        Retry();
    } else {
        _currentStatus = DownloadStatus::FAILED;
        fail();
    }
}

void DownloadRequest::Retry() {
    DebugLog("Retrying download...");
    ++numAttempts;
    // A retry stays with the kind of place that failed; only fail() and success() move the search
    // on.
    if (_downloadLocation == DownloadLocation::REMOTE) StartRemoteAttempt();
    else StartLocalAttempt();
}

// For a caller that finds the content unusable after success. It draws on the retries left from
// the same download, and the new attempt makes its own driver, since success() removed the old
// one.
void DownloadRequest::FailedExternalVarification() {
    DebugLog("Download has failed external verification.");
    if (numAttempts < maxAttempts) {
        Retry();
    } else {
        _currentStatus = DownloadStatus::FAILED;
        fail();
    }
}

void DownloadRequest::CopyResponseHeaders() {
    // Headers from an earlier attempt or place must not mix with those of this response.
    _responseHeaders.clear();
    for (const auto& [name, value] : _request->ResponseHeaders()) {
        bool seen = false;
        // Of names spelled exactly alike, the first is kept. Names that differ only in case both
        // stay, and FindHeader then returns the earlier one.
        for (const auto& kept : _responseHeaders) seen = seen || kept.first == name;
        if (!seen) _responseHeaders.emplace_back(name, value);
    }
}

// ---- the copy on disk

bool DownloadRequest::EnsureDataPath() {
    // Both writers call this first, as the folder may not exist before the first download. A false
    // result ends the request as a fatal error.
    if (Files::DirectoryExists(_dataPath)) return true;
    DebugLog("Directory [" + _dataPath + "] did not exist, attempting to Create.");
    if (Files::CreateDirectory(_dataPath)) return true;
    Log::Error(std::string(LOG_PREFIX) + "Failed to Create directory, EXEPTION: cannot create " + _dataPath);
    return false;
}

bool DownloadRequest::WriteDownload() {
    // True also means there was nothing to write: a local copy is already on disk, or caching is
    // off.
    if (_downloadLocation != DownloadLocation::REMOTE || !doCacheDownload) return true;
    DebugLog("Download complete. Writing download to file [" + localFilePath + "]");
    if (!EnsureDataPath()) return false;
    if (Files::WriteAllBytesAtomic(localFilePath, _request->Bytes())) return true;
    Log::Error(std::string(LOG_PREFIX) + "Failed to write download [" + requestName +
               "] to file! Error [cannot write " + localFilePath + "]");
    return false;
}

std::string DownloadRequest::BuildHeaderInfoText(const Headers& headers) {
    // Quotes and backslashes inside names and values (an ETag is quoted) are escaped, so
    // that reading the file back pairs every name with its own value.
    auto escape = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out;
    };
    // Writes one "name":"value" pair per line between braces, separated by commas.
    std::string text = "{";
    for (const auto& [name, value] : headers)
        text += std::string(NEW_LINE) + TAB + QUOTE + escape(name) + "\":\"" + escape(value) + QUOTE + ",";
    // Removes the comma after the last pair. With no headers it takes the opening brace instead,
    // and ParseHeaderInfoText still reads the remainder as no headers.
    text.pop_back();
    text += std::string(NEW_LINE) + "}";
    return text;
}

// Collects the quoted strings in order and pairs them up, ignoring the colons and commas between
// them. So "Age":"5" gives the strings Age and 5 and then one header.
DownloadRequest::Headers DownloadRequest::ParseHeaderInfoText(const std::string& text, std::string* stripped) {
    std::string plain;
    std::vector<std::string> strings;
    bool inQuote = false;
    bool escaped = false;
    std::string current;
    for (char c : text) {
        // Inside quotes every character belongs to the string, so a brace or tab in a value
        // survives.
        if (inQuote) {
            plain += c;
            // The character after a backslash is taken literally, which undoes the escaping of
            // BuildHeaderInfoText and keeps an escaped quote from ending the string.
            if (escaped) {
                current += c;
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == QUOTE) {
                inQuote = false;
                strings.push_back(std::move(current));
                // A moved-from string has an unspecified value, so it is emptied before the next
                // one is collected.
                current.clear();
            } else {
                current += c;
            }
            continue;
        }
        if (c == RETURN || c == NEW_L || c == TAB || c == '{' || c == '}') continue;
        plain += c;
        if (c == QUOTE) inQuote = true;
    }
    if (stripped) *stripped = plain;
    Headers headers;
    // A last name without a value is dropped: three strings give one header.
    for (std::size_t i = 0; i + 1 < strings.size(); i += 2) headers.emplace_back(strings[i], strings[i + 1]);
    return headers;
}

bool DownloadRequest::WriteHeaderInfo() {
    // As with the body, having nothing to store counts as success.
    if (_downloadLocation != DownloadLocation::REMOTE || !doCacheHeaderInfo) return true;
    const std::string text = BuildHeaderInfoText(_responseHeaders);
    DebugLog("Header info save location [" + _persistantHeaderInfoFilePath + "]");
    if (!EnsureDataPath()) return false;
    if (Files::WriteAllTextAtomic(_persistantHeaderInfoFilePath, text)) return true;
    Log::Error(std::string(LOG_PREFIX) + "Failed to write header info to file! Error [cannot write " +
               _persistantHeaderInfoFilePath + "]");
    return false;
}

// ---- the local header file

void DownloadRequest::UpdateHeaderRequest() {
    // FinishHeaderRequest releases this object, so it has to be the last step of each branch; the
    // reference must not be used after it.
    HttpRequest& request = *_headerRequest;
    const bool timedOut = UpdateTimeout(request.DownloadProgress());
    // A header file that cannot be read does not fail the request. The body is already there, and
    // success() goes on with whatever headers it has.
    if (request.IsDone() && (request.IsNetworkError() || request.IsHttpError())) {
        DebugLog("local header file download failed. Error [" + request.Error() + "]");
        FinishHeaderRequest();
    } else if (timedOut && !request.IsDone()) {
        DebugLog("local header file download failed. Timed out.");
        FinishHeaderRequest();
    } else if (request.IsDone()) {
        const std::string& text = request.Text();
        if (text.empty()) {
            DebugLog("local header file download succeeded but was empty!");
        } else {
            std::string stripped;
            const Headers stored = ParseHeaderInfoText(text, &stripped);
            DebugLog("Local header file downloaded. [" + stripped + "]");
            // Stored headers only fill gaps: a name the response already has, in any case, keeps
            // its value.
            for (const auto& [name, value] : stored)
                if (!FindHeader(name)) _responseHeaders.emplace_back(name, value);
        }
        FinishHeaderRequest();
    }
}

void DownloadRequest::FinishHeaderRequest() {
    _headerRequest->Dispose();
    // Cleared before success() runs, so UpdateDownload does not step a finished request if
    // success() starts another download.
    _headerRequest.reset();
    DestroyDriver();
    success();
}

// ---- results

platform::TimeSpan DownloadRequest::ParseCacheTimeout(const std::string& cacheControl) {
    bool set = false;
    platform::TimeSpan period = platform::TimeSpan::FromSeconds(-1);
    for (const std::string& item : Split(cacheControl, ',')) {
        // Searches within the item because the split leaves spaces in place: "public,
        // max-age=3600" yields " max-age=3600", whose second half is the number.
        if (item.find(MAX_AGE_KEY) != std::string::npos) {
            const std::vector<std::string> parts = Split(item, '=');
            if (parts.size() == 2) {
                std::int32_t seconds = 0;
                // An unreadable number is treated like 0 and so becomes -1, a copy that is not in
                // date.
                if (!platform::TryParseInt(parts[1], seconds)) seconds = 0;
                if (seconds == 0) seconds = -1;
                period = platform::TimeSpan::FromSeconds(seconds);
                set = true;
            }
        } else if (item.find("no-cache") != std::string::npos || item.find("no-store") != std::string::npos) {
            period = platform::TimeSpan::FromSeconds(-1);
            set = true;
        }
    }
    return set ? period : platform::TimeSpan::FromSeconds(-1);
}

void DownloadRequest::ReadDateAndFreshness() {
    if (_currentStatus != DownloadStatus::SUCCEEDED) return;
    // The flags make each value be worked out once per download; ClearFlags lets the next place be
    // judged afresh.
    if (!_hasDLDateBeenSet) {
        _hasDLDateBeenSet = true;
        if (const std::string* date = FindHeader(DATE_KEY)) {
            platform::DateTime utc;
            // An unreadable date becomes the earliest possible time, so a usual max-age has long
            // run out and the copy counts as stale.
            _downloadTime =
                platform::TryParseHttpDateGeneral(*date, utc) ? utc.ToLocalTime() : platform::DateTime::MinValue();
        } else {
            // Without a date the period starts now.
            _downloadTime = platform::DeviceClock::Now();
        }
    }
    if (!_hasCacheTimeoutBeenSet) {
        _hasCacheTimeoutBeenSet = true;
        if (const std::string* cacheControl = FindHeader(CACHE_CONTROL_KEY)) {
            _cacheTimeout = ParseCacheTimeout(*cacheControl);
        } else {
            _cacheTimeout = platform::TimeSpan();
            // A copy whose headers name no period is accepted as it is, because success() checks
            // freshness only while this switch is on.
            doUseCacheTimeout = false;
        }
    }
}

// Makes the next download() start over, including the preProcessRequest hook.
void DownloadRequest::ClearFlags() {
    hasTriedStreamingAssets = false;
    _hasPreprocessed = false;
    _hasDLDateBeenSet = false;
    _hasCacheTimeoutBeenSet = false;
    _hasBeenDownloaded = false;
    _hasEncounteredFatalError = false;
}

// Stops the per-frame steps and resets the flags; the last response, its headers and the status
// stay readable.
void DownloadRequest::ClearDownload() {
    DestroyDriver();
    ClearFlags();
}

void DownloadRequest::success() {
    if (doLocalHeaderInfo && !_hasCheckedForLocalHeaderInfo && _downloadLocation != DownloadLocation::REMOTE) {
        // Set before the fetch, so the second call, made by FinishHeaderRequest, passes this
        // branch and judges the copy.
        _hasCheckedForLocalHeaderInfo = true;
        ResetProgress();
        EnsureDriver();
        const std::string url = FileHelper::AddLocalFileUrlScheme(_downloadLocation == DownloadLocation::LOCAL_STREAMING
                                                                      ? _streamingHeaderInfoFilePath
                                                                      : _persistantHeaderInfoFilePath);
        DebugLog("Fetching local header info from [" + url + "]");
        _headerRequest = HttpRequest::Get(url);
        _headerRequest->Send();
        return;
    }
    // Must come before the branches below, which depend on the period and on doUseCacheTimeout,
    // both of which it may change.
    ReadDateAndFreshness();
    const bool isLocal = _downloadLocation != DownloadLocation::REMOTE;
    if (_downloadLocation == DownloadLocation::LOCAL_STREAMING && doUseCacheTimeout && !_pIsCacheInDate()) {
        DebugLog("Streaming assets copy was out of date. Checking persistant location");
        DestroyDriver();
        ClearFlags();
        // Set after ClearFlags, which resets it. download() then skips the packaged copy and uses
        // the persistent one or, failing that, the remote URL.
        hasTriedStreamingAssets = true;
        download();
    } else if (isLocal && doUseCacheTimeout && !_pIsCacheInDate()) {
        DebugLog("Locally cached copy was out of date. Downloading remotely");
        DestroyDriver();
        ClearFlags();
        // Sends download() past both local places. The two switches stay off on this object, so
        // later downloads skip local copies too until a caller turns them on again.
        doLocalDownload = false;
        doLocalHeaderInfo = false;
        download();
    } else {
        // Remote results arrive here whatever their period, since freshness is only asked of local
        // copies. The driver goes before the callback, so a listener may start a new download
        // without losing that one's driver.
        DestroyDriver();
        onSuccessCallBack.Raise(*this);
    }
}

void DownloadRequest::fail() {
    // Failing on the packaged copy is not final. The flag makes download() go on to the next place
    // and keeps this branch from repeating.
    if (!hasTriedStreamingAssets && _downloadLocation == DownloadLocation::LOCAL_STREAMING) {
        hasTriedStreamingAssets = true;
        download();
        return;
    }
    DebugLog("Request failed [" + _pErrorString() + "]");
    // Removed before the callback for the same reason as in success(): a listener may start again
    // at once.
    DestroyDriver();
    onFailCallback.Raise(*this);
}
