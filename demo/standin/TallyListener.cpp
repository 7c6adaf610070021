// Stand-in for the sidebar's listening side, for the demo and the tests: a
// top-level window that registers the change message and, at start and on
// every notice from another window, reads the tab list from the registry on
// its own (without the suite's code), shows it, prints it and writes it to a
// file. It reads through the registry's wide-character functions, as a
// sidebar that shows titles in any script does, and writes UTF-8.
//
//   TallyListener.exe [/out FILE] [/broadcast] [/exit-after N]
//
//   /out FILE      rewrite FILE after every read (whole, by a rename)
//   /broadcast     broadcast the notice once, after the first read
//   /exit-after N  end after the N-th notice
//
// The file (and standard output) holds one read:
//   notice <number of notices so far>
//   CurrentTabId <value or "none">
//   <key name>|<title>|<URL>|<CustomizeURL>|<XML>   one line per tab
//   end
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/Handles.h"

namespace {

const char kMessageName[] = "{3733412C-8982-4D31-BC06-3374A80FE0CB}";
const wchar_t kTallyrail[] = L"Software\\Vellomark\\Tallyrail";
const wchar_t kTabs[] = L"Software\\Vellomark\\Tallyrail\\Tabs";

UINT changeMessage = 0;
HWND listBox = nullptr;
std::string outFile;
int notices = 0;
int exitAfter = 0;

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// A value's bytes; a string value as UTF-8, without its terminator.
bool ReadValue(HKEY key, const wchar_t* name, DWORD& type, std::string& data) {
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    std::string raw(size, '\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(raw.data()), &size) != ERROR_SUCCESS)
        return false;
    raw.resize(size);
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        data = raw;
        return true;
    }
    std::wstring text(raw.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(text.data(), raw.data(), text.size() * sizeof(wchar_t));
    if (!text.empty() && text.back() == L'\0') text.pop_back();
    data = Utf8(text);
    return true;
}

// The key root\path opened for reading; an empty owner when it cannot be.
platform::TRegKeyHandle OpenForReading(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    const bool opened = RegOpenKeyExW(root, path, 0, KEY_READ, &key) == ERROR_SUCCESS;
    return platform::TRegKeyHandle(opened ? key : nullptr);
}

std::string ReadTabs() {
    std::string out = "notice " + std::to_string(notices) + "\n";
    std::string current = "none";
    if (const platform::TRegKeyHandle root = OpenForReading(HKEY_CURRENT_USER, kTallyrail)) {
        DWORD type = 0;
        std::string data;
        if (ReadValue(root.Get(), L"CurrentTabId", type, data) && type == REG_DWORD && data.size() == 4)
            current = std::to_string(*reinterpret_cast<const LONG*>(data.data()));
    }
    out += "CurrentTabId " + current + "\n";
    if (const platform::TRegKeyHandle tabs = OpenForReading(HKEY_CURRENT_USER, kTabs)) {
        for (DWORD i = 0;; ++i) {
            wchar_t name[256];
            DWORD len = 256;
            if (RegEnumKeyExW(tabs.Get(), i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            const platform::TRegKeyHandle tab = OpenForReading(tabs.Get(), name);
            if (!tab) continue;
            DWORD type = 0;
            std::string title, url, customize, xml;
            if (ReadValue(tab.Get(), L"", type, title) && ReadValue(tab.Get(), L"URL", type, url)) {
                ReadValue(tab.Get(), L"CustomizeURL", type, customize);
                std::string raw;
                xml = ReadValue(tab.Get(), L"XML", type, raw) && type == REG_DWORD && raw.size() == 4
                          ? std::to_string(*reinterpret_cast<const DWORD*>(raw.data()))
                          : "-";
                out += Utf8(name) + "|" + title + "|" + url + "|" + customize + "|" + xml + "\n";
            }
        }
    }
    return out + "end\n";
}

void Publish() {
    const std::string text = ReadTabs();
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    if (listBox) {
        SendMessageW(listBox, LB_RESETCONTENT, 0, 0);
        size_t start = 0;
        while (start < text.size()) {
            const size_t nl = text.find('\n', start);
            const std::string line = text.substr(start, nl - start);
            SendMessageW(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(line).c_str()));
            start = nl + 1;
        }
    }
    if (!outFile.empty()) {
        // Written beside and renamed over, so a reader never sees half a list.
        const std::string tmp = outFile + ".tmp";
        if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
            // A reader that has the file open for a moment makes the rename
            // fail; a failed one would leave the last reading in place.
            for (int attempt = 0;
                 attempt < 100 && !MoveFileExA(tmp.c_str(), outFile.c_str(), MOVEFILE_REPLACE_EXISTING); ++attempt)
                Sleep(10);
        }
    }
}

LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (changeMessage != 0 && message == changeMessage) {
        if (reinterpret_cast<HWND>(wParam) != window) {
            ++notices;
            Publish();
            if (exitAfter > 0 && notices >= exitAfter) PostQuitMessage(0);
        }
        return 0;
    }
    switch (message) {
    case WM_SIZE:
        if (listBox) MoveWindow(listBox, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Nothing may unwind through the system's message dispatch: a reading that
// fails (no memory) is reported on standard error and the window goes on.
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return Dispatch(window, message, wParam, lParam);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "TallyListener: %s\n", e.what());
        return 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool broadcast = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "/out" && i + 1 < argc) outFile = argv[++i];
        else if (a == "/broadcast") broadcast = true;
        else if (a == "/exit-after" && i + 1 < argc) exitAfter = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: TallyListener [/out FILE] [/broadcast] [/exit-after N]\n");
            return 2;
        }
    }
    changeMessage = RegisterWindowMessageA(kMessageName);
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "TallyListenerStandIn";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "Tallyrail stand-in sidebar",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 560, 300, nullptr,
                                  nullptr, instance, nullptr);
    if (!window) return 1;
    RECT rc{};
    GetClientRect(window, &rc);
    // A wide list box: an 8-bit one keeps its lines in the ANSI code page.
    listBox = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, rc.right,
                              rc.bottom, window, nullptr, instance, nullptr);
    Publish();
    if (broadcast) SendMessageA(HWND_BROADCAST, changeMessage, reinterpret_cast<WPARAM>(window), 1);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
