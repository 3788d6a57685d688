// Font data: read, measured and rendered into a glyph atlas, as text does on first use.
#include <vector>

#include "fuzz_support.h"
#include "platform/render/font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ScratchFolder();
    std::string error;
    platform::Font* font = platform::Font::FromBytes(std::vector<std::uint8_t>(data, data + size), "fuzz.ttf", error);
    if (!font) return 0;
    font->MeasureText("Level 7 \xE2\x82\xAC AV Wa", 24);
    font->AtlasFor(12);
    delete font;
    return 0;
}
