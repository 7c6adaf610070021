#include "Screenshot.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <vector>

#include "WinTestUtil.h"
#include "platform/Handles.h"

namespace testutil {
namespace {

// Sends WM_PAINT to `w` and waits until its own thread has handled it: the
// part of the window that was marked for repainting is painted now.
void PaintNow(HWND w) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(w, WM_PAINT, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
}

// Repaints `window` and every control in it, then waits until its program
// has nothing left to do. Drawing goes to the screen when the program's
// thread goes idle, so a message answered after that finds it drawn.
void PaintAndSettle(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    PaintNow(window);
    EnumChildWindows(
        window,
        [](HWND child, LPARAM) -> BOOL {
            PaintNow(child);
            return TRUE;
        },
        0);
    DWORD pid = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &pid);
    if (thread == GetCurrentThreadId()) {
        // Our own window: its thread is this one, which goes idle only when
        // it asks for a message and finds none.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return;
    }
    const platform::TKernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid));
    if (process) WaitForInputIdle(process.Get(), 5000);
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
}

}  // namespace

std::string ScreenshotDir() {
    const std::string dir = BinDir() + "..\\screenshots\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

namespace {

// What the screen shows in `area` (screen coordinates) as a device-
// independent bitmap of `bitCount` bits a pixel, its rows from the top or
// from the bottom; false when it cannot be had.
bool CopyScreen(const RECT& area, WORD bitCount, bool topDown, BITMAPINFOHEADER& bi, std::vector<char>& pixels) {
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0) return false;
    const platform::TWindowDC screen(nullptr);
    const platform::TMemoryDC mem(CreateCompatibleDC(screen.Get()));
    const platform::TBitmap bmp(CreateCompatibleBitmap(screen.Get(), w, h));
    if (!screen || !mem || !bmp) return false;
    {
        const platform::TSelectObject into(mem.Get(), bmp.Get());
        BitBlt(mem.Get(), 0, 0, w, h, screen.Get(), area.left, area.top, SRCCOPY);
    }
    bi = {};
    bi.biSize = sizeof bi;
    bi.biWidth = w;
    bi.biHeight = topDown ? -h : h;
    bi.biPlanes = 1;
    bi.biBitCount = bitCount;
    bi.biCompression = BI_RGB;
    const size_t stride = (static_cast<size_t>(w) * bitCount / 8 + 3) & ~size_t{3};
    pixels.assign(stride * static_cast<size_t>(h), 0);
    return GetDIBits(mem.Get(), bmp.Get(), 0, static_cast<UINT>(h), pixels.data(),
                     reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS) == h;
}

}  // namespace

bool SaveWindowShot(HWND window, const std::string& path) {
    RECT r;
    BITMAPINFOHEADER bi;
    std::vector<char> pixels;
    // Bottom-up, as BMP files store it.
    if (!GetWindowRect(window, &r) || !CopyScreen(r, 24, false, bi, pixels)) return false;
    BITMAPFILEHEADER bf{};
    bf.bfType = 0x4D42;  // "BM"
    bf.bfOffBits = sizeof bf + sizeof bi;
    bf.bfSize = bf.bfOffBits + static_cast<DWORD>(pixels.size());
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(&bf), sizeof bf);
    f.write(reinterpret_cast<const char*>(&bi), sizeof bi);
    f.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    f.close();
    return !f.fail();
}

bool ScreenShowsInk(HWND window, const RECT& area) {
    POINT corner{area.left, area.top};
    if (!ClientToScreen(window, &corner)) return false;
    const RECT onScreen{corner.x, corner.y, corner.x + (area.right - area.left), corner.y + (area.bottom - area.top)};
    BITMAPINFOHEADER bi;
    std::vector<char> bytes;
    if (!CopyScreen(onScreen, 32, true, bi, bytes)) return false;
    std::vector<DWORD> pixels(bytes.size() / sizeof(DWORD));
    std::memcpy(pixels.data(), bytes.data(), pixels.size() * sizeof(DWORD));
    for (const DWORD p : pixels)
        if ((p & 0xFFFFFF) != (pixels.front() & 0xFFFFFF)) return true;
    return false;
}

bool Shot(HWND window, const std::string& name) {
    static std::mutex m;
    static std::set<std::string> taken;
    {
        const std::lock_guard<std::mutex> lock(m);
        if (!taken.insert(name).second) return true;  // this picture is saved already
    }
    PaintAndSettle(window);
    const std::string path = ScreenshotDir() + name + ".bmp";
    const bool ok = SaveWindowShot(window, path);
    if (ok) std::printf("screenshot %s\n", path.c_str());
    return ok;
}

}  // namespace testutil
