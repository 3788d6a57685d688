/*
 * Scrambles or unscrambles marked form fields in two ways. The object form is a chain of callbacks
 * over one shared Run: NextMarked finds a field, ScrambleField does its key and then its value
 * through Scramble, and the value's callback goes back to NextMarked. Run::changeIndex holds the
 * position in that chain. The static pair changes a list directly, and DecryptImmediate finds a
 * packed field only under the name that EncryptImmediate was given.
 */
#include "framework/net/form_data_encryption.h"

#include <algorithm>
#include <utility>

#include "framework/savedata/basic_encryption.h"
#include "platform/core/log.h"
#include "platform/text/url.h"
#include "platform/text/utf.h"

using QuarroEngine::SaveData::BasicEncryption;
using QuarroEngine::SaveData::BasicEncryptionError;
using QuarroEngine::SaveData::SimpleDataSerializer;

// The parser is built on first use and shared by its callers from then on.
SimpleDataSerializer& FormDataEncryption::_queryStringParser() {
    static SimpleDataSerializer parser('&', '=', std::nullopt);
    return parser;
}

// ---- the run over frames

FormDataEncryption::FormDataEncryption(std::shared_ptr<DownloadRequest> request, CompleteAction onComplete)
        : _run(std::make_shared<Run>()) {
    _run->request = std::move(request);
    _run->onComplete = std::move(onComplete);
    // The member is tested because the parameter has been moved from. Without a request the run
    // never starts: changeIndex stays -1, isComplete stays false and onComplete is not called.
    if (!_run->request) {
        platform::Log::Error(std::string(LOG_TAG) + "No request to scramble the form data of");
        return;
    }
    // Short texts are scrambled within the call, so with no long field the whole run, onComplete
    // included, is over before the constructor returns.
    NextMarked(_run, 0);
}

// Takes the first marked field at or after from. With fields 1 and 3 of four marked, the calls
// come with from 0, 2 and 4, and the last one ends the run. A list with no marked field completes
// at once.
void FormDataEncryption::NextMarked(const std::shared_ptr<Run>& run, int from) {
    const auto& fields = run->request->formData;
    for (int i = from; i < static_cast<int>(fields.size()); ++i) {
        if (!fields[static_cast<std::size_t>(i)].doEncrypt) continue;
        run->changeIndex = i;
        ScrambleField(run);
        return;
    }
    // The state is set before the callback, so code called from it already sees a finished run.
    run->changeIndex = -1;
    run->isComplete = true;
    if (run->onComplete) run->onComplete(*run->request);
}

// Must be asked before a callback indexes formData: besides an empty result it catches an index
// that no longer fits, as when the list was shortened between frames. On failure isComplete stays
// false, which tells a stopped run from a finished one.
bool FormDataEncryption::Failed(const std::shared_ptr<Run>& run, const std::string& scrambled) {
    const auto& fields = run->request->formData;
    if (!scrambled.empty() && run->changeIndex >= 0 && run->changeIndex < static_cast<int>(fields.size())) return false;
    platform::Log::Error(std::string(LOG_TAG) + "Uh oh. Encryption failed!");
    run->changeIndex = -1;
    return true;
}

// The callbacks hold run by value, which keeps the request alive between frames. They look the
// entry up again by index, because a reference taken here would dangle if the vector had
// reallocated in the meantime.
void FormDataEncryption::ScrambleField(const std::shared_ptr<Run>& run) {
    const FormDataEntry& field = run->request->formData[static_cast<std::size_t>(run->changeIndex)];
    Scramble(field.key, [run](const std::string& key) {
        if (Failed(run, key)) return;
        FormDataEntry& entry = run->request->formData[static_cast<std::size_t>(run->changeIndex)];
        entry.key = key;
        Scramble(entry.value, [run](const std::string& value) {
            if (Failed(run, value)) return;
            run->request->formData[static_cast<std::size_t>(run->changeIndex)].value = value;
            NextMarked(run, run->changeIndex + 1);
        });
    });
}

// Calls then with the result, possibly before returning. A text of exactly the threshold length
// still counts as short.
void FormDataEncryption::Scramble(const std::string& text, Step then) {
    BasicEncryption* scrambler = BasicEncryption::Instance();
    // While another caller's long text is being scrambled the resumable form would hand this
    // text back as it is, and the field would go out in the clear: scramble it at once then.
    const bool isLong = platform::Utf16Length(text) > static_cast<std::size_t>(BasicEncryption::CHARACTER_THRESHOLD);
    if (isLong && !scrambler->_pIsBusy()) {
        scrambler->encrypt(text, std::move(then));
        return;
    }
    then(BasicEncryption::EncryptImmediateFast(text));
}

