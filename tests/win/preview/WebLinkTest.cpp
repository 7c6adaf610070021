// The preview's links as Windows reads them: every case of the shared table
// with the system's host conversion and URL parser, a link the parser reads
// otherwise refused, and the default browser handed exactly the string the
// status line shows (a small program registered as the http and https
// handler writes down what the shell gave it), from a thread in any COM
// apartment or none.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "WebLinkCases.h"
#include "WinTestUtil.h"
#include "WindowDriver.h"
#include "app/WebLink.h"
#include "platform/Registry.h"
#include "platform/WideText.h"

namespace {

using platform::TRegKey;

TEST(WebLinks, EveryCaseAsWindowsReadsIt) {
    for (const testlinks::WebLinkCase& c : testlinks::kWebLinkCases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.link)));
        const TWebLink l = OpenableWebLink(c.link);
        if (c.opened) {
            EXPECT_EQ(l.Url, c.opened);
            EXPECT_EQ(l.Refusal, "");
        } else {
            EXPECT_EQ(l.Url, L"");
            EXPECT_NE(l.Refusal.find(c.why), std::string::npos) << l.Refusal;
        }
    }
}

// The parts the safe form names must be the parts WinInet finds; a form
// made here by hand to disagree stands for a parser that reads a link
// otherwise.
TEST(WebLinks, TheSystemsParserMustFindTheSameSchemeHostAndPort) {
    auto form = [](const wchar_t* url, bool https, const wchar_t* host, unsigned port) {
        TWebLink l;
        l.Url = url;
        l.Https = https;
        l.Host = host;
        l.Port = port;
        return l;
    };
    struct Case {
        TWebLink link;
        bool alike;
    };
    const Case cases[] = {
        {form(L"http://example.com/", false, L"example.com", 0), true},
        {form(L"https://example.com:8443/x", true, L"example.com", 8443), true},
        {form(L"http://[::1]:8080/", false, L"[::1]", 8080), true},
        {form(L"http://example.com/", false, L"evil.example", 0), false},
        {form(L"http://example.com/", true, L"example.com", 0), false},
        {form(L"http://example.com:81/", false, L"example.com", 0), false},
        {form(L"http://example.com/", false, L"example.com", 81), false},
        {form(L"http://user@example.com/", false, L"example.com", 0), false},
        {form(L"ftp://example.com/", false, L"example.com", 0), false},
        {form(L"http:///x", false, L"", 0), false},
        {form(L"", false, L"example.com", 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.link.Url));
        EXPECT_EQ(SystemReadsAlike(c.link), c.alike);
    }
}

// Registers a program as the handler of http and https in the prefix
// (Wine's shell reads them from HKLM\Software\Classes) and puts the old
// handlers back when it goes.
class UrlHandlers {
public:
    explicit UrlHandlers(const std::string& command) {
        for (Saved& s : saved_) {
            const std::string key = std::string(kClasses) + s.scheme + "\\shell\\open\\command";
            TRegKey k = TRegKey::OpenRead(HKEY_LOCAL_MACHINE, key);
            if (k && k.ValueExists("")) s.command = k.ReadString("");
            TRegKey::Open(HKEY_LOCAL_MACHINE, key, true).WriteString("", command);
        }
    }
    ~UrlHandlers() {
        for (const Saved& s : saved_) {
            const std::string key = std::string(kClasses) + s.scheme + "\\shell\\open\\command";
            TRegKey k = TRegKey::Open(HKEY_LOCAL_MACHINE, key, false);
            if (!k) continue;
            if (s.command) k.WriteString("", *s.command);
            else k.DeleteValue("");
        }
    }
    UrlHandlers(const UrlHandlers&) = delete;
    UrlHandlers& operator=(const UrlHandlers&) = delete;

private:
    static constexpr char kClasses[] = "Software\\Classes\\";
    struct Saved {
        const char* scheme;
        std::optional<std::string> command;
    };
    Saved saved_[2] = {{"http", {}}, {"https", {}}};
};

// The url_sink program as the default browser: Open hands it a link and
// returns what it wrote down ("" when it wrote nothing in 20 s).
class SinkBrowser {
public:
    // `outputName`: the file it writes, whose length makes the command line
    // the shell builds longer.
    explicit SinkBrowser(const std::string& outputName = "opened.txt")
        : dir_("weblink"),
          output_(dir_.Path() + outputName),
          command_("\"" + testutil::BinDir() + "url_sink.exe\" \"" + output_ + "\" \"%1\""),
          handlers_(command_) {}

    const std::string& Command() const { return command_; }

    std::string Open(const std::wstring& url) {
        DeleteFileA(output_.c_str());
        if (!OpenInDefaultBrowser(url)) return "(the shell refused it)";
        std::string got;
        testutil::PumpUntil(
            [&] {
                got = testutil::ReadFileText(output_);
                return !got.empty();
            },
            20000);
        return got;
    }

private:
    testutil::TempDir dir_;
    std::string output_;
    std::string command_;
    UrlHandlers handlers_;
};

