#pragma once
// The configuration store on the real registry, and the window message that
// tells every window of the desktop that the stored configuration changed.
#include <windows.h>

#include <memory>
#include <string_view>

#include "sidebar/Configuration.h"

// The name every party registers to get the same message id.
inline constexpr char kSidebarChangeMessageName[] = "{3733412C-8982-4D31-BC06-3374A80FE0CB}";

// Set at program start by RegisterSidebarChangeMessage; 0 until then.
extern UINT SidebarChangeMessage;

// Start-up step of the module: registers the change message.
void RegisterSidebarChangeMessage();

// The current user's registry; HKEY_CLASSES_ROOT is read in its 32-bit view,
// where the 32-bit band object is registered, so both builds find the same file.
class TWinRegistry : public IRegistry {
public:
    std::unique_ptr<IRegistryKey> Open(TRegRoot root, std::string_view path, bool create) override;
    bool DeleteTree(TRegRoot root, std::string_view path) override;
};

// The process's one TWinRegistry.
IRegistry& WindowsRegistry();
