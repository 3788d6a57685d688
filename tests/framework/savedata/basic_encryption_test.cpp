// The string scrambler: round trips in all three forms and with another key, the format
// (lengths, the letters of a worked example, random filler digits), the two immediate forms
// agreeing, texts that are not scrambled texts refused with a clear error, the resumable form
// spread over frames and refusing a second request, keys and the default-key setting.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/savedata/basic_encryption.h"
#include "platform/core/log.h"
#include "platform/engine/random.h"
#include "platform/scene/scene.h"
#include "platform/text/utf.h"
#include "support/engine_fixture.h"

using platform::LogCapture;
using platform::LogType;
using QuarroEngine::SaveData::BasicEncryption;
using QuarroEngine::SaveData::BasicEncryptionError;

namespace {

// Sixteen distinct lower-case letters, as a key must be. It differs from the default key, so
// output spelt with it shows which of the two was used.
constexpr const char* OTHER_KEY = "zyxwvutsrqponmlk";

std::string EveryPrintableAscii() {
    std::string text;
    // Covers 0x20 to 0x7E, 95 characters. The end is excluded because 0x7F is a control code.
    for (char c = 0x20; c < 0x7F; ++c) text += c;
    return text;
}

std::string LongText(std::size_t n) {
    std::string text;
    // Steps by 7 through the 94 codes from '!' to '~'. As 7 and 94 share no factor, all 94 appear
    // before the pattern repeats, so neighbours differ and a misplaced group shows up.
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('!' + (i * 7) % 94);
    return text;
}

class BasicEncryptionTest : public testsupport::EngineTest {
protected:
    // Runs a resumable request to its end; the frames it took, or nullopt when it never ended.
    struct Resumable {
        // Optional, because an empty string is a real result: a refused text completes with one.
        // Only a missing value means that the callback never ran.
        std::optional<std::string> result;
        int frames = 0;
    };
    // The frame limit turns a request that never completes into a failed check instead of an
    // endless loop.
    static Resumable RunResumable(bool encrypting, const std::string& input, int maxFrames = 100000) {
        Resumable r;
        BasicEncryption* scrambler = BasicEncryption::Instance();
        auto done = [&r](const std::string& result) { r.result = result; };
        if (encrypting) scrambler->encrypt(input, done);
        else scrambler->decrypt(input, done);
        // The result is tested before the first frame, so a request that completes at once counts
        // 0 frames.
        while (!r.result && r.frames < maxFrames) {
            Frames(1);
            ++r.frames;
        }
        return r;
    }
    static bool OnlyKeyLetters(const std::string& text, const std::string& key) {
        // An empty text passes too, as it contains no letter from outside the key.
        return text.find_first_not_of(key) == std::string::npos;
    }
};

// ---- round trips -------------------------------------------------------------------------

struct TextCase {
    const char* name;
    std::string text;
};

// The first two use the static calls and the last two the shared component.
enum class Form { FAST, FAST_OTHER_KEY, CONCATENATING, RESUMABLE };

const char* FormName(Form form) {
    switch (form) {
        case Form::FAST: return "Fast";
        case Form::FAST_OTHER_KEY: return "FastWithKeyOverride";
        case Form::CONCATENATING: return "Concatenating";
        case Form::RESUMABLE: return "Resumable";
    }
    return "?";
}

// Each test gets one pairing of text and form: six texts and four forms make 24 tests.
class RoundTrip : public BasicEncryptionTest, public ::testing::WithParamInterface<std::tuple<TextCase, Form>> {};

TEST_P(RoundTrip, GivesTheTextBackFromLettersOfTheKeyOnly) {
    const auto& [textCase, form] = GetParam();
    const std::string& text = textCase.text;
    const std::string key = form == Form::FAST_OTHER_KEY ? OTHER_KEY : BasicEncryption::keyDefault();
    // Each 16-bit unit becomes four digits, and every full three digits gain one filler; the
    // division drops the remainder. One character gives 4 + 1 = 5 letters, and an empty text gives
    // 0.
    const std::size_t expectedLength = 4 * platform::Utf16Length(text) + (4 * platform::Utf16Length(text)) / 3;

    std::string scrambled;
    std::string back;
    switch (form) {
        case Form::FAST:
            scrambled = BasicEncryption::EncryptImmediateFast(text);
            back = BasicEncryption::DecryptImmediateFast(scrambled);
            break;
        case Form::FAST_OTHER_KEY:
            scrambled = BasicEncryption::EncryptImmediateFast(text, OTHER_KEY);
            back = BasicEncryption::DecryptImmediateFast(scrambled, OTHER_KEY);
            break;
        case Form::CONCATENATING:
            // Only the encryption has a concatenating form here. Reading its output with the fast
            // decryption shows that both write one format.
            scrambled = BasicEncryption::Instance()->encryptImmediate(text);
            back = BasicEncryption::DecryptImmediateFast(scrambled);
            break;
        case Form::RESUMABLE: {
            const Resumable encrypted = RunResumable(true, text);
            // A fatal check, since the next line reads the value.
            ASSERT_TRUE(encrypted.result) << "the encryption never completed";
            scrambled = *encrypted.result;
            const Resumable decrypted = RunResumable(false, scrambled);
            ASSERT_TRUE(decrypted.result) << "the decryption never completed";
            back = *decrypted.result;
            // Both runs are over, so a flag still set here would make the component refuse later
            // requests.
            EXPECT_FALSE(BasicEncryption::Instance()->_pIsBusy());
            break;
        }
    }
    EXPECT_EQ(scrambled.size(), expectedLength);
    EXPECT_TRUE(OnlyKeyLetters(scrambled, key));
    EXPECT_EQ(back, text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RoundTrip,
    ::testing::Combine(::testing::Values(TextCase{"Empty", ""}, TextCase{"OneCharacter", "x"},
                                         TextCase{"EveryPrintableAscii", EveryPrintableAscii()},
                                         TextCase{"NonAsciiUtf8", "Grüße aus Łódź, 東京 and a car: \xF0\x9F\x9A\x97"},
                                         // Codes whose groups pass 16 bits wrap, and come back.
                                         TextCase{"TopOf16BitRange", "\xEF\xBF\xBD\xEF\xBF\xBF\xEF\xBF\xB0"},
                                         TextCase{"TenThousandCharacters", LongText(10000)}),
                       ::testing::Values(Form::FAST, Form::FAST_OTHER_KEY, Form::CONCATENATING, Form::RESUMABLE)),
    [](const auto& instance) {
        return std::string(std::get<0>(instance.param).name) + "_" + FormName(std::get<1>(instance.param));
    });

TEST_F(BasicEncryptionTest, TextsLongerThanSixteenBitsOfPositionsComeBack) {
    // A group adds its position to the character code. Beyond 65535 the position no longer fits
    // into 16 bits, so both directions have to wrap in the same way.
    const std::string text = LongText(70000);
    EXPECT_EQ(BasicEncryption::DecryptImmediateFast(BasicEncryption::EncryptImmediateFast(text)), text);
}

// ---- the format --------------------------------------------------------------------------

TEST_F(BasicEncryptionTest, LengthsFollowFourLettersPerCharacterPlusOneFillerInThree) {
    // One character is 4 digits and 1 filler, three are 12 and 4, six are 24 and 8.
    EXPECT_EQ(BasicEncryption::EncryptImmediateFast("a").size(), 5u);
    EXPECT_EQ(BasicEncryption::EncryptImmediateFast("abc").size(), 16u);
    EXPECT_EQ(BasicEncryption::EncryptImmediateFast("abcdef").size(), 32u);
    // Length counts 16-bit units: a character beyond them takes two groups.
    EXPECT_EQ(BasicEncryption::EncryptImmediateFast("\xF0\x9F\x9A\x97").size(), 10u);
}

TEST_F(BasicEncryptionTest, AWorkedExampleSpellsItsDigitsWithTheKey) {
    const std::string key = "abcdefghijklmnop";  // letter v stands for digit v
    // "AB": group 0 = 'B' (66) + 0 + 7 = 0x0049, group 1 = 'A' (65) + 1 + 7 = 0x0049.
    // Digits 0049 0049 with fillers: 0 0 ? 4 9 0 ? 0 4 9, reversed, then spelt.
    const std::string scrambled = BasicEncryption::EncryptImmediateFast("AB", key);
    // Fatal, because the loop below indexes the text by the length of the expected one.
    ASSERT_EQ(scrambled.size(), 10u);
    // A question mark is a filler's place, where any letter of the key will do. The rest is the
    // reversed 9 4 0 ? 0 9 4 ? 0 0 with 9 spelt j, 4 spelt e and 0 spelt a.
    const std::string expected = "jea?aje?aa";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == '?') EXPECT_NE(key.find(scrambled[i]), std::string::npos) << i;
        else EXPECT_EQ(scrambled[i], expected[i]) << "letter " << i << " of " << scrambled;
    }
    // The index counts groups from the end of the text. 'B' and 'A' differ by one and so do their
    // positions, so the two sums meet at 73, which is 0x49.
    EXPECT_EQ(BasicEncryption::GetEncryptedHexString(u"AB", 0), "0049");
    EXPECT_EQ(BasicEncryption::GetEncryptedHexString(u"AB", 1), "0049");
    // Undoes group 1: 0x49 is 73, and 73 - 1 - 7 = 65, which is 'A'.
    EXPECT_EQ(BasicEncryption::GetDecryptedHexString("00490049", 1), u'A');
    // This variant is given the number of groups and a position counted from the front. Position 0
    // of 2 therefore reads group 1, the last one, and yields the first character.
    EXPECT_EQ(BasicEncryption::GetDecryptedHexString2("00490049", 2, 0), u'A');
    EXPECT_EQ(BasicEncryption::GetDecryptedHexString2("00490049", 2, 1), u'B');
}

