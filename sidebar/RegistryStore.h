#pragma once
// What the sidebar configuration needs from a registry, and nothing more: keys
// opened by path under one of two roots, typed values, subkey enumeration,
// tree deletion and renaming a key in place. Windows binds it to the real
// registry; tests bind it to a registry in memory.
//
// Paths, names and string values are the program's text, UTF-8: the Windows
// binding hands them to the registry's wide-character functions, so every
// reader (wide or 8-bit, in this process or the sidebar's) gets the same
// characters, and a value this store reads and writes back keeps every
// character it had. ASCII is stored exactly as the 8-bit functions store it.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A value of the wrong type, or a value that could not be written.
class ERegistryValue : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TRegRoot {
    ClassesRoot,  // the 32-bit view: the band object is a 32-bit COM server
    CurrentUser,
};

enum class TRegValueType { None, String, ExpandString, Integer, Other };

class IRegistryKey {
public:
    virtual ~IRegistryKey() = default;

    virtual TRegValueType ValueType(std::string_view name) const = 0;
    // Text of a string value (REG_SZ or REG_EXPAND_SZ, not expanded); a
    // zero-length value of any type reads as "", and so does a missing one.
    // Raises ERegistryValue for another type.
    virtual std::string ReadString(std::string_view name) const = 0;
    // The same value in the system's 8-bit (ANSI) code page, for a file name
    // that is handed to 8-bit functions as it is stored. A registry that
    // keeps bytes has one form of its text, and this is it.
    virtual std::string ReadAnsiString(std::string_view name) const { return ReadString(name); }
    // A 32-bit integer value; raises ERegistryValue when it is missing or of
    // another type.
    virtual int32_t ReadInteger(std::string_view name) const = 0;
    // Both raise ERegistryValue when the write fails.
    virtual void WriteString(std::string_view name, std::string_view value) = 0;
    virtual void WriteInteger(std::string_view name, int32_t value) = 0;

    // Names of the direct subkeys, in the registry's enumeration order.
    virtual std::vector<std::string> SubkeyNames() const = 0;
    // Gives this open key a new name under the same parent; false when the
    // name is taken or the key is gone. Everything below it moves along.
    virtual bool Rename(std::string_view newName) = 0;
};

class IRegistry {
public:
    virtual ~IRegistry() = default;

    // Opens root\path (a leading backslash is ignored); with create, missing
    // keys on the way are created. Null when it cannot be opened.
    virtual std::unique_ptr<IRegistryKey> Open(TRegRoot root, std::string_view path,
                                               bool create) = 0;
    // Deletes root\path with everything below it; false when it did not exist
    // or not all of it could be deleted.
    virtual bool DeleteTree(TRegRoot root, std::string_view path) = 0;
};
