#pragma once
// Registry keys: a move-only owner with typed reads and writes.
// Writes raise ERegistry on failure; reads raise it on a value of the wrong type.
// The functions on std::string take 8-bit text in the ANSI code page, as the
// system's A functions do; those on std::wstring take the registry's own wide
// characters, so text in any script goes in and comes out whole.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Handles.h"

namespace platform {

class ERegistry : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TRegKey {
public:
    TRegKey() = default;

    // Opens root\path; with create, missing keys on the way are created.
    // A leading backslash in path is ignored (paths are taken from the root).
    // Returns an empty key (operator bool false) when it cannot be opened.
    // extraAccess adds flags such as KEY_WOW64_32KEY to choose a registry view.
    static TRegKey Open(HKEY root, std::string_view path, bool create,
                        REGSAM extraAccess = 0);
    // Read-only open, never creates.
    static TRegKey OpenRead(HKEY root, std::string_view path, REGSAM extraAccess = 0);
    static TRegKey Open(HKEY root, std::wstring_view path, bool create, REGSAM extraAccess = 0);
    static TRegKey OpenRead(HKEY root, std::wstring_view path, REGSAM extraAccess = 0);

    explicit operator bool() const noexcept { return static_cast<bool>(key_); }
    HKEY Get() const noexcept { return key_.Get(); }
    void Close() noexcept { key_.Reset(); }

    // REG_NONE when the value does not exist.
    DWORD ValueType(std::string_view name) const;
    bool ValueExists(std::string_view name) const;
    DWORD ValueType(std::wstring_view name) const;
    bool ValueExists(std::wstring_view name) const;

    // REG_SZ or REG_EXPAND_SZ (not expanded); a zero-length value of any type
    // reads as "". Missing value: "". Other types raise.
    std::string ReadString(std::string_view name) const;
    // The same, as the registry holds it: wide characters, cut at the first
    // NUL; an odd last byte (no wide character) is left out.
    std::wstring ReadString(std::wstring_view name) const;
    // REG_DWORD; missing or another type raises.
    int32_t ReadInteger(std::string_view name) const;
    // Raw bytes of any type; missing: nullopt.
    std::optional<std::vector<uint8_t>> ReadBinary(std::string_view name) const;

    void WriteString(std::string_view name, std::string_view value);
    // REG_SZ through the wide-character function: what every reader gets, in
    // wide characters; an 8-bit reader gets it in its code page.
    void WriteString(std::wstring_view name, std::wstring_view value);
    void WriteInteger(std::string_view name, int32_t value);
    void WriteBinary(std::string_view name, const void* data, size_t size);
    void DeleteValue(std::string_view name);

    // Names of the direct subkeys, in the registry's enumeration order.
    std::vector<std::string> SubkeyNames() const;
    std::vector<std::wstring> SubkeyNamesW() const;

    // Renames this open key in place (same parent), with everything below it.
    // False when the new name is taken, the key is gone or access is denied.
    bool Rename(std::string_view newName);
    bool Rename(std::wstring_view newName);

private:
    explicit TRegKey(HKEY h) : key_(h) {}
    void WriteRaw(std::string_view name, DWORD type, const void* data, size_t size);
    TRegKeyHandle key_;
};

// Deletes root\path with all its subkeys and values. False when it did not
// exist or could not be deleted. Subkeys are found and deleted by their wide
// names, so a name the ANSI code page lacks is deleted too.
bool RegDeleteTreeRecursive(HKEY root, std::string_view path, REGSAM extraAccess = 0);
bool RegDeleteTreeRecursive(HKEY root, std::wstring_view path, REGSAM extraAccess = 0);

}  // namespace platform
