#pragma once
// Content bundles: one file carrying scenes, templates, data assets and any other asset
// files under their asset paths, so that content can be shipped or downloaded apart from
// the app. The format is the engine's own (little-endian throughout):
//
//     "EVBUNDLE"                     8 bytes
//     u32 version                    1
//     u32 entry count
//     per entry:
//         u8  kind                   0 = file; any other kind (a link, a folder) is refused
//         u16 path length, path      UTF-8, relative, '/' between folders ("scenes/Level2.json")
//         u64 size, bytes
//     "EVBE" u32 CRC-32              of every byte before the trailer
//
// Reading checks everything before it trusts anything: the magic, the version, that every
// length fits in the file, the trailer and checksum (a body cut short or damaged is refused),
// and that every path stays inside the bundle (no "..", no absolute path, no empty, "." or
// backslash component, no duplicate). A refused bundle gives one clear error and nothing.
//
// Mounting makes the contents usable: the files are extracted into a folder of the caller's
// (written under a temporary name, renamed into place when complete), laid over the assets
// folder so that templates and data assets load by their paths, and every
// "scenes/<Name>.json" becomes a scene that SceneManager loads by name. Unloading takes the
// scenes and files away again; objects and assets already loaded from the bundle stay.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

class ContentBundle {
public:
    static constexpr std::uint32_t VERSION = 1;
    static constexpr const char* SCENE_FOLDER = "scenes/";
    static constexpr const char* SCENE_EXTENSION = ".json";

    struct Entry {
        std::string path;
        std::vector<std::uint8_t> bytes;
    };

    // The bundle file for these entries; nullopt with `error` set when a path is unsafe or
    // given twice.
    static std::optional<std::vector<std::uint8_t>> Pack(const std::vector<Entry>& entries, std::string& error);
    // Null with `error` set when the bytes are not a content bundle. `name` names it in messages.
    static std::unique_ptr<ContentBundle> Read(std::span<const std::uint8_t> bytes, const std::string& name,
                                               std::string& error);
    static std::unique_ptr<ContentBundle> ReadFile(const std::string& path, std::string& error);
    // The CRC-32 the trailer holds.
    static std::uint32_t Checksum(std::span<const std::uint8_t> bytes);
    // Whether a path from outside may name a file in a bundle (see above).
    static bool IsSafeEntryPath(const std::string& path, std::string& why);

    ~ContentBundle();
    ContentBundle(const ContentBundle&) = delete;
    ContentBundle& operator=(const ContentBundle&) = delete;

    const std::string& name() const { return _name; }
    const std::vector<Entry>& entries() const { return _entries; }
    // The asset paths, in bundle order.
    std::vector<std::string> GetAllAssetNames() const;
    // The names of the scenes it holds.
    std::vector<std::string> GetAllScenePaths() const;
    bool Contains(const std::string& assetPath) const;

    // Extracts into `folder` (replacing what was there) and makes the contents loadable.
    // False, with an error logged, when the files cannot be written.
    bool Mount(const std::string& folder);
    bool isMounted() const { return !_mountFolder.empty(); }
    const std::string& mountFolder() const { return _mountFolder; }
    // Takes the scenes and files away; what was loaded from them stays loaded.
    void Unload();

private:
    ContentBundle() = default;

    std::string _name;
    std::vector<Entry> _entries;
    std::string _mountFolder;
    std::vector<std::string> _registeredScenes;
};

}  // namespace platform
