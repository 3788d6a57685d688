#include "framework/savedata/basic_encryption.h"

#include <algorithm>
#include <array>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/text/utf.h"

namespace QuarroEngine::SaveData {

namespace {

struct Shared {
    std::string keyDefault = BasicEncryption::DEFAULT_KEY;
    platform::Ref<BasicEncryption> instance;
};
Shared& State() { return platform::ResettingState<Shared>(); }

// A key as lookup tables both ways: digit value -> letter, byte -> digit value (-1: none).
struct KeyTable {
    std::array<char, 16> letter{};
    std::array<std::int8_t, 256> digit{};
};

bool MakeKeyTable(std::string_view key, KeyTable& table) {
    if (!BasicEncryption::IsEncryptionKeyValid(key)) return false;
    table.digit.fill(-1);
    for (int v = 0; v < 16; ++v) {
        table.letter[static_cast<std::size_t>(v)] = key[static_cast<std::size_t>(v)];
        table.digit[static_cast<unsigned char>(key[static_cast<std::size_t>(v)])] = static_cast<std::int8_t>(v);
    }
    return true;
}

// The key a caller asked for: the override, or the default when it is empty.
std::string_view ChosenKey(std::string_view keyOverride) {
    return keyOverride.empty() ? std::string_view(BasicEncryption::keyDefault()) : keyOverride;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The filler digits of one text, sixteen to a draw of the engine's random source. Every form
// takes them in the order they stand before the reversal, starting from a fresh draw, so the
// same random state gives the same text.
class FillerDigits {
public:
    int Next() {
        if (_left == 0) {
            _bits = platform::Random::NextBits();
            _left = 16;
        }
        --_left;
        const int digit = static_cast<int>(_bits & 0xFu);
        _bits >>= 4;
        return digit;
    }

private:
    std::uint64_t _bits = 0;
    int _left = 0;
};

// Each group holds 16 bits. Sums past them wrap, and decoding takes them off the same way,
// so long texts and the characters at the top of the 16-bit range come back as they were.
std::uint16_t GroupValue(int idx, char16_t unit) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(idx) + unit + BasicEncryption::ADDEND);
}
char16_t GroupCharacter(std::uint32_t value, int idx) {
    return static_cast<char16_t>((value - static_cast<std::uint32_t>(idx) - BasicEncryption::ADDEND) & 0xFFFFu);
}

// The text as 16-bit units; plain ASCII (the usual form field) skips the decoder.
std::u16string Units(std::string_view text) {
    std::u16string units(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) return platform::ToUtf16(text);
        units[i] = byte;
    }
    return units;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

[[noreturn]] void Fail(const std::string& why) {
    throw BasicEncryptionError(std::string(BasicEncryption::LOG_TAG) + "Can not decrypt: " + why);
}

// Every decoded text came from UTF-8, where a surrogate never stands alone: one that does
// shows a text scrambled with another key (or not scrambled at all).
std::string CheckedUtf8(const std::u16string& units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            ++i;
        } else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i])) {
            Fail("it does not decode to text (scrambled with another key?)");
        }
    }
    return platform::ToUtf8(units);
}

// Scrambled length for n characters, and the character count a scrambled length stands
// for (-1 when no text scrambles to that length: cut short, or not a scrambled text).
std::size_t ScrambledLength(std::size_t n) { return 4 * n + (4 * n) / 3; }
std::int64_t CharacterCount(std::size_t length) {
    // Filler digits sit at 2, 6, 10, ... of the unreversed sequence.
    const std::size_t kept = length - (length + 1) / 4;
    if (kept % 4 != 0 || ScrambledLength(kept / 4) != length) return -1;
    return static_cast<std::int64_t>(kept / 4);
}

void CheckLength(std::size_t length) {
    if (CharacterCount(length) < 0)
        Fail("no text scrambles to " + std::to_string(length) + " letters (cut short, or not a scrambled text)");
}

