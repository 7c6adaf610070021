// The preview's links as Windows reads them: every case of the shared table
// with the system's host conversion and URL parser, a link the parser reads
// otherwise refused, and the default browser handed exactly the string the
// status line shows (a small program registered as the http and https
// handler writes down what the shell gave it).
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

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

TEST(WebLinks, TheBrowserIsGivenExactlyTheStringShown) {
    testutil::TempDir dir("weblink");
    const std::string output = dir.Path() + "opened.txt";
    UrlHandlers handlers("\"" + testutil::BinDir() + "url_sink.exe\" \"" + output + "\" \"%1\"");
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
        DeleteFileA(output.c_str());
        ASSERT_TRUE(OpenInDefaultBrowser(l.Url));
        std::string got;
        const bool written = testutil::PumpUntil(
            [&] {
                got = testutil::ReadFileText(output);
                return !got.empty();
            },
            20000);
        ASSERT_TRUE(written) << "the handler wrote nothing";
        EXPECT_EQ(got, platform::Narrow(l.Url, CP_UTF8) + "\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