TEST_F(BasicEncryptionTest, TheSameTextScramblesDifferentlyEachTimeAndAlwaysComesBack) {
    std::set<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        const std::string scrambled = BasicEncryption::EncryptImmediateFast("same text");
        EXPECT_EQ(BasicEncryption::DecryptImmediateFast(scrambled), "same text");
        // The set drops repeats, so five entries mean five different outputs. Nine characters
        // carry 12 random fillers, which makes a chance repeat very unlikely.
        seen.insert(scrambled);
    }
    EXPECT_EQ(seen.size(), 5u);
}

TEST_F(BasicEncryptionTest, BothImmediateFormsGiveTheSameTextForTheSameRandomDigits) {
    for (const std::string& text :
         {std::string("x"), EveryPrintableAscii(), std::string("Grüße 東京"), LongText(999)}) {
        // Seeding again before the second form gives both the same random sequence. Equal output
        // then needs the same number of draws in the same order, so a change to one form's filler
        // handling has to be made in the other as well.
        platform::Random::InitState(42);
        const std::string fast = BasicEncryption::EncryptImmediateFast(text);
        platform::Random::InitState(42);
        const std::string concatenated = BasicEncryption::Instance()->encryptImmediate(text);
        EXPECT_EQ(fast, concatenated) << text;
    }
}