[[noreturn]] void FailLetter(char c, std::size_t index) {
    const auto byte = static_cast<unsigned char>(c);
    std::string shown(1, c);
    if (byte < 0x20 || byte >= 0x7F)
        shown = {'\\', 'x', BasicEncryption::bases[byte >> 4], BasicEncryption::bases[byte & 0xF]};
    Fail("'" + shown + "' at index " + std::to_string(index) + " is not a letter of the key");
}

// Names the first letter (from the start) that is not the key's, as the resumable form does.
[[noreturn]] void FailFirstForeignLetter(std::string_view input, const KeyTable& key) {
    for (std::size_t i = 0; i < input.size(); ++i)
        if (key.digit[static_cast<unsigned char>(input[i])] < 0) FailLetter(input[i], i);
    Fail("a letter is not a letter of the key");
}

// The resumable form pauses after item i whenever i is a multiple of the threshold.
bool IsPause(std::size_t i) { return i % static_cast<std::size_t>(BasicEncryption::CHARACTER_THRESHOLD) == 0; }

}  // namespace

// ---- key

const std::string& BasicEncryption::keyDefault() { return State().keyDefault; }

bool BasicEncryption::SetDefaultKey(const std::string& key) {
    if (!IsEncryptionKeyValid(key)) {
        // Keys stay out of the log: a refused one is likely a mistyped real one.
        platform::Log::Error(std::string(LOG_TAG) + "Refused a default key of " + std::to_string(key.size()) +
                             " characters: a key is 16 distinct lower-case letters; the key stays as it was");
        return false;
    }
    State().keyDefault = key;
    return true;
}

bool BasicEncryption::IsEncryptionKeyValid(std::string_view key) {
    if (key.size() != 16) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (key[i] < 'a' || key[i] > 'z') return false;
        if (key.substr(0, i).find(key[i]) != std::string_view::npos) return false;
    }
    return true;
}

// ---- the shared component

BasicEncryption* BasicEncryption::Instance() {
    auto& instance = State().instance;
    if (!instance) {
        platform::SceneObject* holder = platform::SceneObject::Create(OBJECT_NAME);
        platform::DontDestroyOnLoad(holder);
        instance = holder->AddComponent<BasicEncryption>();
    }
    return instance.get();
}

void BasicEncryption::Describe(platform::TypeBuilder<BasicEncryption>& t) {
    t.Field("_keyDefault", &BasicEncryption::_keyDefault);
}

void BasicEncryption::OnCreate() {
    // One placed in a scene is the shared one, unless another came first.
    if (!State().instance) State().instance = this;
    if (!_keyDefault.empty()) SetDefaultKey(_keyDefault);
}

void BasicEncryption::OnDestroy() {
    if (State().instance.get() == this) State().instance = nullptr;
}

// ---- steps

std::string BasicEncryption::GetEncryptedHexString(std::u16string_view input, int idx) {
    const std::uint16_t value = GroupValue(idx, input[input.size() - 1 - static_cast<std::size_t>(idx)]);
    std::string hex(4, '0');
    for (int nibble = 0; nibble < 4; ++nibble)
        hex[static_cast<std::size_t>(3 - nibble)] = bases[(value >> (4 * nibble)) & 0xF];
    return hex;
}

