// Wirestep: registers two Internet Explorer context-menu entries for the
// current user, each pointing at a script inside the sidebar's band DLL that
// sits beside this program. Windowless; runs once.
#include <windows.h>

#include <cstdint>
#include <exception>
#include <string>

#include "platform/FilePath.h"
#include "platform/Module.h"
#include "platform/Registry.h"
#include "registrar/resource.h"

namespace {

const char kMenuExtKey[] = "Software\\Microsoft\\Internet Explorer\\MenuExt\\";
const char kBandDll[] = "Tallyhost.dll";
// Bits 2 (images) and 32 (links) of the menu-extension context mask.
const uint8_t kContexts[4] = {0x22, 0x00, 0x00, 0x00};

struct MenuEntry {
    unsigned textId;
    const char* script;
};
const MenuEntry kEntries[] = {
    {IDS_MENU_ADD_NEWS, "/ContextAddNews.js"},
    {IDS_MENU_ADD_FEEDS, "/ContextAddFeeds.js"},
};

void RegisterEntries() {
    const std::string dllPath =
        platform::ExtractFilePath(platform::ModuleFileName()) + kBandDll;
    for (const MenuEntry& e : kEntries) {
        const std::string menuText = platform::LoadResString(e.textId);
        platform::TRegKey key =
            platform::TRegKey::Open(HKEY_CURRENT_USER, kMenuExtKey + menuText, true);
        if (!key) continue;  // a key that cannot be opened is skipped
        key.WriteString("", "res://" + dllPath + e.script);
        key.WriteBinary("Contexts", kContexts, sizeof kContexts);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        RegisterEntries();
    } catch (const std::exception& e) {
        // Values written before the failure stay; the user is told and the
        // exit code says the registration is incomplete.
        MessageBoxA(nullptr, e.what(), "Wirestep", MB_OK | MB_ICONERROR);
        return 1;
    } catch (...) {
        // WinMain is the last edge: nothing may escape into the runtime,
        // whatever was thrown.
        MessageBoxA(nullptr, "The context-menu entries could not be registered.", "Wirestep",
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    return 0;
}
