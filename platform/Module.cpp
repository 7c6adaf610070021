#include "platform/Module.h"
#include "platform/WideText.h"

namespace platform {

std::string ModuleFileName(HMODULE module) {
    std::string buf(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(module, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        buf.resize(buf.size() * 2);  // truncated: try a larger buffer
    }
}

std::string LoadResString(unsigned id, HMODULE module) {
    if (!module) module = GetModuleHandleA(nullptr);
    // With a zero buffer size LoadStringW hands back a pointer into the resource
    // itself, so strings of any length load whole.
    const wchar_t* text = nullptr;
    const int len = LoadStringW(module, id, reinterpret_cast<wchar_t*>(&text), 0);
    if (len <= 0 || !text) return {};
    return Narrow(std::wstring_view(text, static_cast<size_t>(len)));
}

}  // namespace platform