char16_t BasicEncryption::GetDecryptedHexString(std::string_view input, int idx) {
    const std::size_t start = 4 * static_cast<std::size_t>(idx);
    if (start + 4 > input.size()) Fail("group " + std::to_string(idx) + " is incomplete");
    std::uint32_t value = 0;
    for (std::size_t i = start; i < start + 4; ++i) {
        const int digit = HexValue(input[i]);
        if (digit < 0) FailLetter(input[i], i);
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return GroupCharacter(value, idx);
}

char16_t BasicEncryption::GetDecryptedHexString2(const char* buffer, int charCount, int idx) {
    const int group = charCount - 1 - idx;
    return GetDecryptedHexString(std::string_view(buffer, 4 * static_cast<std::size_t>(charCount)), group);
}

// ---- immediate forms

std::string BasicEncryption::EncryptImmediateFast(std::string_view input, std::string_view keyOverride) {
    KeyTable key;
    if (!MakeKeyTable(ChosenKey(keyOverride), key)) {
        platform::Log::Error(std::string(LOG_TAG) +
                             "Can not encrypt: the key given is not 16 distinct lower-case letters");
        return {};
    }
    const std::u16string units = Units(input);
    const std::size_t n = units.size();
    std::string out(ScrambledLength(n), '\0');
    // The digits go in from the back, so the sequence comes out reversed as it is written.
    char* w = out.data() + out.size();
    FillerDigits fillers;
    int untilFiller = 2;
    const auto put = [&](unsigned digit) {
        if (untilFiller == 0) {
            *--w = key.letter[static_cast<std::size_t>(fillers.Next())];
            untilFiller = 3;
        }
        *--w = key.letter[digit];
        --untilFiller;
    };
    for (std::size_t g = 0; g < n; ++g) {
        const unsigned value = GroupValue(static_cast<int>(g), units[n - 1 - g]);
        put(value >> 12);
        put((value >> 8) & 0xF);
        put((value >> 4) & 0xF);
        put(value & 0xF);
    }
    return out;
}

std::string BasicEncryption::DecryptImmediateFast(std::string_view input, std::string_view keyOverride) {
    KeyTable key;
    if (!MakeKeyTable(ChosenKey(keyOverride), key)) Fail("the key given is not 16 distinct lower-case letters");
    const std::size_t length = input.size();
    CheckLength(length);
    const std::size_t n = static_cast<std::size_t>(CharacterCount(length));
    std::u16string units(n, u'\0');
    // Walk the unreversed sequence (the input from its end), skipping the filler digits.
    std::uint32_t value = 0;
    std::size_t kept = 0;
    for (std::size_t j = 0; j < length; ++j) {
        const std::size_t at = length - 1 - j;
        const std::int8_t digit = key.digit[static_cast<unsigned char>(input[at])];
        if (digit < 0) FailFirstForeignLetter(input, key);
        if (j % 4 == 2) continue;
        value = value * 16 + static_cast<std::uint32_t>(digit);
        if (++kept % 4 == 0) {
            const std::size_t g = kept / 4 - 1;
            units[n - 1 - g] = GroupCharacter(value, static_cast<int>(g));
            value = 0;
        }
    }
    return CheckedUtf8(units);
}

std::string BasicEncryption::encryptImmediate(std::string_view input) {
    const std::u16string units = Units(input);
    const std::string& key = keyDefault();
    std::string hex;
    for (std::size_t g = 0; g < units.size(); ++g) hex += GetEncryptedHexString(units, static_cast<int>(g));
    FillerDigits fillers;
    std::string withFillers;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        if (i >= 2 && (i - 2) % 3 == 0) withFillers += bases[fillers.Next()];
        withFillers += hex[i];
    }
    std::string reversed;
    for (std::size_t i = withFillers.size(); i-- > 0;) reversed += withFillers[i];
    std::string result;
    for (char c : reversed) result += key[static_cast<std::size_t>(HexValue(c))];
    return result;
}

// ---- resumable form

void BasicEncryption::encrypt(std::string input, ReturnFunction onEncryptionComplete) {
    if (_isBusy) {
        platform::Log::Error(std::string(LOG_TAG) + "Can not encrypt because busy!");
        if (onEncryptionComplete) onEncryptionComplete(input);
        return;
    }
    _isBusy = true;
    platform::Ref<BasicEncryption> self(this);
    returnOnEncryptionComplete = [self, done = std::move(onEncryptionComplete)](const std::string& result) {
        if (self) self->_isBusy = false;
        if (done) done(result);
    };
    StartRoutine(Encrypt(std::move(input)));
}

