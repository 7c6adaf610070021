// The safe form of a web link, natively: without a system to convert hosts
// beyond ASCII. The same table of cases runs under Wine with Windows'
// conversion and URL parser (tests/win/preview/WebLinkTest.cpp).
#include "text/SafeWebLink.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/WebLinkCases.h"

// Without a system to convert hosts beyond ASCII, such links are refused;
// under Wine the same table runs with Windows' conversion and URL parser.
TEST(SafeWebLink, OnlyTheSafeFormOfAnHttpOrHttpsLinkOpens) {
    for (const testlinks::WebLinkCase& c : testlinks::kWebLinkCases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.link)));
        const TWebLink l = SafeWebLink(c.link);
        if (c.opened && !c.idn) {
            EXPECT_EQ(l.Url, c.opened);
            EXPECT_EQ(l.Refusal, "");
            continue;
        }
        EXPECT_EQ(l.Url, L"");
        EXPECT_NE(l.Refusal.find(c.why), std::string::npos) << l.Refusal;
    }
}

TEST(SafeWebLink, TheSafeFormIsPrintableAsciiAndReadsBackAsItself) {
    for (const testlinks::WebLinkCase& c : testlinks::kWebLinkCases) {
        const TWebLink l = SafeWebLink(c.link);
        if (l.Url.empty()) continue;
        SCOPED_TRACE(testing::PrintToString(l.Url));
        for (const wchar_t ch : l.Url) EXPECT_TRUE(ch > 0x20 && ch < 0x7F && ch != L'"' && ch != L'\\');
        // Opened again, the form is its own: nothing is escaped twice.
        EXPECT_EQ(SafeWebLink(l.Url).Url, l.Url);
    }
}

TEST(SafeWebLink, TheParts) {
    struct Case {
        const wchar_t* link;
        bool https;
        const wchar_t* host;
        unsigned port;
    };
    const Case cases[] = {
        {L"http://Example.COM/x", false, L"example.com", 0},
        {L"HTTPS://example.com:8443", true, L"example.com", 8443},
        {L"http://[::1]:8080/", false, L"[::1]", 8080},
        {L"https://[2001:DB8::1]/", true, L"[2001:db8::1]", 0},
        {L"http://127.0.0.1:65535/", false, L"127.0.0.1", 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.link)));
        const TWebLink l = SafeWebLink(c.link);
        EXPECT_EQ(l.Https, c.https);
        EXPECT_EQ(l.Host, c.host);
        EXPECT_EQ(l.Port, c.port);
    }
}

TEST(SafeWebLink, AHostBeyondAsciiOpensInTheFormItsConversionGives) {
    std::vector<std::wstring> asked;
    // The conversion's answer is checked like any host: one that is not a
    // host name is refused, and one that fails refuses the link.
    std::wstring answer = L"xn--bcher-kva.example";
    const THostToAscii convert = [&](std::wstring_view host) {
        asked.emplace_back(host);
        return answer;
    };
    TWebLink l = SafeWebLink(L"http://b\u00FCcher.example:81/\u00FC", convert);
    EXPECT_EQ(l.Url, L"http://xn--bcher-kva.example:81/%C3%BC");
    EXPECT_EQ(l.Host, L"xn--bcher-kva.example");
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"b\u00FCcher.example"}));
    // An ASCII host is not handed to it.
    EXPECT_EQ(SafeWebLink(L"http://example.com/\u00FC", convert).Url, L"http://example.com/%C3%BC");
    EXPECT_EQ(asked.size(), 1u);
    for (const wchar_t* bad : {L"", L"evil.example/bank.example", L"a b.example", L"0x7f.1", L"\u00FC.example"}) {
        answer = bad;
        SCOPED_TRACE(testing::PrintToString(answer));
        l = SafeWebLink(L"http://b\u00FCcher.example/", convert);
        EXPECT_EQ(l.Url, L"");
        EXPECT_FALSE(l.Refusal.empty());
    }
}

TEST(SafeWebLink, ALinkLongerThanTheSystemHandsOnIsRefused) {
    const std::wstring head = L"http://example.com/";
    const std::wstring longest = head + std::wstring(kMaxWebLinkLength - head.size(), L'a');
    EXPECT_EQ(SafeWebLink(longest).Url, longest);
    EXPECT_EQ(SafeWebLink(longest + L"a").Url, L"");
    // Counted after escaping: each of these becomes six characters.
    const std::wstring escaped = head + std::wstring((kMaxWebLinkLength - head.size()) / 6 + 1, L'\u00E9');
    EXPECT_NE(SafeWebLink(escaped).Refusal.find("longer than 2083"), std::string::npos);
}
