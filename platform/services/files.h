#pragma once
// File-system helpers and the well-known folders (persistent data, packaged assets).
//
// Nothing here throws: a missing file gives an empty optional or false, and every I/O
// failure is logged as an error naming the path, so callers can go on.
// Paths are plain UTF-8 strings with '/' separators.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Files {
public:
    // Folder for data kept between runs: $XDG_DATA_HOME/evolve, else $HOME/.local/share/evolve
    // (else ./evolve-data when neither is set). Created on first use.
    static std::string PersistentDataPath();
    // The folder PersistentDataPath() uses without an override; not created.
    static std::string DefaultPersistentDataPath();
    // Overrides the folder (the runner's --data-dir); an empty string restores the default.
    static void SetPersistentDataPath(std::string dir);
    // Something under the persistent-data folder was saved. In the browser that folder
    // lives in memory and is copied to the page's IndexedDB storage from here (and when
    // the page is hidden or closed); natively the file system keeps it already.
    static void PersistentDataChanged();

    // Folder of the packaged assets: `assets/` beside the executable, else the source
    // tree's assets folder.
    static std::string AssetsPath();
    // Overrides it (the runner's --assets); an empty string restores the default.
    static void SetAssetsPath(std::string dir);

    // Whether a regular file (or a link to one) exists at `path`.
    static bool Exists(const std::string& path);
    static bool DirectoryExists(const std::string& path);
    // Creates the folder and any missing parents. True when it exists afterwards.
    static bool CreateDirectory(const std::string& path);

    static std::optional<std::string> ReadAllText(const std::string& path);
    static std::optional<std::vector<std::uint8_t>> ReadAllBytes(const std::string& path);
    // Lines without their "\n" / "\r\n" ends.
    static std::optional<std::vector<std::string>> ReadAllLines(const std::string& path);
    // The first line of a file (system files such as /sys/... report one value a line).
    static std::optional<std::string> ReadFirstLine(const std::string& path);

    // Writes to a temporary file in the same folder, flushes it to the device and renames
    // it over `path`, so a reader (or a crash) sees either the old content or the new,
    // never a mix. Text is written as given (UTF-8, no byte-order mark).
    static bool WriteAllTextAtomic(const std::string& path, std::string_view text);
    static bool WriteAllBytesAtomic(const std::string& path, std::span<const std::uint8_t> bytes);
    static bool WriteAllLinesAtomic(const std::string& path, const std::vector<std::string>& lines);

    // Deletes a file. True when no file is there afterwards (deleting a missing file is fine).
    static bool Delete(const std::string& path);
    // Deletes a folder and everything in it. True when it is gone afterwards.
    static bool DeleteDirectory(const std::string& path);
    // Copies a file, replacing `to` if it exists.
    static bool CopyFile(const std::string& from, const std::string& to);
    // Moves (renames) a file or folder; the destination must not exist for folders.
    static bool Move(const std::string& from, const std::string& to);

    // Full paths of the regular files / sub-folders directly inside `folder`, sorted by name.
    // `extension` (e.g. ".json") keeps only files ending with it. Empty when the folder is missing.
    static std::vector<std::string> EnumerateFiles(const std::string& folder, std::string_view extension = {});
    static std::vector<std::string> EnumerateDirectories(const std::string& folder);

    // Joins two path parts with one '/'. When `b` is absolute, it is the result.
    static std::string Combine(std::string_view a, std::string_view b);
    static std::string Combine(std::string_view a, std::string_view b, std::string_view c);
    // The folder part of a path ("" when it has none).
    static std::string ParentDirectory(std::string_view path);
    // The last component of a path.
    static std::string FileName(std::string_view path);

    // Joins `folder` with a relative path that came from outside (a URL, a name in a
    // response, a save slot) and returns it only when the result stays inside `folder`.
    // Refused (error logged, empty result): empty names, absolute paths, and any ".."
    // that climbs out. The check is lexical; links inside `folder` are not followed.
    static std::optional<std::string> SafeJoin(const std::string& folder, const std::string& untrusted);
};

}  // namespace platform
