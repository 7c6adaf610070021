/*
 * Binds the configuration's abstract registry to the Windows one. TWinRegistry::Open picks hive
 * and view from the root and wraps the opened key in a TWinRegKey, through which typed reads and
 * writes then pass, their ERegistry errors turned into ERegistryValue. The change message id is
 * process-wide state that must be registered before a hidden window can recognise a notice.
 */
#include "sidebar/ConfigurationWin.h"

#include <utility>

#include "platform/Registry.h"

using platform::ERegistry;
using platform::TRegKey;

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

class TWinRegKey : public IRegistryKey {
public:
    explicit TWinRegKey(TRegKey key) : key_(std::move(key)) {}

    TRegValueType ValueType(std::string_view name) const override {
        switch (key_.ValueType(name)) {
        case REG_SZ: return TRegValueType::String;
        case REG_EXPAND_SZ: return TRegValueType::ExpandString;
        case REG_DWORD: return TRegValueType::Integer;
        case REG_NONE:  // also what a missing value reports
            // A stored REG_NONE value must count as present: Other lets HoldsTab accept a URL of
            // that type, while None makes Load skip the key.
            return key_.ValueExists(name) ? TRegValueType::Other : TRegValueType::None;
        default: return TRegValueType::Other;
        }
    }
    std::string ReadString(std::string_view name) const override {
        return AsValueError([&] { return key_.ReadString(name); });
    }
    int32_t ReadInteger(std::string_view name) const override {
        return AsValueError([&] { return key_.ReadInteger(name); });
    }
    void WriteString(std::string_view name, std::string_view value) override {
        AsValueError([&] { key_.WriteString(name, value); });
    }
    void WriteInteger(std::string_view name, int32_t value) override {
        AsValueError([&] { key_.WriteInteger(name, value); });
    }
    std::vector<std::string> SubkeyNames() const override { return key_.SubkeyNames(); }
    bool Rename(std::string_view newName) override { return key_.Rename(newName); }

private:
    TRegKey key_;
};

}  // namespace

std::unique_ptr<IRegistryKey> TWinRegistry::Open(TRegRoot root, std::string_view path, bool create) {
    // The COM registration is only ever read: open it read-only, so that it
    // opens also where the user may not write there.
    TRegKey key = root == TRegRoot::ClassesRoot && !create
                      ? TRegKey::OpenRead(RootKey(root), path, View(root))
                      : TRegKey::Open(RootKey(root), path, create, View(root));
    if (!key) return nullptr;
    return std::make_unique<TWinRegKey>(std::move(key));
}

bool TWinRegistry::DeleteTree(TRegRoot root, std::string_view path) {
    return platform::RegDeleteTreeRecursive(RootKey(root), path, View(root));
}

// Built on first use, so the reference a TConfiguration keeps stays valid until static destruction
// at exit.
IRegistry& WindowsRegistry() {
    static TWinRegistry registry;
    return registry;
}

TConfiguration::TConfiguration() : TConfiguration(WindowsRegistry()) {}