// ---- refused texts -----------------------------------------------------------------------

struct BadText {
    const char* name;
    std::string text;
    const char* why;  // part of the message
};

// Called while the list of parameters is being built, before the SetUp of any test, so the fast
// encryption has to work without help from the fixture.
std::string Scrambled(const std::string& text) { return BasicEncryption::EncryptImmediateFast(text); }

class RefusedText : public BasicEncryptionTest, public ::testing::WithParamInterface<BadText> {};

TEST_P(RefusedText, RaisesAClearErrorInTheImmediateFormAndCompletesEmptyInTheResumableOne) {
    const BadText& bad = GetParam();
    try {
        const std::string result = BasicEncryption::DecryptImmediateFast(bad.text);
        // Does not end the test, so the resumable form is still checked when the immediate one
        // wrongly accepts the text.
        ADD_FAILURE() << "decrypted to '" << result << "'";
    } catch (const BasicEncryptionError& e) {
        EXPECT_NE(std::string(e.what()).find("[BasicEncryption] Can not decrypt: "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(bad.why), std::string::npos) << e.what();
    }

    LogCapture log;
    // This form works across frames and has no caller on the stack to throw to, so it reports
    // through the log and completes with an empty string.
    const Resumable r = RunResumable(false, bad.text);
    ASSERT_TRUE(r.result) << "the caller was left waiting";
    EXPECT_EQ(*r.result, "");
    EXPECT_TRUE(log.Contains(LogType::Error, bad.why));
    // Refusing one text does not leave the scrambler busy for the next.
    EXPECT_FALSE(BasicEncryption::Instance()->_pIsBusy());
    // The busy flag alone could mislead, so a valid text is taken through to the end as well.
    const Resumable next = RunResumable(false, Scrambled("ok"));
    EXPECT_EQ(next.result, "ok");
}

// Length is checked before letters: "hello world" is refused for its 11 letters even though 'e' is
// not in the key. Possible lengths run 0, 5, 10, 16, 21 and so on, so the five-letter entries get
// as far as the letter check. The last two entries swap the first letter for a bad one and keep
// the length at 16, and the control character is shown as an escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedText,
    ::testing::Values(BadText{"PlainWords", "hello", "'e' at index 1 is not a letter of the key"},
                      BadText{"PlainWordsOfAnotherLength", "hello world", "no text scrambles to 11 letters"},
                      BadText{"UpperCaseOfTheRightLength", "KBTQM", "'K' at index 0 is not a letter of the key"},
                      BadText{"HexDigits", "00490", "'0' at index 0 is not a letter of the key"},
                      BadText{"CutShortByOne", Scrambled("abc").substr(1), "no text scrambles to 15 letters"},
                      BadText{"OddLength", "kbt", "no text scrambles to 3 letters"},
                      BadText{"ALetterOutsideTheKey", "a" + Scrambled("abc").substr(1),
                              "'a' at index 0 is not a letter of the key"},
                      BadText{"AControlCharacter", "\x01" + Scrambled("abc").substr(1),
                              "'\\x01' at index 0 is not a letter of the key"}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(BasicEncryptionTest, AnotherKeyDoesNotGiveTheTextBack) {
    const std::string text = "the quick brown fox";
    const std::string scrambled = BasicEncryption::EncryptImmediateFast(text);
    // A key of other letters fails outright.
    EXPECT_THROW(BasicEncryption::DecryptImmediateFast(scrambled, "abcdefghijklmnop"), BasicEncryptionError);
    // The same letters in another order read other digits: another text, or none at all.
    std::string shuffled = BasicEncryption::keyDefault();
    // Two swaps give four letters new digits, yet the key stays valid, so neither the key check
    // nor the letter check can catch the mistake.
    std::swap(shuffled[0], shuffled[5]);
    std::swap(shuffled[3], shuffled[12]);
    // Both outcomes are accepted, a different text or an error; getting the original text back is
    // the only failure.
    try {
        EXPECT_NE(BasicEncryption::DecryptImmediateFast(scrambled, shuffled), text);
    } catch (const BasicEncryptionError&) {}
    // Decrypting with an invalid key is refused; encrypting with one gives nothing.
    EXPECT_THROW(BasicEncryption::DecryptImmediateFast(scrambled, "short"), BasicEncryptionError);
    LogCapture log;
    // Sixteen lower-case letters, but 'a' occurs twice, so two digits would share a letter and
    // could not be told apart. Unlike decryption, this logs an error and returns an empty string
    // instead of throwing.
    EXPECT_EQ(BasicEncryption::EncryptImmediateFast(text, "aabcdefghijklmno"), "");
    EXPECT_TRUE(log.Contains(LogType::Error, "[BasicEncryption] Can not encrypt: the key given is not 16 distinct"));
    EXPECT_FALSE(log.Contains("aabcdefghijklmno")) << "a key was logged";
}

// ---- the resumable form ------------------------------------------------------------------

TEST_F(BasicEncryptionTest, TheResumableFormPausesEveryTwoHundredItemsOfEachPass) {
    // 450 characters: groups pause after 0, 200, 400 (3); 1800 digits (9); 2400 letters
    // reversed (12) and spelt (12).
    const std::string text = LongText(450);
    const Resumable encrypted = RunResumable(true, text);
    ASSERT_TRUE(encrypted.result);
    // A pass pauses at its first item and then at every 200th, so n items cost n / 200 frames
    // rounded up. The 1800 digits gain 600 fillers, which makes the 2400 letters, and the four
    // passes add up to 36 frames.
    EXPECT_EQ(encrypted.frames, 3 + 9 + 12 + 12);
    // Decryption: 2400 letters read (12), reversed (12), fillers dropped (12), 450 groups (3).
    const Resumable decrypted = RunResumable(false, *encrypted.result);
    // The same amounts in the opposite direction, 39 frames. Three passes handle all 2400 letters
    // here, against two when encrypting.
    EXPECT_EQ(decrypted.frames, 12 + 12 + 12 + 3);
    EXPECT_EQ(decrypted.result, text);
    // A short text still takes a frame per pass; an empty one none.
    EXPECT_EQ(RunResumable(true, "abc").frames, 4);
    EXPECT_EQ(RunResumable(true, "").frames, 0);
}

TEST_F(BasicEncryptionTest, ASecondResumableRequestIsRefusedWithItsOwnInputWhileOneRuns) {
    BasicEncryption* scrambler = BasicEncryption::Instance();
    std::optional<std::string> first;
    // Long enough to need several frames. No frame runs before the next two requests, so this one
    // is certain to be in progress when they arrive.
    scrambler->encrypt(LongText(300), [&](const std::string& r) { first = r; });
    ASSERT_TRUE(scrambler->_pIsBusy());

    LogCapture log;
    std::vector<std::string> refused;
    scrambler->encrypt("second", [&](const std::string& r) { refused.push_back(r); });
    scrambler->decrypt("third", [&](const std::string& r) { refused.push_back(r); });
    // No frame has run yet, so the refused callbacks were called at once, each with its own
    // untouched input. A caller can therefore receive text that was never scrambled or
    // unscrambled, and only the log tells it so.
    EXPECT_EQ(refused, (std::vector<std::string>{"second", "third"}));
    EXPECT_TRUE(log.Contains(LogType::Error, "[BasicEncryption] Can not encrypt because busy!"));
    EXPECT_TRUE(log.Contains(LogType::Error, "[BasicEncryption] Can not decrypt because busy!"));

    for (int i = 0; i < 1000 && !first; ++i) Frames(1);
    ASSERT_TRUE(first);
    // The two refused requests must not have disturbed the digits of the one in progress.
    EXPECT_EQ(BasicEncryption::DecryptImmediateFast(*first), LongText(300));
    EXPECT_FALSE(scrambler->_pIsBusy());

    // A completion may start the next request at once.
    std::optional<std::string> chained;
    // The inner request starts inside the outer one's callback, so the component has to stop being
    // busy before it calls back. Otherwise the decryption would be refused and chained would
    // receive the scrambled letters.
    scrambler->encrypt(
        "a", [&](const std::string& r) { scrambler->decrypt(r, [&](const std::string& back) { chained = back; }); });
    // One character takes a frame for each of four passes in either direction, about 8 frames in
    // all, so 20 leave room to spare.
    for (int i = 0; i < 20 && !chained; ++i) Frames(1);
    EXPECT_EQ(chained, "a");
}

TEST_F(BasicEncryptionTest, TheSharedComponentIsMadeOnceAndSurvivesSceneLoads) {
    WriteAsset("scenes/Next.json", R"({"objects": []})");
    BasicEncryption* scrambler = BasicEncryption::Instance();
    EXPECT_EQ(scrambler->sceneObject().name(), "BasicEncryption");
    EXPECT_EQ(BasicEncryption::Instance(), scrambler);
    ASSERT_TRUE(platform::SceneManager::LoadScene("Next"));
    // LoadScene does not have to finish within the call, so the frames let the change of scene go
    // through before the component is looked up again.
    Frames(2);
    EXPECT_EQ(BasicEncryption::Instance(), scrambler);
    EXPECT_TRUE(scrambler->sceneObject().scene()->isPersistent());
}

// ---- keys --------------------------------------------------------------------------------

TEST_F(BasicEncryptionTest, AKeyIsSixteenDistinctLowerCaseLetters) {
    EXPECT_TRUE(BasicEncryption::IsEncryptionKeyValid(BasicEncryption::DEFAULT_KEY));
    EXPECT_TRUE(BasicEncryption::IsEncryptionKeyValid("abcdefghijklmnop"));
    // One rule is broken at a time: 15 letters, 17 letters, a repeated 'a', a capital, a digit, a
    // space, and nothing at all.
    for (const char* bad : {"abcdefghijklmno", "abcdefghijklmnopq", "abcdefghijklmnoa", "Abcdefghijklmnop",
                            "abcdefghijklmno1", "abcdefghijklmno ", ""})
        EXPECT_FALSE(BasicEncryption::IsEncryptionKeyValid(bad)) << bad;
}

TEST_F(BasicEncryptionTest, TheDefaultKeyIsASettingThatRefusesInvalidKeys) {
    EXPECT_EQ(BasicEncryption::keyDefault(), BasicEncryption::DEFAULT_KEY);
    ASSERT_TRUE(BasicEncryption::SetDefaultKey(OTHER_KEY));
    const std::string scrambled = BasicEncryption::EncryptImmediateFast("set");
    EXPECT_TRUE(OnlyKeyLetters(scrambled, OTHER_KEY));
    // The key is named explicitly, so the text comes back only if the new default was really used
    // for scrambling. Two calls relying on the default would agree with any key.
    EXPECT_EQ(BasicEncryption::DecryptImmediateFast(scrambled, OTHER_KEY), "set");
    EXPECT_TRUE(OnlyKeyLetters(BasicEncryption::Instance()->encryptImmediate("set"), OTHER_KEY));

    LogCapture log;
    // Sixteen distinct letters, wrong only in being capitals. The message gives the length and
    // leaves the key itself out.
    EXPECT_FALSE(BasicEncryption::SetDefaultKey("ABCDEFGHIJKLMNOP"));
    EXPECT_TRUE(log.Contains(LogType::Error, "[BasicEncryption] Refused a default key of 16 characters"));
    EXPECT_FALSE(log.Contains("ABCDEFGHIJKLMNOP")) << "a key was logged";
    // A refused key leaves the previous setting in force instead of falling back to DEFAULT_KEY.
    EXPECT_EQ(BasicEncryption::keyDefault(), OTHER_KEY);

    // A scrambler placed in a scene sets the key it was authored with, and is the shared one.
    platform::Engine::Reset();
    WriteAsset("scenes/Keyed.json",
               R"({"objects": [{"name": "Scrambler", "components": [
                   {"type": "BasicEncryption", "_keyDefault": "abcdefghijklmnop"}]}]})");
    ASSERT_NE(platform::SceneManager::LoadSceneImmediate("Keyed"), nullptr);
    // Read before any call to Instance, so loading the scene was enough to apply the authored key.
    EXPECT_EQ(BasicEncryption::keyDefault(), "abcdefghijklmnop");
    // Instance finds the component from the scene and does not make a second object, which would
    // have been named "BasicEncryption".
    EXPECT_EQ(BasicEncryption::Instance()->sceneObject().name(), "Scrambler");
}

}  // namespace