TEST(WebLinks, TheBrowserIsGivenExactlyTheStringShown) {
    SinkBrowser browser;
    const wchar_t* const links[] = {
        L"http://example.com/a?b=c&d=e#frag",
        L"HTTPS://Example.COM:8443/x",
        L"http://b\u00FCcher.example/caf\u00E9?q=\u00FC",
        L"http://[::1]:8080/a|b",
        L"http://example.com/%41%2f'(x)!$,;=:@~*",
    };
    for (const wchar_t* link : links) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(link)));
        const TWebLink l = OpenableWebLink(link);
        ASSERT_NE(l.Url, L"") << l.Refusal;
        EXPECT_EQ(browser.Open(l.Url), platform::Narrow(l.Url, CP_UTF8) + "\n");
    }
}

// Links of every length the form accepts, around the lengths where Wine's
// shell, building and quoting the browser's command line, handed over an
// empty link (once link and command passed about 1,023 characters) or died
// with the whole process (991 characters and more): each is handed over
// whole, or refused with its reason before the shell sees it. With a short
// command the link's own bound holds; with a long one, the command's.
TEST(WebLinks, LongLinksAreHandedOverWholeOrRefusedBeforeTheShell) {
    auto linkOf = [](size_t length) {
        std::wstring link = L"http://example.com/";
        while (link.size() < length) link += static_cast<wchar_t>(L'a' + link.size() % 26);
        return link;
    };
    for (const std::string& output : {std::string("opened.txt"), std::string(150, 'o') + ".txt"}) {
        SinkBrowser browser(output);
        const size_t limit = std::min(kMaxShellLinkLength, kMaxShellCommandLength - browser.Command().size());
        SCOPED_TRACE(browser.Command() + ": links up to " + std::to_string(limit));
        ASSERT_EQ(ShellLinkLimit(false), limit);
        ASSERT_GT(limit, 600u);
        std::printf("  a command of %zu characters: links up to %zu\n", browser.Command().size(), limit);
        for (const size_t length : {size_t{600}, limit - 1, limit}) {
            SCOPED_TRACE(length);
            const TWebLink l = OpenableWebLink(linkOf(length));
            ASSERT_EQ(l.Url, linkOf(length)) << l.Refusal;
            EXPECT_EQ(browser.Open(l.Url), platform::Narrow(l.Url, CP_UTF8) + "\n");
        }
        const std::string shell = "the link is longer than " + std::to_string(limit) + " characters";
        for (const size_t length : {limit + 1, size_t{850}, size_t{985}, size_t{989}, size_t{990}, size_t{991},
                                    size_t{1024}, size_t{1500}, kMaxWebLinkLength}) {
            if (length <= limit) continue;
            SCOPED_TRACE(length);
            const TWebLink l = OpenableWebLink(linkOf(length));
            EXPECT_EQ(l.Url, L"");
            EXPECT_NE(l.Refusal.find(shell), std::string::npos) << l.Refusal;
        }
        const TWebLink beyond = OpenableWebLink(linkOf(kMaxWebLinkLength + 1));
        EXPECT_EQ(beyond.Url, L"");
        EXPECT_NE(beyond.Refusal.find("longer than 2083 characters"), std::string::npos) << beyond.Refusal;
    }
}

// The hand-off joins a COM apartment for the call: from a thread in none, in
// a single-threaded or in the multi-threaded one, the link is opened and the
// thread is left in the apartment it was in.
TEST(WebLinks, OpeningLeavesTheThreadsApartmentAsItFoundIt) {
    SinkBrowser browser;
    const std::wstring url = L"http://example.com/apartment";
    const DWORD starts[] = {0, COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED};
    for (const DWORD start : starts) {
        SCOPED_TRACE(start == 0 ? "none" : start == COINIT_MULTITHREADED ? "multi-threaded" : "single-threaded");
        // The apartment type, or -1 for a thread in none (the first
        // single-threaded apartment of a process is its main one; a thread
        // that joined none counts as in the multi-threaded one, implicitly,
        // once another thread has joined that).
        auto apartment = [] {
            APTTYPE type{};
            APTTYPEQUALIFIER qualifier{};
            if (CoGetApartmentType(&type, &qualifier) != S_OK || qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA) return -1;
            return static_cast<int>(type == APTTYPE_MAINSTA ? APTTYPE_STA : type);
        };
        int before = 0, after = 0;
        std::string got;
        std::thread([&] {
            const bool joined = start != 0 && SUCCEEDED(CoInitializeEx(nullptr, start));
            before = apartment();
            got = browser.Open(url);
            after = apartment();
            if (joined) CoUninitialize();
        }).join();
        EXPECT_EQ(before, start == 0 ? -1 : start == COINIT_MULTITHREADED ? APTTYPE_MTA : APTTYPE_STA);
        EXPECT_EQ(after, before);
        EXPECT_EQ(got, "http://example.com/apartment\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