// ---- at once

void FormDataEncryption::EncryptImmediate(std::vector<FormDataEntry>& formData, std::string_view encryptionKeyOverride,
                                          std::string_view singleEncryptedEntryKey) {
    if (singleEncryptedEntryKey.empty()) {
        for (FormDataEntry& entry : formData) {
            if (!entry.doEncrypt) continue;
            entry.key = BasicEncryption::EncryptImmediateFast(entry.key, encryptionKeyOverride);
            entry.value = BasicEncryption::EncryptImmediateFast(entry.value, encryptionKeyOverride);
        }
        return;
    }
    // Keys are escaped as values are, so that a key holding "=" or "&" comes back whole;
    // a plain key reads the same either way.
    std::string packed;
    // Key "a=b" with value "1&2" is packed as "a%3Db=1%262&".
    for (const FormDataEntry& entry : formData)
        if (entry.doEncrypt) packed += platform::UrlEscape(entry.key) + "=" + platform::UrlEscape(entry.value) + "&";
    // A marked field adds at least "=&", so an empty text means that none was marked.
    if (packed.empty()) return;
    std::string scrambled = BasicEncryption::EncryptImmediateFast(packed, encryptionKeyOverride);
    if (scrambled.empty()) {
        // Nothing is sent in the clear, and nothing is lost: the fields stay as they were.
        platform::Log::Error(std::string(LOG_TAG) + "Uh oh. Encryption failed!");
        return;
    }
    // The plain fields go only now that their scrambled replacement exists.
    formData.erase(std::remove_if(formData.begin(), formData.end(), [](const FormDataEntry& e) { return e.doEncrypt; }),
                   formData.end());
    formData.emplace_back(std::string(singleEncryptedEntryKey), std::move(scrambled), true);
}

bool FormDataEncryption::DecryptImmediate(std::vector<FormDataEntry>& formData, std::string_view encryptionKeyOverride,
                                          std::string_view singleEncryptedEntryKey) {
    if (singleEncryptedEntryKey.empty()) {
        bool allDecrypted = true;
        for (FormDataEntry& entry : formData) {
            if (!entry.doEncrypt) continue;
            try {
                // Both texts are unscrambled into locals first, so a throw on the value cannot
                // leave a field with a plain key and a scrambled value.
                std::string key = BasicEncryption::DecryptImmediateFast(entry.key, encryptionKeyOverride);
                std::string value = BasicEncryption::DecryptImmediateFast(entry.value, encryptionKeyOverride);
                entry.key = std::move(key);
                entry.value = std::move(value);
            } catch (const BasicEncryptionError& e) {
                platform::Log::Error(std::string(LOG_TAG) + "Field [" + entry.key + "] left as it is: " + e.what());
                allDecrypted = false;
            }
        }
        return allDecrypted;
    }
    // The first field with the given name is taken, whether or not it is marked.
    auto packedAt = formData.end();
    for (auto it = formData.begin(); it != formData.end(); ++it) {
        if (it->key == singleEncryptedEntryKey) {
            packedAt = it;
            break;
        }
    }
    // No packed field means nothing to undo, which counts as success.
    if (packedAt == formData.end()) return true;
    std::string packed;
    try {
        packed = BasicEncryption::DecryptImmediateFast(packedAt->value, encryptionKeyOverride);
    } catch (const BasicEncryptionError& e) {
        platform::Log::Error(std::string(LOG_TAG) + "Field [" + packedAt->key + "] left as it is: " + e.what());
        return false;
    }
    // This has to come before the pairs are added, since emplace_back may invalidate packedAt. The
    // pairs are read from packed, which does not depend on the erased entry.
    formData.erase(packedAt);
    // Every pair ends with "&"; the empty part after the last one is no pair.
    std::string_view pairs = packed;
    if (!pairs.empty() && pairs.back() == '&') pairs.remove_suffix(1);
    if (pairs.empty()) return true;
    // Splitting comes before unescaping, so an escaped "&" or "=" inside a text does not cut it.
    // The fields are added at the end: a marked x before a plain y comes back after it.
    _queryStringParser().DeserializePairs(
        pairs, nullptr, [&formData](int, std::string_view key, QuarroEngine::SaveData::NullableText value) {
            formData.emplace_back(platform::UrlUnescape(key), platform::UrlUnescape(value.value_or("")), true);
        });
    return true;
}