void BasicEncryption::decrypt(std::string input, ReturnFunction onDecryptionComplete) {
    if (_isBusy) {
        platform::Log::Error(std::string(LOG_TAG) + "Can not decrypt because busy!");
        if (onDecryptionComplete) onDecryptionComplete(input);
        return;
    }
    _isBusy = true;
    platform::Ref<BasicEncryption> self(this);
    returnOnDecryptionComplete = [self, done = std::move(onDecryptionComplete)](const std::string& result) {
        if (self) self->_isBusy = false;
        if (done) done(result);
    };
    StartRoutine(Decrypt(std::move(input)));
}

void BasicEncryption::encrpytionComplete(const std::string& returnString) {
    // Taken off first: the completion may start the next request.
    ReturnFunction done = std::move(returnOnEncryptionComplete);
    returnOnEncryptionComplete = nullptr;
    if (done) done(returnString);
}

void BasicEncryption::decrpytionComplete(const std::string& returnString) {
    ReturnFunction done = std::move(returnOnDecryptionComplete);
    returnOnDecryptionComplete = nullptr;
    if (done) done(returnString);
}

platform::Routine BasicEncryption::Encrypt(std::string input) {
    const std::u16string units = Units(input);
    const std::string key = keyDefault();

    std::string hex;
    hex.reserve(4 * units.size());
    for (std::size_t g = 0; g < units.size(); ++g) {
        hex += GetEncryptedHexString(units, static_cast<int>(g));
        if (IsPause(g)) co_await platform::NextFrame{};
    }
    FillerDigits fillers;
    std::string withFillers;
    withFillers.reserve(ScrambledLength(units.size()));
    for (std::size_t i = 0; i < hex.size(); ++i) {
        if (i >= 2 && (i - 2) % 3 == 0) withFillers += bases[fillers.Next()];
        withFillers += hex[i];
        if (IsPause(i)) co_await platform::NextFrame{};
    }
    std::string text(withFillers.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = withFillers[withFillers.size() - 1 - i];
        if (IsPause(i)) co_await platform::NextFrame{};
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = key[static_cast<std::size_t>(HexValue(text[i]))];
        if (IsPause(i)) co_await platform::NextFrame{};
    }
    if (BasicEncryption* instance = State().instance.get()) instance->encrpytionComplete(text);
}

platform::Routine BasicEncryption::Decrypt(std::string input) {
    std::string result;
    bool failed = false;
    try {
        KeyTable key;
        MakeKeyTable(keyDefault(), key);
        std::string text = std::move(input);
        // A text that cannot be one is refused before it takes any frames.
        CheckLength(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::int8_t digit = key.digit[static_cast<unsigned char>(text[i])];
            if (digit < 0) FailLetter(text[i], i);
            text[i] = bases[static_cast<int>(digit)];
            if (IsPause(i)) co_await platform::NextFrame{};
        }
        std::string sequence(text.size(), '\0');
        for (std::size_t i = 0; i < text.size(); ++i) {
            sequence[i] = text[text.size() - 1 - i];
            if (IsPause(i)) co_await platform::NextFrame{};
        }
        std::string kept;
        kept.reserve(sequence.size());
        for (std::size_t i = 0; i < sequence.size(); ++i) {
            if (i % 4 != 2) kept += sequence[i];
            if (IsPause(i)) co_await platform::NextFrame{};
        }
        const std::size_t n = kept.size() / 4;
        std::u16string units(n, u'\0');
        for (std::size_t g = 0; g < n; ++g) {
            // Each character goes in front of those decoded before it.
            units[n - 1 - g] = GetDecryptedHexString(kept, static_cast<int>(g));
            if (IsPause(g)) co_await platform::NextFrame{};
        }
        result = CheckedUtf8(units);
    } catch (const BasicEncryptionError& e) {
        // The caller would otherwise wait for ever, and every later request be refused.
        platform::Log::Error(e.what());
        failed = true;
    }
    if (failed) result.clear();
    if (BasicEncryption* instance = State().instance.get()) instance->decrpytionComplete(result);
}

}  // namespace QuarroEngine::SaveData
