/*
 * Wraps the platform's file services in static helpers that add parent-folder creation, existence
 * checks, logging and filtering. The directory walkers gather their paths first and pass them to
 * one shared loop, which applies the optional match and then the action. The move helpers build on
 * each other: moving a folder's contents hands files and sub-folders to the single-item moves.
 * Batch moves and copies carry on after a failure and report it in the combined result. No state
 * is kept between calls.
 */
#include "framework/util/file_helper.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/core/log.h"
#include "platform/services/files.h"

using platform::Files;

std::string FileHelper::AddLocalFileUrlScheme(const std::string& absolutePath) {
    if (absolutePath.empty()) return "file:///";
    return (absolutePath[0] == '/' ? "file://" : "file:///") + absolutePath;
}

bool FileHelper::WriteTextFile(const std::string& filePath, const std::string& fileData) {
    const std::string dir = Files::ParentDirectory(filePath);
    // A folder that cannot be made only causes a warning; the write is still tried and alone
    // decides the result.
    if (!dir.empty() && !Files::CreateDirectory(dir)) platform::Log::Warning("Failed to create directory: " + dir);
    if (Files::WriteAllTextAtomic(filePath, fileData)) return true;
    platform::Log::Warning("Failed to write file:" + filePath);
    return false;
}

bool FileHelper::ForEachLine(const std::string& filePath,
                             const std::function<int(std::vector<std::string>&, int)>& lineAction,
                             const std::string& saveFilePath) {
    auto lines = Files::ReadAllLines(filePath);
    if (!lines) {
        platform::Log::Error("Failed to read file: " + filePath);
        return false;
    }
    if (lineAction) {
        // The size is read again on each round because the action may add or remove lines.
        // Returning 2 at index 4 moves on to index 7; returning -1 after erasing the current line
        // visits the same index again, now holding the next line.
        for (int i = 0; i < static_cast<int>(lines->size());) i += lineAction(*lines, i) + 1;
    }
    if (saveFilePath.empty()) return true;
    const std::string dir = Files::ParentDirectory(saveFilePath);
    // The result is not checked here, because the write below reports its own failure.
    if (!dir.empty()) Files::CreateDirectory(dir);
    return Files::WriteAllLinesAtomic(saveFilePath, *lines);
}

void FileHelper::ForEachFileInDirectory(const std::string& dir, const std::function<void(const std::string&)>& action,
                                        const std::function<bool(const std::string&)>& match) {
    // The list is complete before the first action runs, so an action may delete or add files
    // without upsetting the loop.
    ForEachFile(Files::EnumerateFiles(dir), action, match);
}

void FileHelper::ForEachSubDirectory(const std::string& dir, const std::function<void(const std::string&)>& action,
                                     const std::function<bool(const std::string&)>& match) {
    ForEachFile(Files::EnumerateDirectories(dir), action, match);
}

// An empty `match` accepts every path, and an empty `action` makes the call do nothing.
void FileHelper::ForEachFile(const std::vector<std::string>& files,
                             const std::function<void(const std::string&)>& action,
                             const std::function<bool(const std::string&)>& match) {
    if (!action) return;
    for (const std::string& f : files)
        if (!match || match(f)) action(f);
}

void FileHelper::ForEachDirectory(const std::vector<std::string>& dirs,
                                  const std::function<void(const std::string&)>& action,
                                  const std::function<bool(const std::string&)>& match) {
    ForEachFile(dirs, action, match);
}

std::string FileHelper::CombinePaths(const std::vector<std::string>& parts) {
    std::string out;
    // Empty parts at the front are skipped, since `out` stays empty until the first part with
    // text.
    for (const std::string& p : parts) out = out.empty() ? p : Files::Combine(out, p);
    return out;
}

bool FileHelper::SafeDeleteFile(const std::string& file) { return Files::Exists(file) && Files::Delete(file); }

