#include "sidebar/ConfigurationWin.h"

#include <utility>

#include "platform/Registry.h"
#include "platform/WideText.h"

using platform::ERegistry;
using platform::TRegKey;
using platform::Utf8ToWide;
using platform::WideToUtf8;

UINT SidebarChangeMessage = 0;

void RegisterSidebarChangeMessage() {
    // Registration returns 0 on failure, which THiddenWindow::WndProc treats as no message at all,
    // so WM_NULL is never mistaken for a notice.
    SidebarChangeMessage = RegisterWindowMessageA(kSidebarChangeMessageName);
}

namespace {

HKEY RootKey(TRegRoot root) {
    return root == TRegRoot::ClassesRoot ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER;
}

// For the current user, 0 adds no view flag and leaves the build's default view.
REGSAM View(TRegRoot root) { return root == TRegRoot::ClassesRoot ? KEY_WOW64_32KEY : 0; }

// Runs a read or write of a value: the store knows a value's errors by its
// own type, whatever registry stands behind it.
template <class F>
auto AsValueError(F&& access) {
    // Only ERegistry is translated; other exceptions, such as a failed allocation, pass through
    // unchanged.
    try {
        return access();
    } catch (const ERegistry& e) {
        throw ERegistryValue(e.what());
    }
}

// Every name and string goes through the wide-character functions: the
// store's text is UTF-8, and the registry holds wide characters.
class TWinRegKey : public IRegistryKey {
public:
    explicit TWinRegKey(TRegKey key) : key_(std::move(key)) {}

    TRegValueType ValueType(std::string_view name) const override {
        const std::wstring n = Utf8ToWide(name);
        switch (key_.ValueType(std::wstring_view(n))) {
        case REG_SZ: return TRegValueType::String;
        case REG_EXPAND_SZ: return TRegValueType::ExpandString;
        case REG_DWORD: return TRegValueType::Integer;
        case REG_NONE:  // also what a missing value reports
            return key_.ValueExists(std::wstring_view(n)) ? TRegValueType::Other : TRegValueType::None;
        default: return TRegValueType::Other;
        }
    }
    std::string ReadString(std::string_view name) const override {
        return AsValueError([&] { return WideToUtf8(key_.ReadString(std::wstring_view(Utf8ToWide(name)))); });
    }
    std::string ReadAnsiString(std::string_view name) const override {
        return AsValueError([&] { return key_.ReadString(platform::Narrow(Utf8ToWide(name))); });
    }
    int32_t ReadInteger(std::string_view name) const override {
        return AsValueError([&] { return key_.ReadInteger(name); });
    }
    void WriteString(std::string_view name, std::string_view value) override {
        AsValueError([&] { key_.WriteString(std::wstring_view(Utf8ToWide(name)), Utf8ToWide(value)); });
    }
    void WriteInteger(std::string_view name, int32_t value) override {
        AsValueError([&] { key_.WriteInteger(name, value); });
    }
    std::vector<std::string> SubkeyNames() const override {
        std::vector<std::string> names;
        for (const std::wstring& n : key_.SubkeyNamesW()) names.push_back(WideToUtf8(n));
        return names;
    }
    bool Rename(std::string_view newName) override {
        return key_.Rename(std::wstring_view(Utf8ToWide(newName)));
    }

private:
    TRegKey key_;
};

}  // namespace

std::unique_ptr<IRegistryKey> TWinRegistry::Open(TRegRoot root, std::string_view path, bool create) {
    // The COM registration is only ever read: open it read-only, so that it
    // opens also where the user may not write there.
    const std::wstring wide = Utf8ToWide(path);
    TRegKey key = root == TRegRoot::ClassesRoot && !create
                      ? TRegKey::OpenRead(RootKey(root), std::wstring_view(wide), View(root))
                      : TRegKey::Open(RootKey(root), std::wstring_view(wide), create, View(root));
    if (!key) return nullptr;
    return std::make_unique<TWinRegKey>(std::move(key));
}

bool TWinRegistry::DeleteTree(TRegRoot root, std::string_view path) {
    return platform::RegDeleteTreeRecursive(RootKey(root), std::wstring_view(Utf8ToWide(path)), View(root));
}

// Built on first use, so the reference a TConfiguration keeps stays valid until static destruction
// at exit.
IRegistry& WindowsRegistry() {
    static TWinRegistry registry;
    return registry;
}

TConfiguration::TConfiguration() : TConfiguration(WindowsRegistry()) {}
