/*
 * Wraps POSIX calls and std::filesystem in static functions that report failure through their
 * return value. Text, bytes and lines are all written by WriteAtomic, which fills a temporary
 * file, syncs it and renames it into place. Whole-file reads go through ReadAllText, and the byte
 * and line forms convert its result. The persistent-data folder is resolved on first use and
 * cached in one shared struct, so setting an override has to clear that cache. The path helpers
 * work on text alone, without looking at the disk.
 */
#include "platform/services/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fmt/core.h>

#include "platform/core/log.h"
#include "platform/data/assets.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Process-wide settings. An empty string means not set: no override in the first field, not yet
// resolved in the second.
struct Folders {
    std::string persistentOverride;
    std::string persistent;  // resolved and created
};

Folders& State() {
    static Folders folders;
    return folders;
}

std::string DefaultDataFolder() {
#ifdef __EMSCRIPTEN__
    // The page mounts its IndexedDB storage here before the game starts.
    return "/persistent";
#else
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over, as the XDG rules ask; HOME only has to be
    // non-empty.
    if (xdg != nullptr && xdg[0] == '/') return Files::Combine(xdg, "evolve");
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return Files::Combine(home, ".local/share/evolve");
    return "evolve-data";
#endif
}

void LogIoError(std::string_view what, const std::string& path, int error) {
    Log::Error(fmt::format("Files: cannot {} '{}': {}", what, path, std::strerror(error)));
}

// write may take only part of the data, so the loop advances by the count written: if 4 of 10
// bytes go out, 6 remain. On false, errno still tells the cause.
bool WriteFully(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Makes a rename inside `folder` durable: without it a power cut right after the
// rename can bring back the old directory entry.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the rename has already happened, so a folder that cannot be opened does not
    // turn the write into a failure.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The order keeps the target whole: write, sync, close, rename, sync the folder. Renaming before
// the data is on the device could leave `path` naming a partial file after a power cut. Until the
// rename succeeds, `path` is untouched. The new file's mode is 0644 less the umask, whatever the
// old file had.
bool WriteAtomic(const std::string& path, const char* data, size_t size) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = Files::ParentDirectory(path);
    const std::string name = Files::FileName(path);
    if (name.empty()) {
        Log::Error(fmt::format("Files: cannot write '{}': not a file name", path));
        return false;
    }
    // Hidden, unique per process and call, and in the same folder so that the rename
    // cannot cross file systems.
    const std::string temp =
        Files::Combine(folder, fmt::format(".{}.tmp-{}-{}", name, ::getpid(), counter.fetch_add(1)));
    // O_EXCL makes an existing file or link of that name an error instead of something to write
    // through.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        LogIoError("create", temp, errno);
        return false;
    }
    bool ok = WriteFully(fd, data, size);
    // Saved at once, since close and unlink below can change errno. It matters only when ok is
    // false.
    int error = errno;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    // Closed after a failure too, so the descriptor does not leak; the first error is the one kept
    // for the log.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        LogIoError("write", path, error);
        return false;
    }
    SyncFolder(folder);
    return true;
}

}  // namespace

// The path is cached and returned even if the folder could not be created; CreateDirectory has
// then logged why, and later calls do not try again.
std::string Files::PersistentDataPath() {
    Folders& state = State();
    if (state.persistent.empty()) {
        std::string path = state.persistentOverride.empty() ? DefaultDataFolder() : state.persistentOverride;
        CreateDirectory(path);
        state.persistent = std::move(path);
    }
    return state.persistent;
}

std::string Files::DefaultPersistentDataPath() { return DefaultDataFolder(); }

// The next PersistentDataPath call resolves and creates the new folder. Nothing is created here,
// and files in the old folder are not moved.
void Files::SetPersistentDataPath(std::string dir) {
    State().persistentOverride = std::move(dir);
    State().persistent.clear();
}

#ifdef __EMSCRIPTEN__
// The page's script (web/evolve_library.js) copies the folder to IndexedDB, one copy at a
// time: a save during a copy is taken by one more copy after it.
extern "C" void evolve_sync_persistent_data();
void Files::PersistentDataChanged() { evolve_sync_persistent_data(); }
#else
void Files::PersistentDataChanged() {}
#endif

// The packaged-assets folder is the asset system's root: one setting for both.
std::string Files::AssetsPath() { return Assets::Root(); }

void Files::SetAssetsPath(std::string dir) { Assets::SetRoot(dir); }

bool Files::Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool Files::DirectoryExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// Success is judged by looking afterwards, not by ec, so a folder that was there already, or that
// another process made meanwhile, counts.
bool Files::CreateDirectory(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    std::error_code typeError;
    if (fs::is_directory(path, typeError)) return true;
    Log::Error(fmt::format("Files: cannot create folder '{}': {}", path, ec ? ec.message() : "a file is in the way"));
    return false;
}

