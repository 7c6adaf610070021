#pragma once
// File-name parts. Portable (no Windows here), so the programs' portable
// logic and its native tests use the same code as the Windows side.
#include <string>
#include <string_view>

namespace platform {

// What separates a Windows file name's parts: '\', '/', and the colon after
// a drive letter.
inline constexpr std::string_view kPathDelimiters = "\\/:";

// The directory part of a file name: everything up to and including its
// last delimiter ("C:\A\x.exe" -> "C:\A\"), or "" when it has none.
inline std::string ExtractFilePath(std::string_view fileName,
                                   std::string_view delimiters = kPathDelimiters) {
    const std::size_t cut = fileName.find_last_of(delimiters);
    return cut == std::string_view::npos ? std::string() : std::string(fileName.substr(0, cut + 1));
}

}  // namespace platform
