#pragma once
// Scrambles the form fields of a DownloadRequest before they are sent, and unscrambles
// fields received in the same form, with the string scrambler (BasicEncryption, which hides
// text from a casual eye and is no protection for secrets). Only fields marked doEncrypt
// are touched: either key and value of each, or all of them packed into one field
// ("key=value&" for each, keys and values URL-escaped) whose value is the scrambled text.
//
// The object form runs over frames: it scrambles the marked fields one after another, long
// texts with the scrambler's resumable form, and calls its completion with the request when
// the last one is done. A field that scrambles to nothing (an empty key or value) stops the
// run with an error; its completion is then never called. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/net/download_request.h"
#include "framework/savedata/simple_data_serializer.h"

class FormDataEncryption {
public:
    static constexpr const char* LOG_TAG = "[FormDataEncryption] ";

    using CompleteAction = std::function<void(DownloadRequest& request)>;

    // Starts scrambling the request's marked fields. The run keeps the request alive until
    // it ends, whether or not this object is kept.
    FormDataEncryption(std::shared_ptr<DownloadRequest> request, CompleteAction onComplete);

    DownloadRequest& request() const { return *_run->request; }
    // The field being scrambled, or -1 once the run has ended (or stopped on an error).
    int _changeIndex() const { return _run->changeIndex; }
    bool _pIsComplete() const { return _run->isComplete; }

    // Changes the list in place at once. An empty encryptionKeyOverride means the
    // scrambler's own key; an empty singleEncryptedEntryKey scrambles field by field.
    static void EncryptImmediate(std::vector<FormDataEntry>& formData, std::string_view encryptionKeyOverride = {},
                                 std::string_view singleEncryptedEntryKey = {});
    // The reverse. A field that does not unscramble is left as it was, with an error; false
    // then.
    static bool DecryptImmediate(std::vector<FormDataEntry>& formData, std::string_view encryptionKeyOverride = {},
                                 std::string_view singleEncryptedEntryKey = {});

    // "&" between pairs, "=" between key and value.
    static QuarroEngine::SaveData::SimpleDataSerializer& _queryStringParser();

private:
    struct Run {
        std::shared_ptr<DownloadRequest> request;
        CompleteAction onComplete;
        int changeIndex = -1;
        bool isComplete = false;
    };
    using Step = std::function<void(const std::string& scrambled)>;

    static void ScrambleField(const std::shared_ptr<Run>& run);
    static void Scramble(const std::string& text, Step then);
    static void NextMarked(const std::shared_ptr<Run>& run, int from);
    static bool Failed(const std::shared_ptr<Run>& run, const std::string& scrambled);

    std::shared_ptr<Run> _run;
};
