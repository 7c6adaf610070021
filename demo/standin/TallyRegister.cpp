// Stand-in for the sidebar's installer, for the demo and the tests: registers
// (or removes) the band object's COM class with the file name of a stand-in
// band DLL, in the 32-bit registry view where the real 32-bit band lives.
//
//   TallyRegister.exe [DLLPATH]      register; default: Tallyhost.dll beside this program
//   TallyRegister.exe /unregister    remove the class key
//
// Exit code 0 on success, 1 on failure.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/FilePath.h"
#include "platform/Handles.h"

namespace {

const char kClassKey[] = "CLSID\\{FC079985-9EF9-433B-A16D-19934BCAEF9A}";

std::string OwnDirectory() {
    char buf[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    return platform::ExtractFilePath(std::string_view(buf, n));
}

int Unregister() {
    {
        HKEY opened = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kClassKey, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &opened) !=
            ERROR_SUCCESS)
            return 0;  // nothing registered
        const platform::TRegKeyHandle key(opened);
        RegDeleteTreeA(key.Get(), nullptr);
    }  // closed before the key itself goes
    return RegDeleteKeyExA(HKEY_CLASSES_ROOT, kClassKey, KEY_WOW64_32KEY, 0) == ERROR_SUCCESS ? 0 : 1;
}

int Register(const std::string& dll) {
    HKEY opened = nullptr;
    const std::string path = std::string(kClassKey) + "\\InprocServer32";
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &opened, nullptr) != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot create HKCR\\%s\n", path.c_str());
        return 1;
    }
    const platform::TRegKeyHandle key(opened);
    const char model[] = "Apartment";
    const bool ok =
        RegSetValueExA(key.Get(), "", 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                       static_cast<DWORD>(dll.size() + 1)) == ERROR_SUCCESS &&
        RegSetValueExA(key.Get(), "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model),
                       sizeof model) == ERROR_SUCCESS;
    if (!ok) {
        std::fprintf(stderr, "cannot write HKCR\\%s\n", path.c_str());
        return 1;
    }
    std::printf("HKCR\\%s (32-bit view) = %s\n", path.c_str(), dll.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "/unregister") return Unregister();
    return Register(argc > 1 ? argv[1] : OwnDirectory() + "Tallyhost.dll");
}
