/*
 * Builds WAV and Ogg Vorbis files byte by byte, loads them from a temporary directory or straight
 * from memory, and checks the decoded samples, format, length and name. The small writers at the
 * top feed MakeWav and MakeSilentVorbis, and the damaged inputs are mostly good files with a few
 * bytes or header fields changed. Those changes use fixed offsets, so altering the layout the
 * builders emit means recalculating them. A refused clip must come back null and log an error. The
 * last test loads the game's own sounds from the source tree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/log.h"

using namespace platform;
using namespace platform::audio;

namespace {

// Low byte first, as both WAV and Ogg store numbers, and independent of the host's byte order.
// Bits above the sixteenth are dropped.
void Put16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Copies exactly four characters and no terminator, so the tag must have at least four.
void PutTag(std::vector<std::uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// The defaults describe a valid 16-bit mono PCM file. A test changes one field to get a file that
// differs in that respect alone.
struct WavShape {
    int channels = 1;
    int rate = 22050;
    int bits = 16;
    int frames = 100;
    int formatTag = 1;
    bool extraChunk = false;  // a "LIST" chunk of odd size before the data
};

// Writes a WAV file the way common tools do; the reader under test shares no code with this.
std::vector<std::uint8_t> MakeWav(const WavShape& s) {
    std::vector<std::uint8_t> fmt, data, out;
    Put16(fmt, static_cast<unsigned>(s.formatTag));
    Put16(fmt, static_cast<unsigned>(s.channels));
    Put32(fmt, static_cast<std::uint32_t>(s.rate));
    // Bytes per second, then bytes per frame: the defaults give 22050 * 1 * 16 / 8 = 44100 and 1 *
    // 16 / 8 = 2.
    Put32(fmt, static_cast<std::uint32_t>(s.rate * s.channels * s.bits / 8));
    Put16(fmt, static_cast<unsigned>(s.channels * s.bits / 8));
    Put16(fmt, static_cast<unsigned>(s.bits));
    // i runs over the samples of all channels, interleaved. 8-bit samples are unsigned around 128
    // and begin 128, 129, 130; wider ones begin -1000, -963, -926.
    for (int i = 0; i < s.frames * s.channels; ++i) {
        if (s.bits == 8) data.push_back(static_cast<std::uint8_t>(128 + (i % 50)));
        else Put16(data, static_cast<unsigned>(static_cast<std::int16_t>(i * 37 - 1000)) & 0xFFFF);
    }
    PutTag(out, "RIFF");
    Put32(out, 0);  // patched below
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, static_cast<std::uint32_t>(fmt.size()));
    out.insert(out.end(), fmt.begin(), fmt.end());
    if (s.extraChunk) {
        PutTag(out, "LIST");
        Put32(out, 3);
        out.insert(out.end(), {'a', 'b', 'c', 0});  // odd size plus its pad byte
    }
    PutTag(out, "data");
    Put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // The RIFF size leaves out its own tag and size field. The default file has a 44-byte header
    // and 200 bytes of data, so it holds 236.
    const std::uint32_t riff = static_cast<std::uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &riff, 4);
    return out;
}

// Bits packed least significant first, as Vorbis packs them.
class BitWriter {
public:
    // A new zero byte is added when the previous one is full, so bits not yet written read as 0.
    // Write(1, 1) and then Write(2, 2) set bits 0 and 2, which gives the byte 5.
    void Write(std::uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            if (_bit == 0) bytes.push_back(0);
            if ((value >> i) & 1u) bytes.back() = static_cast<std::uint8_t>(bytes.back() | (1u << _bit));
            _bit = (_bit + 1) % 8;
        }
    }
    std::vector<std::uint8_t> bytes;

private:
    // Next free bit in the last byte. 0 means the next bit starts a new byte.
    int _bit = 0;
};

// Ogg's checksum starts at 0, takes the highest bit first and has no final inversion, so the
// CRC-32 found in zlib gives different values. The page's own CRC field must be zero while this
// runs.
std::uint32_t OggCrc(const std::vector<std::uint8_t>& page) {
    std::uint32_t crc = 0;
    for (std::uint8_t b : page) {
        crc ^= static_cast<std::uint32_t>(b) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Wraps whole packets into one Ogg page and appends it to the stream. The granule is the position
// in samples at the end of the page, and the sequence must rise by one from page to page.
void AppendPage(std::vector<std::uint8_t>& out, std::uint8_t flags, std::uint64_t granule, std::uint32_t sequence,
                const std::vector<std::vector<std::uint8_t>>& packets) {
    std::vector<std::uint8_t> page = {'O', 'g', 'g', 'S', 0, flags};
    for (int i = 0; i < 8; ++i) page.push_back(static_cast<std::uint8_t>(granule >> (8 * i)));
    Put32(page, 0x5EED);  // stream serial number
    Put32(page, sequence);
    Put32(page, 0);  // CRC, filled in below
    std::vector<std::uint8_t> lacing, body;
    for (const auto& packet : packets) {
        std::size_t left = packet.size();
        // A packet's length is stored as a run of 255s ended by a smaller value: 600 becomes 255,
        // 255, 90. An exact 255 needs a closing 0, or the packet would seem to continue, so the
        // last value is written even when it is zero.
        while (left >= 255) {
            lacing.push_back(255);
            left -= 255;
        }
        lacing.push_back(static_cast<std::uint8_t>(left));
        body.insert(body.end(), packet.begin(), packet.end());
    }
    // The count is a single byte, so one page holds at most 255 lacing values.
    page.push_back(static_cast<std::uint8_t>(lacing.size()));
    page.insert(page.end(), lacing.begin(), lacing.end());
    page.insert(page.end(), body.begin(), body.end());
    const std::uint32_t crc = OggCrc(page);
    // The CRC field follows the 4-byte magic, version, flags, granule, serial and sequence: 4 + 1
    // + 1 + 8 + 4 + 4 = 22.
    for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    out.insert(out.end(), page.begin(), page.end());
}

// A complete, minimal Ogg Vorbis stream of silence: one codebook, a floor that every packet leaves
// unused, short 256-sample blocks only. `packets` audio packets decode to (packets - 1) * 128 frames.
std::vector<std::uint8_t> MakeSilentVorbis(int channels, int rate, int packets) {
    // Identification header, packet type 1. It comes to 30 bytes, which with 27 bytes of page
    // header and one lacing value makes the first page 58 bytes.
    std::vector<std::uint8_t> id = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    Put32(id, 0);  // version
    id.push_back(static_cast<std::uint8_t>(channels));
    Put32(id, static_cast<std::uint32_t>(rate));
    // Maximum, nominal and minimum bitrate, where 0 leaves the limit unset.
    Put32(id, 0);
    Put32(id, 64000);
    Put32(id, 0);
    id.push_back(0xB8);  // blocks of 2^8 and 2^11 samples
    id.push_back(1);     // framing

    // Comment header, packet type 3: the vendor text "test", no user comments and the framing bit,
    // 20 bytes in all.
    std::vector<std::uint8_t> comment = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    Put32(comment, 4);
    comment.insert(comment.end(), {'t', 'e', 's', 't'});
    Put32(comment, 0);
    comment.push_back(1);

    BitWriter setup;
    // Setup header, packet type 5. It goes through the bit writer because its later fields do not
    // end on byte boundaries.
    for (char c : std::string("\x05vorbis")) setup.Write(static_cast<std::uint8_t>(c), 8);
    // Vorbis stores many of its counts less one, so a 0 here and in the counts below means one
    // item.
    setup.Write(0, 8);          // one codebook
    setup.Write(0x564342, 24);  // its sync pattern
    setup.Write(1, 16);         // dimensions
    setup.Write(2, 24);         // entries
    setup.Write(0, 1);          // not ordered
    setup.Write(0, 1);          // not sparse
    // Lengths are also stored less one. Two codewords of one bit fill the code tree exactly, and a
    // decoder may refuse a tree with gaps.
    setup.Write(0, 5);          // both codewords one bit long
    setup.Write(0, 5);
    setup.Write(0, 4);  // no value lookup
    setup.Write(0, 6);  // one time-domain placeholder
    setup.Write(0, 16);
    setup.Write(0, 6);  // one floor, of type 1, without partitions
    setup.Write(1, 16);
    setup.Write(0, 5);
    setup.Write(1, 2);  // multiplier 2
    setup.Write(8, 4);  // range bits
    setup.Write(0, 6);  // one residue, type 0
    setup.Write(0, 16);
    // Begin and end are equal, so the residue covers no values and the packets need no residue
    // bits.
    setup.Write(0, 24);  // begin
    setup.Write(0, 24);  // end
    setup.Write(0, 24);  // partition size 1
    setup.Write(0, 6);   // one classification
    setup.Write(0, 8);   // class book 0
    setup.Write(0, 3);   // no cascade
    setup.Write(0, 1);
    setup.Write(0, 6);  // one mapping, type 0, one submap, no coupling
    setup.Write(0, 16);
    setup.Write(0, 1);
    setup.Write(0, 1);
    setup.Write(0, 2);
    setup.Write(0, 8);
    setup.Write(0, 8);  // floor 0
    setup.Write(0, 8);  // residue 0
    setup.Write(0, 6);  // one mode: short blocks, mapping 0
    setup.Write(0, 1);
    setup.Write(0, 16);
    setup.Write(0, 16);
    setup.Write(0, 8);
    setup.Write(1, 1);  // framing

    std::vector<std::vector<std::uint8_t>> audio;
    for (int i = 0; i < packets; ++i) {
        BitWriter packet;
        // With a single mode the mode number takes no bits, so the packet is just its type bit and
        // one bit per channel, and fits in one byte.
        packet.Write(0, 1);                                     // an audio packet
        for (int c = 0; c < channels; ++c) packet.Write(0, 1);  // floor unused: silence
        audio.push_back(packet.bytes);
    }
    std::vector<std::uint8_t> out;
    // Flag 0x02 marks the first page of the stream and 0x04 the last. Vorbis wants the
    // identification header alone on its page and the audio to start on a fresh one.
    AppendPage(out, 0x02, 0, 0, {id});
    AppendPage(out, 0x00, 0, 1, {comment, setup.bytes});
    // The first packet only primes the overlap and each later one completes 128 frames, so 51
    // packets end at 6400. At least one packet is needed, and more than 255 would not fit this
    // page.
    AppendPage(out, 0x04, static_cast<std::uint64_t>(packets - 1) * 128, 2, audio);
    return out;
}

// Each test gets its own directory, so files with the same name in different tests cannot collide.
class AudioClipFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "clipsXXXXXX";
        // mkdtemp replaces the X characters in place, which is why the pattern is a string that
        // can be modified and is copied to _dir only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(_dir); }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = _dir + "/" + name;
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::string _dir;
};

}  // namespace

TEST_F(AudioClipFiles, WavFilesLoadWithTheirLengthAndFormat) {
    WavShape mono;
    mono.frames = 16538;  // 0.75 s at 22050 Hz, give or take a frame
    // The loader has to step over a chunk it does not know, pad byte included, to find the data.
    mono.extraChunk = true;
    auto clip = LoadClip(Write("LAUNCH.wav", MakeWav(mono)));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "LAUNCH");
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_EQ(clip->samples(), 16538);
    EXPECT_NEAR(clip->length(), 0.75f, 0.001f);
    EXPECT_EQ(clip->pcm()[0], -1000);
    EXPECT_EQ(clip->pcm()[2], -1000 + 74);

    WavShape stereo8;
    stereo8.channels = 2;
    stereo8.bits = 8;
    stereo8.rate = 8000;
    stereo8.frames = 4000;
    auto clip8 = LoadClip(Write("pickup.v2.wav", MakeWav(stereo8)));
    ASSERT_TRUE(clip8);
    // Only the last extension is removed from the name.
    EXPECT_EQ(clip8->name(), "pickup.v2");
    EXPECT_EQ(clip8->channels(), 2);
    // samples() counts frames, not single values: the pcm here holds 8000 values for 4000 stereo
    // frames.
    EXPECT_EQ(clip8->samples(), 4000);
    EXPECT_FLOAT_EQ(clip8->length(), 0.5f);
    EXPECT_EQ(clip8->pcm()[0], 0);        // 8-bit 128 is silence
    EXPECT_EQ(clip8->pcm()[1], 1 * 256);  // widened to 16 bits

    // A trailing partial frame is dropped rather than refusing the file.
    std::vector<std::uint8_t> odd = MakeWav(mono);
    // The data chunk is last in the file, so an appended byte extends it once its size is raised
    // to match.
    odd.push_back(0x11);
    const std::uint32_t dataSize = 16538 * 2 + 1;
    // Counted from the end: the extra byte, 16538 * 2 bytes of samples, then the 4 bytes of the
    // size field itself.
    std::memcpy(odd.data() + odd.size() - 16538 * 2 - 1 - 4, &dataSize, 4);
    auto trimmed = LoadClipFromMemory("odd.wav", odd);
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->samples(), 16538);
}

TEST_F(AudioClipFiles, OggVorbisFilesDecode) {
    auto clip = LoadClip(Write("music1.ogg", MakeSilentVorbis(2, 8000, 51)));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "music1");
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 8000);
    // 51 packets give 50 * 128 = 6400 frames, and 6400 / 8000 Hz is 0.8 s.
    EXPECT_EQ(clip->samples(), 50 * 128);
    EXPECT_FLOAT_EQ(clip->length(), 0.8f);
    // ASSERT stops at the first wrong sample instead of reporting thousands.
    for (std::int16_t s : clip->pcm()) ASSERT_EQ(s, 0);

    // The same stream cut short, or with its setup damaged, is refused.
    std::vector<std::uint8_t> bytes = MakeSilentVorbis(1, 8000, 51);
    LogCapture log;
    // 60 bytes hold the whole first page and only two bytes of the second, so the comment and
    // setup headers are missing.
    EXPECT_EQ(LoadClipFromMemory("cut.ogg", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 60)), nullptr);
    // First page 58 bytes, second page's header 29, the comment packet 20, then "\x05vorbis" and the
    // codebook count: the next byte starts the codebook's sync pattern.
    bytes[58 + 29 + 20 + 8] ^= 0xFF;
    // The second page's header is 29 bytes because its two packets are each shorter than 255: 27
    // fixed bytes and one lacing value apiece.
    EXPECT_EQ(LoadClipFromMemory("bent.ogg", bytes), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "cut.ogg"));
    EXPECT_TRUE(log.Contains(LogType::Error, "bent.ogg"));
}

TEST_F(AudioClipFiles, DamagedFilesAreRefusedWithAnErrorNamingTheFile) {
    // 244 bytes without extra chunks, so the offsets below are fixed: "WAVE" at 8, block alignment
    // at 32, "data" at 36, its size at 40 and the samples from 44.
    const std::vector<std::uint8_t> good = MakeWav(WavShape{});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // The shape is taken by value, so each case starts again from the defaults.
    auto with = [](WavShape s, auto change) {
        change(s);
        return MakeWav(s);
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // The header still promises 200 bytes of samples and only 190 follow.
    cases.push_back({"truncated data", std::vector<std::uint8_t>(good.begin(), good.end() - 10)});
    cases.push_back({"cut inside the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)});
    cases.push_back({"wrong magic", [&] {
                         auto b = good;
                         b[8] = 'X';
                         return b;
                     }()});
    // MakeWav still writes two bytes per sample here. The header alone says 24 bits, and that must
    // be enough to refuse the file.
    cases.push_back({"24-bit", with(WavShape{}, [](WavShape& s) { s.bits = 24; })});
    cases.push_back({"three channels", with(WavShape{}, [](WavShape& s) { s.channels = 3; })});
    // Format tag 3 is floating-point PCM.
    cases.push_back({"float samples", with(WavShape{}, [](WavShape& s) { s.formatTag = 3; })});
    cases.push_back({"no samples", with(WavShape{}, [](WavShape& s) { s.frames = 0; })});
    cases.push_back({"zero rate", with(WavShape{}, [](WavShape& s) { s.rate = 0; })});
    cases.push_back({"bad block alignment", [&] {
                         auto b = good;
                         // One channel of 16 bits needs an alignment of 2, so 7 contradicts the
                         // other header fields.
                         b[32] = 7;
                         return b;
                     }()});
    cases.push_back({"data before format", [&] {
                         // The data chunk follows "WAVE" directly, so nothing has yet said how its
                         // two bytes are to be read.
                         std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F', 0,   0, 0, 0, 'W', 'A', 'V',
                                                        'E', 'd', 'a', 't', 'a', 2, 0, 0, 0,   1,   2};
                         return b;
                     }()});
    // 36 bytes are the 12-byte RIFF header and the 24-byte format chunk, so the file ends cleanly
    // just before "data".
    cases.push_back({"no data chunk", std::vector<std::uint8_t>(good.begin(), good.begin() + 36)});
    cases.push_back({"huge chunk size", [&] {
                         auto b = good;
                         // The size becomes 0xFFFFFFFF. Added to offset 44 in 32 bits it would
                         // wrap round to 43 and seem to fit, so this case catches a bounds check
                         // done that way.
                         b[40] = b[41] = b[42] = b[43] = 0xFF;
                         return b;
                     }()});
    cases.push_back({"not audio", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}});
    // The magic is right, but 22 bytes are fewer than the 27 that an Ogg page header needs.
    cases.push_back({"damaged Ogg", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write("broken.wav", c.bytes);
        // A new capture for each case keeps the counts apart. Exactly one error is expected, so a
        // failure must not be reported again on its way up.
        LogCapture log;
        EXPECT_EQ(LoadClip(path), nullptr);
        EXPECT_EQ(log.Count(LogType::Error), 1);
        EXPECT_TRUE(log.Contains(LogType::Error, path));
    }
    LogCapture log;
    EXPECT_EQ(LoadClip(_dir + "/missing.wav"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "missing.wav"));
}

TEST(AudioClipMemory, ClipsFromSamplesCheckTheirShape) {
    // 96000 values in two channels are 48000 frames, one second at 48 kHz.
    auto clip = AudioClip::Create("tone", 2, 48000, std::vector<std::int16_t>(96000, 0));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 48000);
    EXPECT_FLOAT_EQ(clip->length(), 1.0f);
    LogCapture log;
    // Each call breaks one rule and logs one error: three values do not divide into stereo frames,
    // then no samples, too many channels and a zero rate. The six values make one whole frame for
    // six channels, so only the channel count is at fault there.
    EXPECT_EQ(AudioClip::Create("odd", 2, 48000, std::vector<std::int16_t>(3, 0)), nullptr);
    EXPECT_EQ(AudioClip::Create("none", 1, 48000, {}), nullptr);
    EXPECT_EQ(AudioClip::Create("six", 6, 48000, std::vector<std::int16_t>(6, 0)), nullptr);
    EXPECT_EQ(AudioClip::Create("slow", 1, 0, std::vector<std::int16_t>(6, 0)), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 4);
}

TEST(ShippedSounds, EveryEffectAndLoopLoads) {
    const char* effects[] = {"POWER_UP", "LAUNCH",       "EXPLODE",    "CROWD_CHEER", "IMPACT",
                             "EVOLVE",   "REMOVE_POINT", "WALL_BREAK", "pickup"};
    for (const char* name : effects) {
        // The source directory is compiled in, so the sounds are found whatever the working
        // directory is.
        auto clip = LoadClip(std::string(EVOLVE_SOURCE_DIR) + "/assets/sounds/" + name + ".wav");
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->name(), name);
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_GT(clip->length(), 0.1f) << name;
        EXPECT_LT(clip->length(), 3.0f) << name;
    }
    for (const char* name : {"music1", "music2"}) {
        auto clip = LoadClip(std::string(EVOLVE_SOURCE_DIR) + "/assets/sounds/" + name + ".wav");
        ASSERT_TRUE(clip) << name;
        EXPECT_GT(clip->length(), 4.0f) << name;
        // A seamless loop: the last sample leads into the first without a jump.
        const auto& pcm = clip->pcm();
        // The difference is taken as int, so it cannot overflow 16 bits. 1000 is about 3% of a
        // 16-bit sample's peak.
        EXPECT_LT(std::abs(pcm.front() - pcm.back()), 1000) << name;
    }
}
