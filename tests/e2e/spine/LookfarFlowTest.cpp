// Lookfar as a process under Wine and Xvfb against a loopback server run by
// this program: the progress window, the cancel confirmation and the error
// boxes are found among the process's windows, read with WM_GETTEXT, answered
// with posted messages, and photographed into the build tree.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "Screenshot.h"
#include "WinTestUtil.h"

using testutil::HttpRoute;
using testutil::LoopbackHttpServer;

namespace {

const char kPrefix[] = "xmlnewsfeeds:/";  // 14 characters nobody reads
const char kErrorCaption[] = "Error processing a list of XML news channels";
const char kDownloadText[] = "Cannot download a list of XML news channels";
const char kFormatText[] = "Cannot proceed a list of XML news channels: unsupported format";
const char kLoaderCaption[] = "Downloading a list of XML news channels...";
const char kCancelCaption[] = "Stop downloading a list of XML news channels";
const char kCancelText[] = "Are you sure want to cancel processing of a list of channels?";

const char kDirectory[] =
    "<opml version=\"1.0\"><body>"
    "<outline text=\"First\" description=\"one\" xmlUrl=\"http://127.0.0.1/1.rss\"/>"
    "</body></opml>";

std::string TextOf(HWND h) {
    char buf[2048] = {};
    SendMessageTimeoutA(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000,
                        nullptr);
    return buf;
}

std::string ClassOf(HWND h) {
    char buf[256] = {};
    GetClassNameA(h, buf, sizeof buf);
    return buf;
}

// The texts of a dialog's static controls, joined by "|".
std::string StaticTexts(HWND dialog) {
    std::string out;
    EnumChildWindows(
        dialog,
        [](HWND c, LPARAM lp) -> BOOL {
            if (lstrcmpiA(ClassOf(c).c_str(), "Static") == 0) {
                const std::string t = TextOf(c);
                auto* o = reinterpret_cast<std::string*>(lp);
                if (!t.empty()) *o += (o->empty() ? "" : "|") + t;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

// One Lookfar process; killed if a test leaves it running.
class Lookfar {
public:
    explicit Lookfar(const std::string& argument) {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        std::string cmd = "\"" + testutil::BinDir() + "Lookfar.exe\" " + argument + " second-argument";
        started_ = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                                  &pi_) != FALSE;
        if (started_) CloseHandle(pi_.hThread);
    }
    ~Lookfar() {
        if (!started_) return;
        if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 255);
        WaitForSingleObject(pi_.hProcess, 5000);
        CloseHandle(pi_.hProcess);
    }
    bool Started() const { return started_; }

    // A visible dialog-class window of the process with this caption, or
    // nullptr after the time-out (or when the process ended first).
    HWND WaitForDialog(const std::string& caption, DWORD timeoutMs = 20000) {
        for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
            for (HWND h : testutil::TopLevelWindowsOf(pi_.dwProcessId))
                if (IsWindowVisible(h) && ClassOf(h) == "#32770" && TextOf(h) == caption) return h;
            if (WaitForSingleObject(pi_.hProcess, 50) == WAIT_OBJECT_0) return nullptr;
        }
        return nullptr;
    }

    // Waits for the end; returns false on time-out. While waiting, notes any
    // visible box with the error caption.
    bool WaitForExit(DWORD timeoutMs = 20000) {
        for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
            for (HWND h : testutil::TopLevelWindowsOf(pi_.dwProcessId))
                if (IsWindowVisible(h) && TextOf(h) == kErrorCaption) sawErrorBox_ = true;
            if (WaitForSingleObject(pi_.hProcess, 50) == WAIT_OBJECT_0) return true;
        }
        return false;
    }
    DWORD ExitCode() const {
        DWORD code = 1234;
        GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }
    bool SawErrorBox() const { return sawErrorBox_; }
    DWORD Pid() const { return pi_.dwProcessId; }

private:
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
    bool sawErrorBox_ = false;
};

void Shot(HWND h, const std::string& name) {
    Sleep(300);  // let it paint
    EXPECT_TRUE(testutil::SaveWindowShot(h, testutil::ScreenshotDir() + "spine-" + name + ".bmp")) << name;
}

void Answer(HWND box, int button) { PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0); }

