/*
 * Packs a list of files into one checksummed byte stream, reads such a stream back into memory,
 * and unpacks it into a folder that asset and scene lookups then use. The layout, little-endian,
 * is the magic, a version and an entry count, then per entry a kind byte, a 16-bit path length,
 * the path, a 64-bit size and the data; an end mark and a CRC close it. Pack and Read must change
 * together, as each spells out this layout by hand. Mount writes the entries held in memory to
 * disk and remembers what it registered, so that Unload can undo it.
 */
#include "platform/services/content_bundle.h"

#include <array>
#include <cstring>
#include <set>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/scene/scene.h"
#include "platform/services/files.h"

namespace platform {

namespace {

constexpr char MAGIC[8] = {'E', 'V', 'B', 'U', 'N', 'D', 'L', 'E'};
constexpr char TRAILER[4] = {'E', 'V', 'B', 'E'};
constexpr std::uint8_t KIND_FILE = 0;
constexpr std::size_t MAX_PATH_LENGTH = 1024;

// The common reflected CRC-32, as zlib computes it: the bytes of "123456789" give 0xCBF43926. The
// table is built on the first call and shared by later ones.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) crc = table[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Appends the lowest byte first whatever the host's byte order: a 16-bit 0x0102 becomes 02 01.
template <class T>
void Put(std::vector<std::uint8_t>& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reads little-endian values; every read says whether the bytes were there.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : _bytes(bytes) {}
    template <class T>
    bool Get(T& value) {
        // Comparing with what is left, rather than adding to _at, cannot overflow. On failure
        // neither the value nor the position changes.
        if (Left() < sizeof(T)) return false;
        value = 0;
        // The byte is widened to T before the shift; as a plain int it could not be shifted by the
        // 56 bits that a 64-bit value's last byte needs.
        for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(_bytes[_at + i]) << (8 * i));
        _at += sizeof(T);
        return true;
    }
    // Hands out a view, not a copy, so it is valid only while the buffer under the reader lives.
    bool Take(std::size_t count, std::span<const std::uint8_t>& out) {
        if (Left() < count) return false;
        out = _bytes.subspan(_at, count);
        _at += count;
        return true;
    }
    std::size_t Left() const { return _bytes.size() - _at; }

private:
    std::span<const std::uint8_t> _bytes;
    std::size_t _at = 0;
};

bool IsSceneEntry(const std::string& path, std::string& sceneName) {
    const std::string folder = ContentBundle::SCENE_FOLDER;
    const std::string extension = ContentBundle::SCENE_EXTENSION;
    // The length test keeps folder and extension from overlapping and leaves at least one
    // character for the name.
    if (path.size() <= folder.size() + extension.size() || path.compare(0, folder.size(), folder) != 0 ||
        path.compare(path.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    // The name is written before the last test, so it means something only when the result is
    // true. With a folder "f/" and an extension ".x", "f/a.x" gives "a", while "f/b/a.x" leaves
    // "b/a" and returns false.
    sceneName = path.substr(folder.size(), path.size() - folder.size() - extension.size());
    return sceneName.find('/') == std::string::npos;
}

}  // namespace

std::uint32_t ContentBundle::Checksum(std::span<const std::uint8_t> bytes) { return Crc32(bytes); }

// Pack and Read both apply these rules, so a path refused by one is refused by the other. Each
// refusal uses the comma operator to set the reason and return false; on success the reason is
// left alone.
bool ContentBundle::IsSafeEntryPath(const std::string& path, std::string& why) {
    if (path.empty()) return why = "an empty path", false;
    // This limit also lets the length fit the 16-bit field Pack writes. The message repeats the
    // number, so change both.
    if (path.size() > MAX_PATH_LENGTH) return why = "a path longer than 1024 bytes", false;
    if (path.front() == '/') return why = "an absolute path", false;
    if (path.find('\\') != std::string::npos) return why = "a backslash in the path", false;
    if (path.find('\0') != std::string::npos) return why = "a NUL byte in the path", false;
    if (path.size() > 1 && path[1] == ':') return why = "a drive letter", false;
    std::size_t start = 0;
    // "<=" gives a trailing slash one more round: for "a/" start becomes 2, equal to the size, and
    // the empty part found there is refused.
    while (start <= path.size()) {
        std::size_t cut = path.find('/', start);
        if (cut == std::string::npos) cut = path.size();
        const std::string_view part(path.data() + start, cut - start);
        if (part == "..") return why = "\"..\" in the path", false;
        if (part.empty() || part == ".") return why = "an empty or \".\" folder in the path", false;
        start = cut + 1;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> ContentBundle::Pack(const std::vector<Entry>& entries, std::string& error) {
    std::vector<std::uint8_t> out(MAGIC, MAGIC + sizeof MAGIC);
    Put<std::uint32_t>(out, VERSION);
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(entries.size()));
    std::set<std::string> seen;
    for (const Entry& entry : entries) {
        std::string why;
        if (!IsSafeEntryPath(entry.path, why)) {
            error = fmt::format("refused entry '{}': {}", entry.path, why);
            return std::nullopt;
        }
        if (!seen.insert(entry.path).second) {
            error = fmt::format("entry '{}' is given twice", entry.path);
            return std::nullopt;
        }
        out.push_back(KIND_FILE);
        Put<std::uint16_t>(out, static_cast<std::uint16_t>(entry.path.size()));
        out.insert(out.end(), entry.path.begin(), entry.path.end());
        Put<std::uint64_t>(out, entry.bytes.size());
        out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
    }
    // Taken before the end mark is appended, because Read computes it over everything except the
    // last 8 bytes.
    const std::uint32_t crc = Crc32(out);
    out.insert(out.end(), TRAILER, TRAILER + sizeof TRAILER);
    Put<std::uint32_t>(out, crc);
    return out;
}

// All or nothing: the first problem drops the partly filled bundle and returns null with the
// reason in error. Entry data is copied, so the input may be freed afterwards.
std::unique_ptr<ContentBundle> ContentBundle::Read(std::span<const std::uint8_t> bytes, const std::string& name,
                                                   std::string& error) {
    auto refuse = [&](const std::string& why) -> std::unique_ptr<ContentBundle> {
        error = fmt::format("content bundle '{}' refused: {}", name, why);
        return nullptr;
    };
    constexpr std::size_t trailerSize = sizeof TRAILER + 4;
    // The minimum is 8 + 8 + 8 = 24 bytes, the size of a bundle without entries. It is what lets
    // the reads of the checksum, version and count below go unchecked.
    if (bytes.size() < sizeof MAGIC + 8 + trailerSize || std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0)
        return refuse("not a content bundle");
    const auto body = bytes.first(bytes.size() - trailerSize);
    const auto trailer = bytes.last(trailerSize);
    if (std::memcmp(trailer.data(), TRAILER, sizeof TRAILER) != 0) return refuse("the file is cut short");
    Reader tail(trailer.subspan(sizeof TRAILER));
    std::uint32_t storedCrc = 0;
    tail.Get(storedCrc);
    if (storedCrc != Crc32(body)) return refuse("the file is damaged (checksum mismatch)");

    Reader in(body.subspan(sizeof MAGIC));
    std::uint32_t version = 0;
    std::uint32_t count = 0;
    in.Get(version);
    in.Get(count);
    if (version != VERSION) return refuse(fmt::format("unknown version {}", version));
    std::unique_ptr<ContentBundle> bundle(new ContentBundle());
    bundle->_name = name;
    std::set<std::string> seen;
    // The count is not used to reserve memory; one that is too large simply runs into "cut short".
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t kind = 0;
        std::uint16_t pathLength = 0;
        std::span<const std::uint8_t> pathBytes;
        std::uint64_t size = 0;
        std::span<const std::uint8_t> data;
        if (!in.Get(kind) || !in.Get(pathLength) || !in.Take(pathLength, pathBytes))
            return refuse(fmt::format("entry {} is cut short", i));
        std::string path(pathBytes.begin(), pathBytes.end());
        if (kind != KIND_FILE) return refuse(fmt::format("entry '{}' is a link or folder, not a file", path));
        std::string why;
        if (!IsSafeEntryPath(path, why)) return refuse(fmt::format("entry '{}': {}", path, why));
        if (!seen.insert(path).second) return refuse(fmt::format("entry '{}' is given twice", path));
        // The size is compared in 64 bits before the cast, since a 32-bit size_t would turn
        // 0x100000001 into 1.
        if (!in.Get(size) || size > in.Left() || !in.Take(static_cast<std::size_t>(size), data))
            return refuse(fmt::format("entry '{}' is cut short", path));
        bundle->_entries.push_back(Entry{std::move(path), std::vector<std::uint8_t>(data.begin(), data.end())});
    }
    // Catches a count smaller than the number of entries present.
    if (in.Left() != 0) return refuse("unexpected bytes after the last entry");
    return bundle;
}

std::unique_ptr<ContentBundle> ContentBundle::ReadFile(const std::string& path, std::string& error) {
    const auto bytes = Files::ReadAllBytes(path);
    if (!bytes) {
        error = "cannot read content bundle " + path;
        return nullptr;
    }
    return Read(*bytes, path, error);
}

// Destroying a mounted bundle also deletes its folder, so keep it alive while its assets are in
// use.
ContentBundle::~ContentBundle() { Unload(); }

std::vector<std::string> ContentBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    for (const Entry& e : _entries) names.push_back(e.path);
    return names;
}

std::vector<std::string> ContentBundle::GetAllScenePaths() const {
    std::vector<std::string> scenes;
    std::string sceneName;
    for (const Entry& e : _entries)
        if (IsSceneEntry(e.path, sceneName)) scenes.push_back(sceneName);
    return scenes;
}

bool ContentBundle::Contains(const std::string& assetPath) const {
    for (const Entry& e : _entries)
        if (e.path == assetPath) return true;
    return false;
}

// An existing mount of this bundle is undone first, so a failure leaves it unmounted.
bool ContentBundle::Mount(const std::string& folder) {
    Unload();
    std::string target = folder;
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    // With the trailing slashes gone this is a sibling: "mods/a/" stages in "mods/a.partial", not
    // in a folder inside the target, which is deleted before the move.
    const std::string staging = target + ".partial";
    auto fail = [&](const std::string& why) {
        Log::Error(fmt::format("[ContentBundle] Cannot mount '{}' at {}: {}", _name, target, why));
        Files::DeleteDirectory(staging);
        return false;
    };
    if (!Files::DeleteDirectory(staging) || !Files::CreateDirectory(staging)) return fail("cannot create the folder");
    for (const Entry& e : _entries) {
        const std::optional<std::string> path = Files::SafeJoin(staging, e.path);
        if (!path) return fail("refused entry '" + e.path + "'");
        if (!Files::CreateDirectory(Files::ParentDirectory(*path)) || !Files::WriteAllBytesAtomic(*path, e.bytes))
            return fail("cannot write " + *path);
    }
    // Only a complete extraction takes the place of an earlier one.
    if (!Files::DeleteDirectory(target) || !Files::Move(staging, target))
        return fail("cannot move the files into place");
    // Set only once the files are in place: a non-empty value is what tells Unload there is
    // something to undo.
    _mountFolder = target;
    Assets::AddSearchFolder(_mountFolder);
    std::string sceneName;
    for (const Entry& e : _entries) {
        if (!IsSceneEntry(e.path, sceneName)) continue;
        SceneManager::RegisterSceneFile(sceneName, _mountFolder + "/" + e.path);
        _registeredScenes.push_back(sceneName);
    }
    return true;
}

// Does nothing when not mounted, so repeated calls are fine. Scenes and the search folder are
// withdrawn before the files go, so neither refers to deleted files. The entries stay in memory,
// and the bundle can be mounted again.
void ContentBundle::Unload() {
    if (_mountFolder.empty()) return;
    for (const std::string& scene : _registeredScenes) SceneManager::UnregisterSceneFile(scene);
    _registeredScenes.clear();
    Assets::RemoveSearchFolder(_mountFolder);
    Files::DeleteDirectory(_mountFolder);
    _mountFolder.clear();
}

}  // namespace platform
