#pragma once
// Links a channel may carry, and what the preview makes of each: the form it
// shows and opens, or the reason it refuses the link. The portable check runs
// them natively; the Windows one, with the system's host conversion and URL
// parser, runs them under Wine.

namespace testlinks {

struct WebLinkCase {
    const wchar_t* link;
    // The form shown and opened; nullptr when the link is refused.
    const wchar_t* opened;
    // When refused: a part of the reason.
    const char* why;
    // The host is beyond ASCII: only a system that converts hosts opens it;
    // without one, `why` is the refusal.
    bool idn = false;
};

inline constexpr char kNotWeb[] = "not an http or https address";
inline constexpr char kInvisible[] = "invisible or direction-changing";
inline constexpr char kBlank[] = "a blank";
inline constexpr char kControl[] = "a control character";
inline constexpr char kBroken[] = "broken or unassigned";
inline constexpr char kQuote[] = "quotation mark";
inline constexpr char kBackslash[] = "backslash";
inline constexpr char kNoHost[] = "no host name";
inline constexpr char kUser[] = "user name before its host";
inline constexpr char kBadHost[] = "host name is not valid";
inline constexpr char kBadPort[] = "port is not valid";
inline constexpr char kBadEscape[] = "% that starts no escape";
inline constexpr char kNoAsciiHost[] = "cannot be written in ASCII";

inline const WebLinkCase kWebLinkCases[] = {
    // Format characters that hide parts of a link or change its reading order.
    {L"http://evil.example/\u202Egnp.exe", nullptr, kInvisible},
    {L"http://exa\u200Bmple.com/", nullptr, kInvisible},
    {L"http://example.com/\u200C", nullptr, kInvisible},
    {L"http://example.com/a\u200Db", nullptr, kInvisible},
    {L"http://example.com/\u200E", nullptr, kInvisible},
    {L"\u200Fhttp://example.com/", nullptr, kInvisible},
    {L"http://example.com/\u202A", nullptr, kInvisible},
    {L"http://example.com/\u202B", nullptr, kInvisible},
    {L"http://example.com/\u202C", nullptr, kInvisible},
    {L"http://example.com/\u202D", nullptr, kInvisible},
    {L"http://example.com/\u2060", nullptr, kInvisible},
    {L"http://example.com/\u2061", nullptr, kInvisible},
    {L"http://example.com/\u2062", nullptr, kInvisible},
    {L"http://example.com/\u2063", nullptr, kInvisible},
    {L"http://example.com/\u2064", nullptr, kInvisible},
    {L"http://example.com/\u2066x\u2069", nullptr, kInvisible},
    {L"http://example.com/\u2067", nullptr, kInvisible},
    {L"http://example.com/\u2068", nullptr, kInvisible},
    {L"http://example.com/\u2069", nullptr, kInvisible},
    {L"http://exam\u00ADple.com/", nullptr, kInvisible},      // soft hyphen
    {L"\uFEFFhttp://example.com/", nullptr, kInvisible},      // byte order mark
    {L"http://example.com/\uFE0F", nullptr, kInvisible},      // variation selector
    {L"http://example.com/\U000E0041", nullptr, kInvisible},  // a tag character
    // Space separators.
    {L"http://example.com/a\u00A0b", nullptr, kBlank},
    {L"\u00A0http://example.com", nullptr, kBlank},
    {L"http://example.com/\u1680", nullptr, kBlank},
    {L"http://example.com/\u2000", nullptr, kBlank},
    {L"http://example.com/\u2005", nullptr, kBlank},
    {L"http://example.com/\u200A", nullptr, kBlank},
    {L"http://example.com/\u202F", nullptr, kBlank},
    {L"http://example.com/\u205F", nullptr, kBlank},
    {L"http://example.com/\u3000", nullptr, kBlank},
    {L"http://example.com\u2028", nullptr, kBlank},
    // Authorities without a host.
    {L"http://@/x", nullptr, kNoHost},
    {L"http://:80/x", nullptr, kNoHost},
    {L"http://", nullptr, kNoHost},
    {L"http:///etc/passwd", nullptr, kNoHost},
    {L"https://?q", nullptr, kNoHost},
    {L"http://#top", nullptr, kNoHost},
    // A quotation mark, which the shell drops from what it hands on.
    {L"http://example.com/a\"b", nullptr, kQuote},
    {L"http://example.com/\" --new-window file:///c:/x", nullptr, kQuote},
    {L"http://example.com/\"", nullptr, kQuote},
    // Refused before: other schemes, UNC paths, controls, blanks, backslashes.
    {L"", nullptr, kNotWeb},
    {L"javascript:alert(1)", nullptr, kNotWeb},
    {L"JavaScript:alert(1)//http://example.com/", nullptr, kNotWeb},
    {L"file:///c:/windows/system32/calc.exe", nullptr, kNotWeb},
    {L"data:text/html,<script>alert(1)</script>", nullptr, kNotWeb},
    {L"ftp://example.com/", nullptr, kNotWeb},
    {L"mailto:a@example.com", nullptr, kNotWeb},
    {L"httpx://example.com", nullptr, kNotWeb},
    {L"shell:startup", nullptr, kNotWeb},
    {L"http.exe", nullptr, kNotWeb},
    {L"http:example.com", nullptr, kNotWeb},
    {L"https:/example.com", nullptr, kNotWeb},
    {L"\\\\server\\share\\x.exe", nullptr, kBackslash},
    {L"http://\\\\server\\share", nullptr, kBackslash},
    {L"http://example.com\\@evil.example/", nullptr, kBackslash},
    {L"c:\\windows\\notepad.exe", nullptr, kBackslash},
    {L"http://example.com/\r\nfile:///c:/x", nullptr, kControl},
    {L"http://example.com/\x01", nullptr, kControl},
    {L"http://example.com/\x7F", nullptr, kControl},
    {L"http://exa\u0085mple.com", nullptr, kControl},
    {L" http://example.com", nullptr, kBlank},
    {L"\thttp://example.com", nullptr, kControl},
    {L"http://example.com/a b", nullptr, kBlank},
    {L"http://example.com/\xD800", nullptr, kBroken},  // half a surrogate pair
    {L"http://example.com/\uFFFF", nullptr, kBroken},
    // A user name can pass for the host.
    {L"http://user@example.com:8080/x", nullptr, kUser},
    {L"http://bank.example@evil.example/", nullptr, kUser},
    {L"http://a@b@c.example/", nullptr, kUser},
    // Hosts, ports and escapes that programs read differently, or not at all.
    {L"http://.../", nullptr, kBadHost},
    {L"http://example..com/", nullptr, kBadHost},
    {L"http://ex%41mple.com/", nullptr, kBadHost},
    {L"http://ex!ample.com/", nullptr, kBadHost},
    {L"http://0x7f.1/", nullptr, kBadHost},
    {L"http://2130706433/", nullptr, kBadHost},
    {L"http://127.000.0.1/", nullptr, kBadHost},
    {L"http://256.1.1.1/", nullptr, kBadHost},
    {L"http://[fe80::1%25eth0]/", nullptr, kBadHost},
    {L"http://[::1/", nullptr, kBadHost},
    {L"http://[::1]x/", nullptr, kBadHost},
    {L"http://[example.com]/", nullptr, kBadHost},
    {L"http://example.com:99999/", nullptr, kBadPort},
    {L"http://example.com:/x", nullptr, kBadPort},
    {L"http://example.com:0/", nullptr, kBadPort},
    {L"http://example.com:8o/", nullptr, kBadPort},
    {L"http://example.com:80:80/", nullptr, kBadPort},
    {L"http://example.com/%zz", nullptr, kBadEscape},
    {L"http://example.com/100%", nullptr, kBadEscape},
    // Good links: opened as shown, the scheme and host in lower case.
    {L"http://example.com/", L"http://example.com/", nullptr},
    {L"HTTP://EXAMPLE.COM", L"http://example.com", nullptr},
    {L"HtTpS://Example.com/Path/To", L"https://example.com/Path/To", nullptr},
    {L"https://example.com/a?b=c&d=e#frag", L"https://example.com/a?b=c&d=e#frag", nullptr},
    {L"http://example.com?q#f", L"http://example.com?q#f", nullptr},
    {L"http://example.com:8080/x", L"http://example.com:8080/x", nullptr},
    {L"https://example.com:443/", L"https://example.com:443/", nullptr},
    {L"http://[::1]:8080/a?b#c", L"http://[::1]:8080/a?b#c", nullptr},
    {L"http://[2001:DB8::1]/", L"http://[2001:db8::1]/", nullptr},
    {L"http://[::ffff:192.0.2.1]/", L"http://[::ffff:192.0.2.1]/", nullptr},
    {L"http://127.0.0.1:8000/feed.xml", L"http://127.0.0.1:8000/feed.xml", nullptr},
    {L"http://my_host.example./", L"http://my_host.example./", nullptr},
    {L"http://example.com/%41%2f", L"http://example.com/%41%2f", nullptr},
    {L"http://example.com/a'b(c)*!$,;=:@~", L"http://example.com/a'b(c)*!$,;=:@~", nullptr},
    // Text beyond ASCII in the path, query or fragment: percent-encoded UTF-8.
    {L"http://example.com/caf\u00E9?q=\u00FC#\u00E9", L"http://example.com/caf%C3%A9?q=%C3%BC#%C3%A9", nullptr},
    {L"http://example.com/\u4E2D\u6587", L"http://example.com/%E4%B8%AD%E6%96%87", nullptr},
    {L"http://example.com/\U0001F600", L"http://example.com/%F0%9F%98%80", nullptr},
    // The printable characters URLs leave out, percent-encoded too.
    {L"http://example.com/a|b<c>{d}^`", L"http://example.com/a%7Cb%3Cc%3E%7Bd%7D%5E%60", nullptr},
    // Hosts beyond ASCII: their ASCII form is shown and opened.
    {L"http://b\u00FCcher.example/", L"http://xn--bcher-kva.example/", kNoAsciiHost, true},
    {L"http://B\u00DCCHER.example/x", L"http://xn--bcher-kva.example/x", kNoAsciiHost, true},
    {L"http://\u0440\u0444.example/path", L"http://xn--p1ai.example/path", kNoAsciiHost, true},
    {L"http://p\u0430ypal.example/", L"http://xn--pypal-4ve.example/", kNoAsciiHost, true},
};

}  // namespace testlinks