// Checks that `lookfar` shows the error box with `text`, dismisses it and
// ends with exit code 0.
void ExpectErrorBoxThenExit(Lookfar& lookfar, const char* text, const std::string& shot) {
    HWND box = lookfar.WaitForDialog(kErrorCaption);
    ASSERT_NE(box, nullptr) << "no error box";
    EXPECT_EQ(StaticTexts(box), text);
    Shot(box, shot);
    Answer(box, IDOK);
    ASSERT_TRUE(lookfar.WaitForExit()) << "Lookfar did not end after the box";
    EXPECT_EQ(lookfar.ExitCode(), 0u);
}

// A gate the server waits at after the first block of a slow route; opened
// on every path so that no server thread is left waiting.
struct Gate {
    HANDLE h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~Gate() {
        SetEvent(h);
        CloseHandle(h);
    }
    void Open() { SetEvent(h); }
};

HttpRoute SlowRoute(const std::string& body, Gate& gate) {
    HttpRoute r{200, body + std::string(64 * 1024, ' ')};
    r.blockSize = 4096;
    r.gate = gate.h;
    return r;
}

}  // namespace

TEST(LookfarFlow, ErrorBoxesForEachFailure) {
    LoopbackHttpServer server;
    server.Route("/broken.xml", HttpRoute{200, "<opml><body><outline text=\"a\" <<</body>"});
    server.Route("/unknown.xml", HttpRoute{200, "<?xml version=\"1.0\"?><catalogue/>"});
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(testutil::UnusedLoopbackPort()) + "/dir.xml";
    struct Case {
        const char* name;
        std::string argument;
        const char* text;
    } cases[] = {
        {"empty-url", "12345678901234", kFormatText},
        {"one-character-url", std::string(kPrefix) + "h", kDownloadText},
        {"http-404", kPrefix + server.Url("/missing.xml"), kDownloadText},
        {"connection-refused", kPrefix + refused, kDownloadText},
        {"rejected-document", kPrefix + server.Url("/broken.xml"), kDownloadText},
        {"unknown-root", kPrefix + server.Url("/unknown.xml"), kFormatText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lookfar lookfar(c.argument);
        ASSERT_TRUE(lookfar.Started());
        ExpectErrorBoxThenExit(lookfar, c.text, std::string("error-") + c.name);
    }
}

TEST(LookfarFlow, ProgressWindowThenCancelAnsweredYesEndsSilently) {
    LoopbackHttpServer server;
    Gate gate;
    server.Route("/slow.opml", SlowRoute(kDirectory, gate));
    Lookfar lookfar(kPrefix + server.Url("/slow.opml"));
    HWND progress = lookfar.WaitForDialog(kLoaderCaption);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(StaticTexts(progress),
              "Downloading a list of XML news channels from Internet.\r\n"
              "This operation can last several minutes, please wait...");
    // The taskbar text is the application's title, on its owner window.
    const HWND owner = GetWindow(progress, GW_OWNER);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(TextOf(owner), kLoaderCaption);
    Shot(progress, "progress-window");

    // Enter reaches Cancel: it is the default button.
    PostMessageA(GetDlgItem(progress, IDCANCEL), WM_KEYDOWN, VK_RETURN, 0);
    HWND confirm = lookfar.WaitForDialog(kCancelCaption);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(StaticTexts(confirm), kCancelText);
    Shot(confirm, "cancel-confirmation");
    Answer(confirm, IDYES);
    Sleep(200);
    gate.Open();  // the fetch sees the stop event at its next block
    ASSERT_TRUE(lookfar.WaitForExit());
    EXPECT_EQ(lookfar.ExitCode(), 0u);
    EXPECT_FALSE(lookfar.SawErrorBox());
}

TEST(LookfarFlow, CancelAnsweredNoLetsTheDownloadFinish) {
    LoopbackHttpServer server;
    Gate gate;
    // An unknown root: its box shows that the whole document arrived and was read.
    server.Route("/slow.xml", SlowRoute("<catalogue/>", gate));
    Lookfar lookfar(kPrefix + server.Url("/slow.xml"));
    HWND progress = lookfar.WaitForDialog(kLoaderCaption);
    ASSERT_NE(progress, nullptr);
    // Esc reaches Cancel too: it is also the cancel button.
    PostMessageA(GetDlgItem(progress, IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 0);
    HWND confirm = lookfar.WaitForDialog(kCancelCaption);
    ASSERT_NE(confirm, nullptr);
    Answer(confirm, IDNO);
    Sleep(200);
    EXPECT_TRUE(IsWindowVisible(progress)) << "No leaves the progress window as it was";
    gate.Open();
    ExpectErrorBoxThenExit(lookfar, kFormatText, "after-cancel-no");
}

TEST(LookfarFlow, CancelConfirmedAfterTheDownloadFinishedKeepsItsResults) {
    // The downloader ends while the confirmation is open; Yes then marks the
    // application as ending but changes no result: an error box still shows,
    // and a parsed directory opens no browser window.
    struct Case {
        const char* name;
        const char* document;
        const char* boxText;  // nullptr: no box at all
    } cases[] = {
        {"unknown-root", "<catalogue/>", kFormatText},
        {"directory", kDirectory, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server;
        Gate gate;
        server.Route("/slow.xml", SlowRoute(c.document, gate));
        Lookfar lookfar(kPrefix + server.Url("/slow.xml"));
        HWND progress = lookfar.WaitForDialog(kLoaderCaption);
        ASSERT_NE(progress, nullptr);
        PostMessageA(GetDlgItem(progress, IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 0);
        HWND confirm = lookfar.WaitForDialog(kCancelCaption);
        ASSERT_NE(confirm, nullptr);
        {
            // Held only for this wait: a handle kept open would keep the
            // signalled event alive for the next Lookfar.
            HANDLE finish = OpenEventA(SYNCHRONIZE, FALSE, "stopeddownload.feeds.xml");
            ASSERT_NE(finish, nullptr);
            gate.Open();
            const DWORD w = WaitForSingleObject(finish, 20000);
            CloseHandle(finish);
            ASSERT_EQ(w, WAIT_OBJECT_0) << "the downloader did not finish";
        }
        Answer(confirm, IDYES);
        if (c.boxText) {
            ExpectErrorBoxThenExit(lookfar, c.boxText, std::string("yes-after-finish-") + c.name);
        } else {
            ASSERT_TRUE(lookfar.WaitForExit());
            EXPECT_EQ(lookfar.ExitCode(), 0u);
            EXPECT_FALSE(lookfar.SawErrorBox());
        }
    }
}

TEST(LookfarFlow, ClosingTheProgressWindowSignalsNothing) {
    LoopbackHttpServer server;
    Gate gate;
    server.Route("/slow.xml", SlowRoute("<catalogue/>", gate));
    Lookfar lookfar(kPrefix + server.Url("/slow.xml"));
    HWND progress = lookfar.WaitForDialog(kLoaderCaption);
    ASSERT_NE(progress, nullptr);
    PostMessageA(progress, WM_CLOSE, 0, 0);
    Sleep(200);
    EXPECT_TRUE(IsWindowVisible(progress)) << "the main window stays until the download ends";
    gate.Open();
    // The outcome is still reported.
    ExpectErrorBoxThenExit(lookfar, kFormatText, "after-close");
}

TEST(LookfarFlow, AnotherInstancesFinishDoesNotEndTheWait) {
    LoopbackHttpServer server;
    Gate gate;
    server.Route("/slow.xml", SlowRoute("<catalogue/>", gate));
    Lookfar slow(kPrefix + server.Url("/slow.xml"));
    ASSERT_NE(slow.WaitForDialog(kLoaderCaption), nullptr);
    {
        // A second instance fails fast and signals the shared finish event.
        Lookfar fast(kPrefix + server.Url("/missing.xml"));
        ExpectErrorBoxThenExit(fast, kDownloadText, "second-instance");
    }
    Sleep(300);
    EXPECT_EQ(slow.WaitForDialog(kErrorCaption, 500), nullptr)
        << "the first instance reported before its own download ended";
    EXPECT_NE(slow.WaitForDialog(kLoaderCaption, 500), nullptr);
    gate.Open();
    ExpectErrorBoxThenExit(slow, kFormatText, "first-instance");
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