// A missing path or a folder gives nullopt without a log line; a file that exists but cannot be
// opened or read is logged.
std::optional<std::string> Files::ReadAllText(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LogIoError("open", path, errno);
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        Log::Error(fmt::format("Files: cannot read '{}'", path));
        return std::nullopt;
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> Files::ReadAllBytes(const std::string& path) {
    std::optional<std::string> text = ReadAllText(path);
    if (!text) return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

// For "a\r\nb\n" the first end is 2 and the '\r' moves stop back to 1, giving "a"; start becomes
// 3, giving "b"; then start is 5, the size, so the final line end adds no empty line. Empty lines
// in the middle are kept.
std::optional<std::vector<std::string>> Files::ReadAllLines(const std::string& path) {
    std::optional<std::string> text = ReadAllText(path);
    if (!text) return std::nullopt;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        size_t stop = end;
        // The test stop > start keeps the look back inside the current line, and within the text
        // when it begins with a line end.
        if (stop > start && (*text)[stop - 1] == '\r') --stop;
        lines.emplace_back(*text, start, stop - start);
        start = end + 1;
    }
    return lines;
}

std::optional<std::string> Files::ReadFirstLine(const std::string& path) {
    // Not through ReadAllText: files under /sys and /proc report size 0 and are not
    // always "regular", yet read fine line by line.
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::string line;
    if (!std::getline(in, line)) return std::string();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool Files::WriteAllTextAtomic(const std::string& path, std::string_view text) {
    return WriteAtomic(path, text.data(), text.size());
}

bool Files::WriteAllBytesAtomic(const std::string& path, std::span<const std::uint8_t> bytes) {
    return WriteAtomic(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The last line gets its '\n' too. ReadAllLines gives the same lines back as long as none holds a
// '\n' or ends in '\r'. An empty list writes an empty file.
bool Files::WriteAllLinesAtomic(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return WriteAllTextAtomic(path, text);
}

bool Files::Delete(const std::string& path) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    LogIoError("delete", path, errno);
    return false;
}

// remove_all reports no error for a path that is not there, so a missing folder counts as success.
bool Files::DeleteDirectory(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (!ec) return true;
    Log::Error(fmt::format("Files: cannot delete folder '{}': {}", path, ec.message()));
    return false;
}

bool Files::CopyFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (!ec) return true;
    Log::Error(fmt::format("Files: cannot copy '{}' to '{}': {}", from, to, ec.message()));
    return false;
}

// rename replaces an existing file at `to` but cannot cross file systems; such a move fails, with
// no fallback to copying.
bool Files::Move(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    Log::Error(fmt::format("Files: cannot move '{}' to '{}': {}", from, to, std::strerror(errno)));
    return false;
}

namespace {

// A folder that is missing or cannot be opened gives an empty list without logging. The extension
// is compared byte by byte, so case counts. Directory order is unspecified, hence the sort.
std::vector<std::string> Enumerate(const std::string& folder, bool wantFolders, std::string_view extension) {
    std::vector<std::string> found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return found;
    for (const fs::directory_entry& entry : it) {
        std::error_code typeError;
        const bool isFolder = entry.is_directory(typeError);
        const bool isFile = entry.is_regular_file(typeError);
        if (wantFolders ? !isFolder : !isFile) continue;
        std::string name = entry.path().filename().string();
        if (!extension.empty() && (name.size() < extension.size() ||
                                   name.compare(name.size() - extension.size(), extension.size(), extension) != 0)) {
            continue;
        }
        found.push_back(Files::Combine(folder, name));
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

std::vector<std::string> Files::EnumerateFiles(const std::string& folder, std::string_view extension) {
    return Enumerate(folder, false, extension);
}

std::vector<std::string> Files::EnumerateDirectories(const std::string& folder) { return Enumerate(folder, true, {}); }

// Either "saves" or "saves/" with "a.json" gives "saves/a.json". Since an absolute `b` discards
// `a`, names from outside belong in SafeJoin.
std::string Files::Combine(std::string_view a, std::string_view b) {
    if (a.empty() || (!b.empty() && b.front() == '/')) return std::string(b);
    if (b.empty()) return std::string(a);
    std::string joined(a);
    if (joined.back() != '/') joined += '/';
    joined += b;
    return joined;
}

std::string Files::Combine(std::string_view a, std::string_view b, std::string_view c) {
    return Combine(Combine(a, b), c);
}

// Trailing slashes are dropped first, so "a/b/" gives "a"; "/a" gives "/".
std::string Files::ParentDirectory(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

// Trailing slashes are not dropped here: "a/b/" gives an empty name, which WriteAtomic relies on
// to refuse such a path.
std::string Files::FileName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Rebuilds the path from its checked components instead of passing the text on. With folder "d",
// "a/b/../c" drops b at the ".." and gives "d/a/c"; "a/../../c" is refused at the second "..",
// when no component is left to drop.
std::optional<std::string> Files::SafeJoin(const std::string& folder, const std::string& untrusted) {
    auto refuse = [&](std::string_view why) -> std::optional<std::string> {
        Log::Error(fmt::format("Files: refused path '{}' inside '{}': {}", untrusted, folder, why));
        return std::nullopt;
    };
    if (untrusted.empty()) return refuse("empty name");
    // System calls stop at a NUL, so the path used would be shorter than the path checked.
    if (untrusted.find('\0') != std::string::npos) return refuse("contains a NUL byte");
    // Has to come before the split, which skips empty components and would quietly turn "/x" into
    // "x".
    if (untrusted.front() == '/' || untrusted.front() == '\\') return refuse("absolute path");

    // Backslashes count as separators too, so that a Windows-style "..\\x" cannot sneak a
    // climbing component past the check on a system that would read it as one.
    std::vector<std::string_view> parts;
    std::string_view rest(untrusted);
    while (!rest.empty()) {
        const size_t cut = rest.find_first_of("/\\");
        const std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return refuse("climbs out of the folder");
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    // Reached by names such as "." or "a/..", which end up with no component.
    if (parts.empty()) return refuse("names the folder itself");

    std::string joined = folder;
    for (std::string_view part : parts) {
        if (!joined.empty() && joined.back() != '/') joined += '/';
        joined += part;
    }
    return joined;
}

}  // namespace platform
