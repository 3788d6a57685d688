#pragma once
// Turns a string into a longer string of lower-case letters and back, so that form data sent
// to a server does not read as plain text to a casual eye. It is a keyed substitution of our
// own, NOT a cipher: anyone holding a scrambled text and the (shipped) key reads it, and even
// without the key the scheme falls to a glance. Never use it to protect a secret.
//
// The format, for a text of n 16-bit code units:
//   1. for g = 0 .. n-1, the unit at n-1-g plus g plus ADDEND as four upper-case hex digits;
//   2. one random hex digit before the digits at 2, 5, 8, ... (4n + floor(4n/3) digits);
//   3. the whole sequence reversed;
//   4. every hex digit of value v replaced by the key's letter at v.
// Decryption undoes the four steps and refuses, with a BasicEncryptionError, a text that
// cannot have come out of them with that key (a letter outside the key, a length no text
// scrambles to, a group that decodes to no character).
//
// Three forms: EncryptImmediateFast/DecryptImmediateFast on character buffers (any key),
// encryptImmediate built by concatenation (default key; the same text as the fast form for
// the same random digits), and encrypt/decrypt, which spread the same work over frames on
// the one shared component and report through a completion; only one of those runs at a
// time. The default key is a setting (SetDefaultKey, or the authored _keyDefault of a
// BasicEncryption placed in a scene); a peer that unscrambles our texts needs the same key
// and ADDEND. Main thread only.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/scene/scene_object.h"
#include "platform/time/routine.h"

namespace QuarroEngine::SaveData {

// Raised by decryption given a text that is not a scrambled text of the key used.
class BasicEncryptionError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class BasicEncryption : public platform::Component {
public:
    static constexpr const char* LOG_TAG = "[BasicEncryption] ";
    static constexpr const char* OBJECT_NAME = "BasicEncryption";
    // The default key unless a setting changes it: 16 distinct lower-case letters, the
    // letter at v standing for the hex digit of value v.
    static constexpr const char* DEFAULT_KEY = "kbtqmzcwrgjlhxdp";
    static constexpr const char* bases = "0123456789ABCDEF";
    // Added to every character code on the way in, taken off on the way out.
    static constexpr std::int32_t ADDEND = 7;
    // Items the resumable form handles per frame; callers take longer texts as the reason
    // to use it.
    static constexpr std::int32_t CHARACTER_THRESHOLD = 200;

    using ReturnFunction = std::function<void(const std::string& result)>;

    // ---- the default key (class-wide)
    static const std::string& keyDefault();
    // Replaces the default key; refused with an error (and the key kept) when it is not a
    // valid key.
    static bool SetDefaultKey(const std::string& key);
    static bool IsEncryptionKeyValid(std::string_view key);

    // The shared component; made (on an object that survives scene loads) when there is none.
    static BasicEncryption* Instance();

    // ---- immediate forms; an empty keyOverride means the default key. An invalid key is
    // an error: encryption then gives "" (nothing sent in the clear), decryption throws.
    static std::string EncryptImmediateFast(std::string_view input, std::string_view keyOverride = {});
    static std::string DecryptImmediateFast(std::string_view input, std::string_view keyOverride = {});
    std::string encryptImmediate(std::string_view input);

    // ---- the resumable form (default key). Refused while one runs: the completion then gets
    // the input back at once. A text that does not decrypt completes with "".
    void encrypt(std::string input, ReturnFunction onEncryptionComplete);
    void decrypt(std::string input, ReturnFunction onDecryptionComplete);
    bool _pIsBusy() const { return _isBusy; }
    // The routines themselves; they report to the shared component's pending completion.
    static platform::Routine Encrypt(std::string input);
    static platform::Routine Decrypt(std::string input);
    void encrpytionComplete(const std::string& returnString);
    void decrpytionComplete(const std::string& returnString);

    // ---- the steps, for the forms above
    // Group `idx`: the unit at input.size()-1-idx plus idx plus ADDEND, as four hex digits.
    static std::string GetEncryptedHexString(std::u16string_view input, int idx);
    // The character group `idx` (from the start of the kept digits) stands for.
    static char16_t GetDecryptedHexString(std::string_view input, int idx);
    // The character at output position `idx` of `charCount`, read from its group counted
    // from the end of the buffer.
    static char16_t GetDecryptedHexString2(const char* buffer, int charCount, int idx);

    void OnCreate() override;
    void OnDestroy() override;

    static void Describe(platform::TypeBuilder<BasicEncryption>& t);

    ReturnFunction returnOnEncryptionComplete;
    ReturnFunction returnOnDecryptionComplete;

private:
    // Authored: replaces the default key when this component is created (empty: keep it).
    std::string _keyDefault;
    bool _isBusy = false;
};

}  // namespace QuarroEngine::SaveData