bool FileHelper::SafeDeleteDirectory(const std::string& dir, bool recursive) {
    if (!Files::DirectoryExists(dir)) return false;
    if (recursive) return Files::DeleteDirectory(dir);
    std::error_code ec;
    // remove deletes only an empty folder, so one with content gives false. The error_code form
    // reports failure without throwing a filesystem_error.
    return std::filesystem::remove(dir, ec) && !ec;
}

bool FileHelper::SafeCopyFile(const std::string& from, const std::string& to) {
    const std::string dir = Files::ParentDirectory(to);
    if (!dir.empty() && !Files::CreateDirectory(dir)) return false;
    return Files::Exists(from) && Files::CopyFile(from, to);
}

bool FileHelper::SafeMoveFile(const std::string& from, const std::string& to) {
    const std::string dir = Files::ParentDirectory(to);
    if (!dir.empty() && !Files::CreateDirectory(dir)) return false;
    if (!Files::Exists(from)) return false;
    // The old target is deleted only after `from` is known to exist, so a missing source does not
    // cost the file at `to`.
    if (Files::Exists(to) && !Files::Delete(to)) return false;
    return Files::Move(from, to);
}

bool FileHelper::SafeMoveDirectory(const std::string& from, const std::string& to) {
    if (!Files::DirectoryExists(from)) return false;
    // The move needs `to` gone. Making it first gives the delete a folder to remove whether or not
    // one was there.
    if (!Files::CreateDirectory(to) || !Files::DeleteDirectory(to)) return false;
    const std::string parent = Files::ParentDirectory(to);
    if (!parent.empty()) Files::CreateDirectory(parent);
    return Files::Move(from, to);
}

bool FileHelper::SafeMoveDirectoryContents(const std::string& from, const std::string& to) {
    if (!Files::DirectoryExists(from)) return true;
    if (!Files::CreateDirectory(to)) return false;
    bool ok = true;
    // The move stands before `&& ok` so that it still runs after an earlier failure; the other way
    // round, short-circuiting would skip the remaining items. The same order is used for the
    // folders below and in DirectoryCopy.
    for (const std::string& f : Files::EnumerateFiles(from))
        ok = SafeMoveFile(f, Files::Combine(to, Files::FileName(f))) && ok;
    for (const std::string& d : Files::EnumerateDirectories(from))
        ok = SafeMoveDirectory(d, Files::Combine(to, Files::FileName(d))) && ok;
    return ok;
}

bool FileHelper::DirectoryCopy(const std::string& from, const std::string& to, bool copySubDirs,
                               const CopyFilter& filter) {
    if (!Files::DirectoryExists(from)) {
        platform::Log::Error("DirectoryCopy: source directory does not exist or could not be found: " + from);
        return false;
    }
    if (!Files::CreateDirectory(to)) return false;
    bool ok = true;
    for (const std::string& f : Files::EnumerateFiles(from)) {
        std::string name = Files::FileName(f);
        // The filter receives `name` by reference and may change it, which renames the copy. A
        // file it declines is skipped without counting as a failure.
        if (filter && !filter(name)) continue;
        // The filter's name comes from the caller's rules, not from us: a copy may not
        // land outside the folder it is copied into.
        // A file name, not a path: the copy stays beside its siblings.
        if (name.find_first_of("/\\") != std::string::npos) {
            platform::Log::Error("DirectoryCopy: refused the name '" + name + "' for a copy in '" + to + "'");
            ok = false;
            continue;
        }
        const std::optional<std::string> target = Files::SafeJoin(to, name);
        // `target` is tested before it is dereferenced; an empty one counts as a failed copy.
        ok = target && Files::CopyFile(f, *target) && ok;
    }
    if (!copySubDirs) return ok;
    // The filter travels down to deeper levels but is asked only about files, so sub-folders keep
    // their names and are made even when none of their files pass.
    for (const std::string& d : Files::EnumerateDirectories(from))
        ok = DirectoryCopy(d, Files::Combine(to, Files::FileName(d)), true, filter) && ok;
    return ok;
}
