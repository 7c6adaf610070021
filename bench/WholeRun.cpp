// One run of the whole program, timed from outside, for the whole-program
// benchmark (bench/whole-measure.sh runs it in turns with the bare download):
//   whole_run_bench lookfar URL CHANNELS [PROGRAM]
//       starts Lookfar.exe (or PROGRAM, beside this program: an earlier build) on the directory at URL and
//       notes, from its launch, when its progress window shows, when its
//       browser window shows and when the browser's list holds CHANNELS
//       rows and has answered a message after that (listed); then its peak
//       working set, and it ends Lookfar.
//   whole_run_bench bare URL [--stop-look]
//       starts bare_download.exe on URL and notes when it has ended.
// Prints one line of name=value pairs: the seconds from the launch, the peak
// in MiB, and the launch as Unix time (`launch`), which the script sets
// beside the server's log of the same request. Windows are looked for every
// 2 ms; nothing here passes or fails on a time.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/BrowserRes.h"

namespace {

constexpr char kPrefix[] = "xmlnewsfeeds:/";
constexpr char kProgressCaption[] = "Downloading a list of XML news channels...";
constexpr char kBrowserCaption[] = "Browse XML news channels";

double UnixNow() {
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    const unsigned long long t = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<double>(t - 116444736000000000ULL) / 1e7;
}

class TClock {
public:
    TClock() {
        QueryPerformanceFrequency(&freq_);
        QueryPerformanceCounter(&t0_);
    }
    double Seconds() const {
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        return static_cast<double>(t.QuadPart - t0_.QuadPart) / static_cast<double>(freq_.QuadPart);
    }

private:
    LARGE_INTEGER freq_, t0_;
};

std::string BinDir() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of("\\/") + 1);
}

struct TFound {
    DWORD pid;
    const char* caption;
    HWND h;
};

BOOL CALLBACK Look(HWND h, LPARAM p) {
    TFound& f = *reinterpret_cast<TFound*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != f.pid || !IsWindowVisible(h)) return TRUE;
    WCHAR buf[256] = {};
    const int n = InternalGetWindowText(h, buf, 256);
    char text[512] = {};
    WideCharToMultiByte(CP_ACP, 0, buf, n, text, sizeof text - 1, nullptr, nullptr);
    if (std::strcmp(text, f.caption) != 0) return TRUE;
    f.h = h;
    return FALSE;
}

HWND VisibleWindow(DWORD pid, const char* caption) {
    TFound f{pid, caption, nullptr};
    EnumWindows(Look, reinterpret_cast<LPARAM>(&f));
    return f.h;
}

double PeakMiB(HANDLE process) {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    if (!GetProcessMemoryInfo(process, &pmc, sizeof pmc)) return -1;
    return static_cast<double>(pmc.PeakWorkingSetSize) / (1 << 20);
}

bool Start(const std::string& commandLine, PROCESS_INFORMATION& pi) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string cmd = commandLine;
    return CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != 0;
}

int RunLookfar(const char* url, long channels, const char* program) {
    const double launch = UnixNow();
    const TClock clock;
    PROCESS_INFORMATION pi{};
    if (!Start("\"" + BinDir() + program + "\" " + kPrefix + url, pi)) return 1;
    double progress = -1, browser = -1, listed = -1;
    HWND list = nullptr;
    while (listed < 0) {
        if (WaitForSingleObject(pi.hProcess, 2) == WAIT_OBJECT_0) break;  // ended before its list
        if (progress < 0 && VisibleWindow(pi.dwProcessId, kProgressCaption)) progress = clock.Seconds();
        if (browser < 0) {
            if (const HWND b = VisibleWindow(pi.dwProcessId, kBrowserCaption)) {
                browser = clock.Seconds();
                list = GetDlgItem(b, IDC_LVBROWSER);
            }
        }
        if (list) {
            DWORD_PTR rows = 0;
            if (SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &rows) &&
                static_cast<long>(rows) == channels) {
                DWORD_PTR ignored = 0;
                // The window's thread has handled what was queued before.
                SendMessageTimeoutA(list, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
                listed = clock.Seconds();
            }
        }
        if (clock.Seconds() > 120) break;
    }
    const double peak = PeakMiB(pi.hProcess);
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::printf("lookfar progress=%.3f browser=%.3f listed=%.3f peak_mib=%.1f launch=%.6f\n", progress, browser,
                listed, peak, launch);
    return listed < 0 ? 1 : 0;
}

int RunBare(const char* url, bool stopLook) {
    const double launch = UnixNow();
    const TClock clock;
    PROCESS_INFORMATION pi{};
    if (!Start("\"" + BinDir() + "bare_download.exe\" " + url + (stopLook ? " --stop-look" : ""), pi)) return 1;
    WaitForSingleObject(pi.hProcess, 120000);
    const double done = clock.Seconds();
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::printf("bare%s done=%.3f launch=%.6f\n", stopLook ? "+look" : "", done, launch);
    return code == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && !std::strcmp(argv[1], "lookfar"))
        return RunLookfar(argv[2], std::atol(argv[3]), argc == 5 ? argv[4] : "Lookfar.exe");
    if (argc >= 3 && !std::strcmp(argv[1], "bare"))
        return RunBare(argv[2], argc > 3 && !std::strcmp(argv[3], "--stop-look"));
    std::fprintf(stderr, "usage: whole_run_bench lookfar URL CHANNELS [PROGRAM] | bare URL [--stop-look]\n");
    return 2;
}
