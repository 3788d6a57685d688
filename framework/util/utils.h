#pragma once
// Text formatting helpers for tools and logs.

#include <cstdint>
#include <string>

class Utils {
public:
    Utils() = delete;

    static constexpr const char* fileSizeSuffixes[] = {"B", "KB", "MB", "GB", "TB"};

    // 1536 bytes give "1.5 KB" (the number in `numberFormat`, the suffix padded on the right).
    static std::string MemSizeToString(std::int64_t bytes, const std::string& numberFormat = "0.0",
                                       int minSuffixLength = 0);
    // "_myValue2" gives "My Value 2".
    static std::string FormatLikeInspectorVariable(const std::string& value);
};
