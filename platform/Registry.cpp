/*
 * Wraps registry calls around an owned key handle. Opening gives either a live key or an empty
 * one, and every later read, write or listing goes to the system through that handle, with no
 * value cached here. Key paths and new key names in 8-bit text are widened and passed to the wide
 * overloads, while 8-bit value names and their data go straight to the A functions. Deleting a
 * tree combines these pieces: open a key, list its subkeys, delete each the same way, then delete
 * the key itself.
 */
#include "platform/Registry.h"
#include "platform/WideText.h"

#include <cstring>

namespace platform {
namespace {

// Strips every leading backslash, not just one, so "\\A\B" becomes "A\B" and a path of backslashes
// alone becomes "". The returned copy is also NUL-terminated, which a view need not be.
std::string KeyPath(std::string_view path) {
    while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    return std::string(path);
}

std::wstring KeyPath(std::wstring_view path) {
    while (!path.empty() && path.front() == L'\\') path.remove_prefix(1);
    return std::wstring(path);
}

// An empty name addresses the key's unnamed default value, so error texts show it as (default).
std::string Quote(std::string_view name) {
    return name.empty() ? std::string("(default)") : "\"" + std::string(name) + "\"";
}

std::string Quote(std::wstring_view name) { return Quote(Narrow(name)); }

}  // namespace

// The 8-bit paths are the ANSI code page's, which the A functions would
// convert the same way.
TRegKey TRegKey::Open(HKEY root, std::string_view path, bool create, REGSAM extraAccess) {
    const std::wstring wide = Widen(path, CP_ACP);
    return Open(root, std::wstring_view(wide), create, extraAccess);
}

TRegKey TRegKey::OpenRead(HKEY root, std::string_view path, REGSAM extraAccess) {
    const std::wstring wide = Widen(path, CP_ACP);
    return OpenRead(root, std::wstring_view(wide), extraAccess);
}

// Asks for read and write access even when create is false, so a key the user may only read comes
// back empty here and needs OpenRead.
TRegKey TRegKey::Open(HKEY root, std::wstring_view path, bool create, REGSAM extraAccess) {
    const std::wstring p = KeyPath(path);
    HKEY h = nullptr;
    LONG rc;
    if (create) {
        rc = RegCreateKeyExW(root, p.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_READ | KEY_WRITE | extraAccess, nullptr, &h, nullptr);
    } else {
        rc = RegOpenKeyExW(root, p.c_str(), 0, KEY_READ | KEY_WRITE | extraAccess, &h);
    }
    // The system's error code is dropped: callers cannot tell a missing key from a refused one.
    return rc == ERROR_SUCCESS ? TRegKey(h) : TRegKey();
}

TRegKey TRegKey::OpenRead(HKEY root, std::wstring_view path, REGSAM extraAccess) {
    const std::wstring p = KeyPath(path);
    HKEY h = nullptr;
    const LONG rc = RegOpenKeyExW(root, p.c_str(), 0, KEY_READ | extraAccess, &h);
    return rc == ERROR_SUCCESS ? TRegKey(h) : TRegKey();
}

DWORD TRegKey::ValueType(std::wstring_view name) const {
    const std::wstring n(name);
    DWORD type = REG_NONE;
    if (RegQueryValueExW(Get(), n.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
        return REG_NONE;
    return type;
}

bool TRegKey::ValueExists(std::wstring_view name) const {
    const std::wstring n(name);
    return RegQueryValueExW(Get(), n.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::wstring TRegKey::ReadString(std::wstring_view name) const {
    const std::wstring n(name);
    // The size is asked first and the data read second. Another process may change the value in
    // between, so a read that no longer fits starts over with a fresh size.
    for (;;) {
        DWORD type = REG_NONE, size = 0;
        if (RegQueryValueExW(Get(), n.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0)
            return {};
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw ERegistry("Invalid data type for " + Quote(name));
        std::vector<BYTE> data(size);
        DWORD got = size;
        const LONG rc = RegQueryValueExW(Get(), n.c_str(), nullptr, &type, data.data(), &got);
        if (rc == ERROR_MORE_DATA) continue;  // grew between the two calls
        if (rc != ERROR_SUCCESS) return {};
        // Checked again because the value may have been replaced by one of another type since the
        // size query.
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw ERegistry("Invalid data type for " + Quote(name));
        // The size is in bytes and the division rounds down: 8 bytes give 4 characters, 7 give 3,
        // and a single byte gives an empty string.
        std::wstring s(got / sizeof(wchar_t), L'\0');
        if (!s.empty()) std::memcpy(s.data(), data.data(), s.size() * sizeof(wchar_t));
        // Stored strings normally carry their terminator; cut at the first NUL.
        const auto nul = s.find(L'\0');
        if (nul != std::wstring::npos) s.resize(nul);
        return s;
    }
}

void TRegKey::WriteString(std::wstring_view name, std::wstring_view value) {
    const std::wstring n(name), v(value);
    // The registry wants the size in bytes with the terminator counted: "abc" is stored as (3 + 1)
    // * 2 = 8 bytes.
    const LONG rc = RegSetValueExW(Get(), n.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                                   static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
    if (rc != ERROR_SUCCESS) throw ERegistry("Failed to set data for " + Quote(name));
}

DWORD TRegKey::ValueType(std::string_view name) const {
    const std::string n(name);
    DWORD type = REG_NONE;
    if (RegQueryValueExA(Get(), n.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
        return REG_NONE;
    return type;
}

bool TRegKey::ValueExists(std::string_view name) const {
    const std::string n(name);
    return RegQueryValueExA(Get(), n.c_str(), nullptr, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

std::optional<std::vector<uint8_t>> TRegKey::ReadBinary(std::string_view name) const {
    const std::string n(name);
    for (;;) {
        DWORD size = 0;
        if (RegQueryValueExA(Get(), n.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        std::vector<uint8_t> data(size);
        DWORD got = size;
        const LONG rc = RegQueryValueExA(Get(), n.c_str(), nullptr, nullptr,
                                         data.empty() ? nullptr : data.data(), &got);
        if (rc == ERROR_MORE_DATA) continue;  // grew between the two calls
        if (rc != ERROR_SUCCESS) return std::nullopt;
        // The value may have shrunk since the size query; keep only the bytes this read delivered.
        data.resize(got);
        return data;
    }
}

std::string TRegKey::ReadString(std::string_view name) const {
    const DWORD type = ValueType(name);
    auto data = ReadBinary(name);
    // This test comes before the type check, so a missing value or one without data reads as ""
    // and raises nothing, whatever its type.
    if (!data || data->empty()) return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistry("Invalid data type for " + Quote(name));
    std::string s(data->begin(), data->end());
    // Stored strings normally carry their terminator; cut at the first NUL.
    const auto nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
    return s;
}

int32_t TRegKey::ReadInteger(std::string_view name) const {
    const std::string n(name);
    // The value is read straight into four bytes, with no size query beforehand.
    DWORD type = REG_NONE, value = 0, size = sizeof value;
    const LONG rc = RegQueryValueExA(Get(), n.c_str(), nullptr, &type,
                                     reinterpret_cast<BYTE*>(&value), &size);
    if (rc == ERROR_FILE_NOT_FOUND) throw ERegistry("Value " + Quote(name) + " not found");
    // Data longer than four bytes, such as an 8-byte REG_QWORD, makes the call return
    // ERROR_MORE_DATA, which is reported as a wrong type. A REG_DWORD holding fewer than four
    // bytes is caught by the size test.
    if ((rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) || type != REG_DWORD || size != sizeof value)
        throw ERegistry("Invalid data type for " + Quote(name));
    // Keeps the bit pattern, so the -1 that WriteInteger stores as 0xFFFFFFFF comes back as -1.
    return static_cast<int32_t>(value);
}

void TRegKey::WriteRaw(std::string_view name, DWORD type, const void* data, size_t size) {
    const std::string n(name);
    const LONG rc = RegSetValueExA(Get(), n.c_str(), 0, type, static_cast<const BYTE*>(data),
                                   static_cast<DWORD>(size));
    if (rc != ERROR_SUCCESS)
        throw ERegistry("Failed to set data for " + Quote(name));
}

void TRegKey::WriteString(std::string_view name, std::string_view value) {
    const std::string v(value);
    // The terminator is stored too, so "abc" takes 4 bytes.
    WriteRaw(name, REG_SZ, v.c_str(), v.size() + 1);
}

void TRegKey::WriteInteger(std::string_view name, int32_t value) {
    const DWORD v = static_cast<DWORD>(value);
    WriteRaw(name, REG_DWORD, &v, sizeof v);
}

void TRegKey::WriteBinary(std::string_view name, const void* data, size_t size) {
    WriteRaw(name, REG_BINARY, data, size);
}

void TRegKey::DeleteValue(std::string_view name) {
    const std::string n(name);
    const LONG rc = RegDeleteValueA(Get(), n.c_str());
    // A value that is already absent counts as deleted.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        throw ERegistry("Failed to delete " + Quote(name));
}

std::vector<std::string> TRegKey::SubkeyNames() const {
    std::vector<std::string> names;
    // Characters the ANSI code page lacks are replaced here, so such a name may not open its key
    // again; use SubkeyNamesW for names that go back to the registry.
    for (const std::wstring& name : SubkeyNamesW()) names.push_back(Narrow(name, CP_ACP));
    return names;
}

std::vector<std::wstring> TRegKey::SubkeyNamesW() const {
    std::vector<std::wstring> names;
    DWORD count = 0, maxLen = 0;
    if (RegQueryInfoKeyW(Get(), nullptr, nullptr, nullptr, &count, &maxLen, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return names;
    // The reported maximum leaves out the terminator, which the enumeration needs room for: a
    // longest name of 5 characters takes a buffer of 6.
    std::wstring buf(maxLen + 1, L'\0');
    for (DWORD i = 0;; ++i) {
        // Set again on every pass, because the call takes the buffer's size in len and overwrites
        // it with the length of the name, terminator excluded.
        DWORD len = static_cast<DWORD>(buf.size());
        const LONG rc = RegEnumKeyExW(Get(), i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) {  // a longer name appeared since the query
            buf.resize(buf.size() * 2);
            // Cancels the loop's ++i so that the same index is tried again. At index 0 the
            // unsigned counter wraps round and the increment brings it back to 0.
            --i;
            continue;
        }
        // Running out of subkeys ends the loop here; any other error does too, and the names
        // gathered so far are returned.
        if (rc != ERROR_SUCCESS) break;
        names.emplace_back(buf.data(), len);
    }
    return names;
}

bool TRegKey::Rename(std::string_view newName) {
    // The rename call takes wide text only; names here are ANSI.
    const std::wstring wide = Widen(newName);
    return Rename(std::wstring_view(wide));
}

bool TRegKey::Rename(std::wstring_view newName) {
    if (!key_ || newName.empty()) return false;
    const std::wstring n(newName);
    // A null subkey name makes the call rename the key behind the handle itself.
    return RegRenameKey(Get(), nullptr, n.c_str()) == ERROR_SUCCESS;
}

bool RegDeleteTreeRecursive(HKEY root, std::string_view path, REGSAM extraAccess) {
    const std::string p = KeyPath(path);
    if (p.empty()) return false;  // never wipe a whole root
    const std::wstring wide = Widen(p);
    // Widen gives "" when the conversion fails, and then nothing is deleted.
    return !wide.empty() && RegDeleteTreeRecursive(root, std::wstring_view(wide), extraAccess);
}

bool RegDeleteTreeRecursive(HKEY root, std::wstring_view path, REGSAM extraAccess) {
    const std::wstring p = KeyPath(path);
    if (p.empty()) return false;  // never wipe a whole root
    {
        // The block closes this key's handle before the key is deleted below; the handle must stay
        // open until then, as it is the root for the recursive calls.
        TRegKey key = TRegKey::Open(root, std::wstring_view(p), false, extraAccess);
        if (!key) return false;
        // The names are all collected before the first deletion, since deleting during an
        // enumeration by index would shift the remaining subkeys and skip some. Results are not
        // checked here: a subkey that survives makes the deletion of its parent fail, so the
        // outermost call still returns false.
        for (const std::wstring& sub : key.SubkeyNamesW())
            RegDeleteTreeRecursive(key.Get(), std::wstring_view(sub), extraAccess);
    }
    // The plain call has no access argument, so a chosen registry view needs the Ex form to delete
    // from the same view the subkeys were listed in.
    const LONG rc = extraAccess ? RegDeleteKeyExW(root, p.c_str(), extraAccess, 0)
                                : RegDeleteKeyW(root, p.c_str());
    return rc == ERROR_SUCCESS;
}

}  // namespace platform
