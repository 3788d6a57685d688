// WAV data, through the reader and the clip loader the sound assets use.
#include <span>

#include "fuzz_support.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ScratchFolder();
    const std::span<const std::uint8_t> bytes(data, size);
    platform::audio::WavData wav;
    std::string error;
    platform::audio::ReadWav(bytes, wav, error);
    platform::audio::LoadClipFromMemory("fuzz.wav", bytes);
    return 0;
}
