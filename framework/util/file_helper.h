#pragma once
// File and folder helpers over the platform's file services. Failures are logged or
// answered with false; nothing throws.

#include <functional>
#include <string>
#include <vector>

class FileHelper {
public:
    FileHelper() = delete;

    // "file://" + path for an absolute path, "file:///" + path otherwise ("file:///" for none).
    static std::string AddLocalFileUrlScheme(const std::string& absolutePath);
    // Creates the parent folder, then writes the text (atomically: a reader sees the old or
    // the new file).
    static bool WriteTextFile(const std::string& filePath, const std::string& fileData);
    // Calls lineAction(lines, i) from the first line on; the action may change the lines and
    // returns how many further lines it consumed. With `saveFilePath`, writes the lines
    // there afterwards. False when the file cannot be read.
    static bool ForEachLine(const std::string& filePath,
                            const std::function<int(std::vector<std::string>& lines, int index)>& lineAction,
                            const std::string& saveFilePath = "");
    static void ForEachFileInDirectory(const std::string& dir, const std::function<void(const std::string&)>& action,
                                       const std::function<bool(const std::string&)>& match = {});
    static void ForEachSubDirectory(const std::string& dir, const std::function<void(const std::string&)>& action,
                                    const std::function<bool(const std::string&)>& match = {});
    // The same over lists of paths already gathered.
    static void ForEachFile(const std::vector<std::string>& files,
                            const std::function<void(const std::string&)>& action,
                            const std::function<bool(const std::string&)>& match = {});
    static void ForEachDirectory(const std::vector<std::string>& dirs,
                                 const std::function<void(const std::string&)>& action,
                                 const std::function<bool(const std::string&)>& match = {});
    static std::string CombinePaths(const std::vector<std::string>& parts);

    static bool SafeDeleteFile(const std::string& file);
    static bool SafeDeleteDirectory(const std::string& dir, bool recursive);
    static bool SafeCopyFile(const std::string& from, const std::string& to);
    static bool SafeMoveFile(const std::string& from, const std::string& to);
    // Replaces `to` (and everything in it) with `from`.
    static bool SafeMoveDirectory(const std::string& from, const std::string& to);
    // Moves every file and sub-folder of `from` into `to` (made when missing), each
    // replacing its namesake. Nothing happens when `from` is missing. False when anything
    // could not be moved (what could be is moved all the same).
    static bool SafeMoveDirectoryContents(const std::string& from, const std::string& to);
    // Decides whether a file is copied, and may rename its copy (the name only: a name that
    // would put the copy outside its folder is refused).
    using CopyFilter = std::function<bool(std::string& fileName)>;
    // Copies the files of `from` into `to` (made when missing), overwriting, and, when
    // asked, its sub-folders the same way. False when `from` is missing or anything failed.
    static bool DirectoryCopy(const std::string& from, const std::string& to, bool copySubDirs = true,
                              const CopyFilter& filter = {});
};
