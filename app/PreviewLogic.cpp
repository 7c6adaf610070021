/*
 * Turns what a preview fetched, or failed to fetch, into what its window shows, without touching
 * the window. ReadChannel is the main path: ChooseDecoding settles the code page or turns UTF-16
 * away, the XML is loaded, a registered parser reads it, and its texts are copied out undecoded,
 * for the window to decode with that code page. WebLinkForm works apart from this on one decoded
 * link: it screens the whole, checks the parts and rebuilds the URL from them. The remaining
 * functions word failures and progress.
 */
#include "app/PreviewLogic.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

#include "news/ChannelFormats.h"
#include "news/XMLNews.h"
#include "xml/XMessagesEnglish.h"
#include "xml/XStream.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Folds A to Z alone, whatever the locale, so an encoding name compares alike on every system.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The code page of an encoding name the preview reads; -1 for any other.
long CodePageOfName(std::string_view declared) {
    const std::string name = Lower(declared);
    // ASCII text is also valid UTF-8 with the same meaning, so both names share one code page.
    if (name == "utf-8" || name == "utf8" || name == "us-ascii" || name == "ascii") return kCodePageUtf8;
    if (name == "iso-8859-1" || name == "iso8859-1" || name == "iso_8859-1" || name == "latin1" ||
        name == "l1")
        return kCodePageLatin1;
    for (std::string_view prefix : {"windows-", "cp"}) {
        // The exact length leaves room for one digit after "125": "windows-1252" and "cp1252" both
        // give 1250 + 2, while "windows-1259" and "cp12520" are not recognised.
        if (name.size() == prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(prefix.size(), 3, "125") == 0) {
            const char last = name.back();
            if (last >= '0' && last <= '8') return 1250 + (last - '0');
        }
    }
    return -1;
}

bool IsUtf16Name(std::string_view declared) {
    const std::string name = Lower(declared);
    return name == "utf-16" || name == "utf-16le" || name == "utf-16be" || name == "ucs-2" || name == "utf16";
}

std::string KiB(int64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    // Rounds to the nearest, halves upwards: 1535 bytes give 1 KB and 1536 give 2 KB.
    return std::to_string((bytes + 512) / 1024) + " KB";
}

// Rounds like KiB: 1499 ms give 1 second and 1500 give 2, always with the plural word.
std::string Seconds(uint32_t ms) { return std::to_string((ms + 500) / 1000) + " seconds"; }

// The null for a status not listed makes FetchFailureText leave the brackets out.
const char* ReasonPhrase(int status) {
    switch (status) {
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 410: return "Gone";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return nullptr;
    }
}

// WinInet's error codes (wininet.h), by number: this file stays portable.
std::string ConnectText(unsigned long error) {
    switch (error) {
        case 12002: return "The server did not answer in time.";
        case 12005:
        case 12006: return "The channel's address is not a URL this program can fetch.";
        case 12007: return "The server's name could not be found.";
        case 12029: return "Could not connect to the server.";
        case 12030:
        case 12031: return "The server closed the connection.";
        case 12152: return "The server's answer was not valid HTTP.";
        case 12157:
        case 12175: return "A secure connection to the server could not be made.";
        default: break;
    }
    // An error without a text of its own is shown by its number, so that it can still be looked
    // up.
    return "Could not connect to the server (error " + std::to_string(error) + ").";
}

const char* FormatOf(const TChannelParser& p) {
    if (dynamic_cast<const TRDFChannelParser*>(&p)) return "RDF";
    if (dynamic_cast<const TRSSChannelParser*>(&p)) return "RSS";
    if (dynamic_cast<const TCDFChannelParser*>(&p)) return "CDF";
    if (dynamic_cast<const TScriptingNewsChannelParser*>(&p)) return "scriptingNews";
    if (dynamic_cast<const TWDDXChannelParser*>(&p)) return "WDDX";
    // A parser of none of the types above is named by its own class name.
    return p.ClassName();
}

}  // namespace

// Reads the encoding name from the XML declaration byte by byte, before any decoding. The result
// is empty when there is no declaration, when it names no encoding, or when it is malformed ahead
// of that name.
std::string DeclaredEncoding(std::string_view body) {
    if (body.substr(0, kUtf8Bom.size()) == kUtf8Bom) body.remove_prefix(kUtf8Bom.size());
    // The blank after "<?xml" is required, so "<?xml-stylesheet" is not taken for the declaration.
    // The length is tested before body[5] is read; substr itself copes with a shorter body.
    if (body.substr(0, 5) != "<?xml" || body.size() < 6 || !IsXmlBlank(body[5])) return {};
    const size_t end = body.find("?>");
    if (end == std::string_view::npos) return {};
    std::string_view decl = body.substr(5, end - 5);
    // Pseudo-attributes: name, blanks, "=", blanks, a quoted value.
    size_t i = 0;
    while (i < decl.size()) {
        while (i < decl.size() && IsXmlBlank(decl[i])) ++i;
        const size_t nameStart = i;
        while (i < decl.size() && !IsXmlBlank(decl[i]) && decl[i] != '=') ++i;
        const std::string_view name = decl.substr(nameStart, i - nameStart);
        while (i < decl.size() && IsXmlBlank(decl[i])) ++i;
        // Blanks after the last value lead here too, with an empty name, and give the same empty
        // result as the end of the loop.
        if (i >= decl.size() || decl[i] != '=') return {};
        ++i;
        while (i < decl.size() && IsXmlBlank(decl[i])) ++i;
        if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return {};
        const char quote = decl[i++];
        // Only the kind of quote that opened the value closes it, so the other kind may occur
        // inside.
        const size_t close = decl.find(quote, i);
        if (close == std::string_view::npos) return {};
        if (name == "encoding") return std::string(decl.substr(i, close - i));
        i = close + 1;
    }
    return {};
}

// Strict check: overlong forms, surrogates and values beyond U+10FFFF fail, not just stray bytes.
// Empty input is valid.
bool IsValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // The lead byte fixes how many bytes follow, its own bits of the value, and the smallest
        // value that needs this length. C0 and C1 could only start overlong forms, and F5 and
        // above only values beyond Unicode, so no branch takes them.
        int more = 0;
        unsigned long cp = 0, min = 0;
        if (c >= 0xC2 && c <= 0xDF) more = 1, cp = c & 0x1F, min = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) more = 2, cp = c & 0x0F, min = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) more = 3, cp = c & 0x07, min = 0x10000;
        else return false;
        // The sequence needs more + 1 bytes: E2 82 at the very end has 2 where 3 are needed and
        // fails before anything past the end is read.
        if (end - p <= more) return false;
        for (int k = 1; k <= more; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the
            // euro sign.
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        // E0 80 80 comes out as 0, below its minimum of 0x800, and ED A0 80 as the surrogate
        // 0xD800; both fail here although their bytes have the right pattern.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += more + 1;
    }
    return true;
}

// Goes by the strongest evidence first: a UTF-16 byte order mark, then a declared name the preview
// reads, then the bytes themselves. A declared name that is read is taken at its word, without
// checking the bytes against it.
TTextDecoding ChooseDecoding(std::string_view body) {
    TTextDecoding d;
    if (body.substr(0, 2) == "\xFF\xFE" || body.substr(0, 2) == "\xFE\xFF") {
        d.Utf16 = true;
        return d;
    }
    d.Declared = DeclaredEncoding(body);
    if (!d.Declared.empty()) {
        // A declaration that could be read as single bytes but names UTF-16 is still treated as
        // UTF-16, which ReadChannel refuses.
        if (IsUtf16Name(d.Declared)) {
            d.Utf16 = true;
            return d;
        }
        const long cp = CodePageOfName(d.Declared);
        if (cp >= 0) {
            d.CodePage = static_cast<unsigned>(cp);
            return d;
        }
        // The flag does not end the choice: the code page is judged from the bytes below, and the
        // status line tells the user that the declared name was not used.
        d.DeclaredUnknown = true;
    }
    // Text in a one-byte code page with characters beyond ASCII seldom happens to be valid UTF-8,
    // so passing is good evidence. Pure ASCII passes as well.
    d.CodePage = IsValidUtf8(body) ? kCodePageUtf8 : kCodePageAnsi;
    return d;
}

namespace {

// Characters that are invisible, join or reorder what is around them, or
// fill space without showing: a link holding one may read otherwise than it
// goes (U+202E turns "gnp.exe" into "exe.png"). The default-ignorable code
// points, which include the bidirectional controls, by range.
constexpr char32_t kHidden[][2] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB},
    {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};
// The blank, the Unicode space separators, and the line and paragraph
// separators.
constexpr char32_t kBlanks[][2] = {
    {0x0020, 0x0020}, {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200A},
    {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

template <size_t N>
bool InRanges(char32_t c, const char32_t (&ranges)[N][2]) {
    // Both ends of a range belong to it, so a single character is written as a pair of equal
    // values.
    for (const auto& r : ranges)
        if (c >= r[0] && c <= r[1]) return true;
    return false;
}

// The mask finds the last two code points of every plane at once: 0xFFFE, 0xFFFF, 0x1FFFE, 0x1FFFF
// and so on.
bool IsNonCharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char32_t c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Leaves characters beyond ASCII alone, so a look-alike such as the Kelvin sign U+212A never turns
// into a plain k.
char32_t LowerAscii(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// These reasons start in lower case and have no full stop, because the window puts "Not opened: "
// before them and "." after.
const char* const kNotWeb = "the link is not an http or https address";
const char* const kBroken = "the link holds a broken or unassigned character";
const char* const kControl = "the link holds a control character";
const char* const kBlank = "the link holds a blank";
const char* const kInvisible = "the link holds an invisible or direction-changing character";
const char* const kQuote = "the link holds a quotation mark, which the system would drop";
const char* const kBackslash = "the link holds a backslash, which programs read differently";
const char* const kNoHost = "the link has no host name";
const char* const kUser = "the link has a user name before its host, where it can pass for the host";
const char* const kBadHost = "the link's host name is not valid";
const char* const kNoAsciiHost = "the link's host name cannot be written in ASCII";
const char* const kBadPort = "the link's port is not valid";
const char* const kBadEscape = "the link holds a % that starts no escape";

// Starts from a fresh TWebLink, so a refusal carries no half-built Url or Host.
TWebLink Refused(std::string why) {
    TWebLink l;
    l.Refusal = std::move(why);
    return l;
}

// Code points from UTF-16 (Windows) or UTF-32 (wchar_t elsewhere); false on
// a lone surrogate or a value beyond Unicode.
bool CodePoints(std::wstring_view text, std::u32string& out) {
    // Results are appended, so the caller passes an empty string or clears it first.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            const auto low = static_cast<char32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The second unit is
                // used up here, hence the extra step of i.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // A high surrogate that found its partner has been replaced by now, so a value still in
        // this range stands alone.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
        out.push_back(c);
    }
    return true;
}

std::wstring ToWide(std::u32string_view cps) {
    std::wstring out;
    for (const char32_t c : cps) {
        // The reverse of CodePoints where wchar_t has 16 bits: 0x1F600 becomes D83D and DE00. With
        // a wider wchar_t the code point goes out as it is.
        if (sizeof(wchar_t) == 2 && c >= 0x10000) {
            out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

void AppendEscaped(std::wstring& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back(L'%');
    // The high half comes first: 0x7C is written %7C.
    out.push_back(static_cast<wchar_t>(kHex[byte >> 4]));
    out.push_back(static_cast<wchar_t>(kHex[byte & 15]));
}

// The branches write the lead byte and any middle bytes, and the last line the final byte they
// share: U+00E9 gives C3 and then A9, so %C3%A9. ASCII is escaped as its single byte. No surrogate
// gets this far, as CodePoints has refused them.
void AppendEscapedUtf8(std::wstring& out, char32_t c) {
    if (c < 0x80) return AppendEscaped(out, static_cast<unsigned char>(c));
    if (c < 0x800) {
        AppendEscaped(out, static_cast<unsigned char>(0xC0 | (c >> 6)));
    } else if (c < 0x10000) {
        AppendEscaped(out, static_cast<unsigned char>(0xE0 | (c >> 12)));
        AppendEscaped(out, static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
    } else {
        AppendEscaped(out, static_cast<unsigned char>(0xF0 | (c >> 18)));
        AppendEscaped(out, static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F)));
        AppendEscaped(out, static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
    }
    AppendEscaped(out, static_cast<unsigned char>(0x80 | (c & 0x3F)));
}

// A decimal IPv4 part: 0 to 255, no leading zero.
bool IsIpv4Part(std::u32string_view part) {
    // A leading zero is refused because some programs read such a part as octal, where 010 means
    // 8. At most three digits also keep the sum below small.
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
    unsigned v = 0;
    for (const char32_t c : part) {
        if (!IsDigit(c)) return false;
        v = v * 10 + (c - '0');
    }
    return v <= 255;
}

// Whether a host label reads as a number to a browser (digits, or 0x and
// hex digits): a host ending in one is taken for an IPv4 address.
bool IsNumberLabel(std::u32string_view label) {
    bool hex = false;
    if (label.size() >= 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X')) {
        label.remove_prefix(2);
        hex = true;
    } else if (label.empty()) {
        return false;
    }
    // For "0x" alone nothing is left to test and all_of is true, so it counts as a number, unlike
    // an empty label.
    return std::all_of(label.begin(), label.end(), hex ? IsHexDigit : IsDigit);
}

// An ASCII host name, lower-cased in place: letters, digits, "-", "_" and
// dots between labels of 1 to 63 characters, one final dot allowed; a host
// that ends in a number must be a dotted-decimal IPv4 address, which is how
// every program reads it (0x7f.1 and 2130706433 would be 127.0.0.1 too).
bool IsAsciiHost(std::u32string& host) {
    if (host.empty() || host.size() > 254) return false;
    // Changes the caller's string while it checks, so on false the host may be partly lower-cased;
    // WebLinkForm drops it then.
    for (char32_t& c : host) {
        c = LowerAscii(c);
        if (!((c >= 'a' && c <= 'z') || IsDigit(c) || c == '-' || c == '_' || c == '.')) return false;
    }
    std::u32string_view name(host);
    // Only the view is shortened; the host keeps its final dot. Of two final dots one remains and
    // leaves an empty last label, which is refused, as is a host that is just a dot.
    if (name.back() == '.') name.remove_suffix(1);
    std::vector<std::u32string_view> labels;
    for (size_t start = 0;;) {
        const size_t dot = name.find(U'.', start);
        // Without a further dot the count is npos, which takes the rest of the name as the last
        // label.
        const std::u32string_view label = name.substr(start, dot == std::u32string_view::npos ? dot : dot - start);
        if (label.empty() || label.size() > 63) return false;
        labels.push_back(label);
        if (dot == std::u32string_view::npos) break;
        start = dot + 1;
    }
    if (!IsNumberLabel(labels.back())) return true;
    return labels.size() == 4 && std::all_of(labels.begin(), labels.end(), IsIpv4Part);
}

// An IPv6 literal with its brackets, lower-cased in place: hex digits,
// colons and the dots of an embedded IPv4 address (no zone).
bool IsIpv6Literal(std::u32string& host) {
    // The shortest form that passes is [::], four characters long.
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
    bool colon = false;
    for (size_t i = 1; i + 1 < host.size(); ++i) {
        char32_t& c = host[i];
        c = LowerAscii(c);
        if (c == ':') colon = true;
        else if (!IsHexDigit(c) && c != '.') return false;
    }
    // Requiring a colon refuses [abcd]. Just the characters are judged here, not the number or the
    // length of the groups.
    return colon;
}

}  // namespace

// Checks the link as code points and writes a new URL from the parts that passed, instead of
// handing the input on. Nothing is trimmed: a blank at either end refuses the link.
TWebLink WebLinkForm(std::wstring_view link, const THostToAscii& hostToAscii) {
    std::u32string cps;
    if (!CodePoints(link, cps)) return Refused(kBroken);
    // Screened first and everywhere: a blank in front must not hide another
    // scheme, and nothing invisible may change how the rest reads.
    for (const char32_t c : cps) {
        // The first character that fails, and the first test it fails, decide the reason given: a
        // tab is reported as a control character, a no-break space as a blank.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return Refused(kControl);
        if (InRanges(c, kBlanks)) return Refused(kBlank);
        if (InRanges(c, kHidden)) return Refused(kInvisible);
        if (IsNonCharacter(c)) return Refused(kBroken);
        if (c == '"') return Refused(kQuote);
        if (c == '\\') return Refused(kBackslash);
    }

    TWebLink l;
    std::u32string_view rest(cps);
    // The prefix has to be given in lower case, since only the link's side is folded.
    auto startsWith = [&](std::u32string_view prefix) {
        if (rest.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (LowerAscii(rest[i]) != prefix[i]) return false;
        return true;
    };
    if (startsWith(U"https://")) l.Https = true;
    else if (!startsWith(U"http://")) return Refused(kNotWeb);
    rest.remove_prefix(l.Https ? 8 : 7);

    // The authority runs to the path, the query or the fragment.
    const size_t authorityEnd = rest.find_first_of(U"/?#");
    // Without any of the three delimiters the whole rest is the authority, and nothing is left for
    // the path.
    std::u32string_view authority = rest.substr(0, authorityEnd);
    rest.remove_prefix(authority.size());
    const size_t at = authority.rfind(U'@');
    const bool user = at != std::u32string_view::npos;
    if (user) authority.remove_prefix(at + 1);

    std::u32string host;
    std::u32string_view port;
    bool hasPort = false;
    // An IPv6 literal is split at its bracket, as its own colons would otherwise pass for the one
    // before the port: [::1]:8080 gives [::1] and 8080.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(U']');
        if (close == std::u32string_view::npos) return Refused(kBadHost);
        host = authority.substr(0, close + 1);
        const std::u32string_view after = authority.substr(close + 1);
        // Only a port may follow the bracket, so [::1]x is refused.
        if (!after.empty() && after[0] != ':') return Refused(kBadHost);
        hasPort = !after.empty();
        if (hasPort) port = after.substr(1);
    } else {
        // The first colon splits, so host:80:90 leaves 80:90 as the port, which fails the digit
        // test below. A bare host: has a port that is empty, and is refused as well.
        const size_t colon = authority.find(U':');
        host = authority.substr(0, colon);
        hasPort = colon != std::u32string_view::npos;
        if (hasPort) port = authority.substr(colon + 1);
    }
    if (host.empty()) return Refused(kNoHost);
    if (user) return Refused(kUser);

    if (host[0] == '[') {
        if (!IsIpv6Literal(host)) return Refused(kBadHost);
    } else {
        if (std::any_of(host.begin(), host.end(), [](char32_t c) { return c >= 0x80; })) {
            if (!hostToAscii) return Refused(kNoAsciiHost);
            const std::wstring converted = hostToAscii(ToWide(host));
            if (converted.empty()) return Refused(kNoAsciiHost);
            // CodePoints appends, so the unconverted name has to go first.
            host.clear();
            if (!CodePoints(converted, host)) return Refused(kNoAsciiHost);
        }
        // A converted host passes the same test as one written in ASCII, so a conversion that ends
        // in a number must also be a full IPv4 address.
        if (!IsAsciiHost(host)) return Refused(kBadHost);
    }

    if (hasPort) {
        // The limit of five digits keeps the value at 99999 or less, so the sum below cannot
        // overflow.
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), IsDigit))
            return Refused(kBadPort);
        unsigned value = 0;
        for (const char32_t c : port) value = value * 10 + (c - '0');
        // Zero is refused because a Port of 0 stands for no port written.
        if (value == 0 || value > 65535) return Refused(kBadPort);
        l.Port = value;
    }

    l.Host = ToWide(host);
    l.Url = l.Https ? L"https://" : L"http://";
    l.Url += l.Host;
    // Written from the number, so :00080 becomes :80. A port that was given stays even when it is
    // the scheme's default.
    if (l.Port) l.Url += L":" + std::to_wstring(l.Port);
    for (size_t i = 0; i < rest.size(); ++i) {
        const char32_t c = rest[i];
        if (c == '%') {
            // A % needs two characters after it, so one that is last or last but one fails before
            // anything past the end is read.
            if (i + 2 >= rest.size() || !IsHexDigit(rest[i + 1]) || !IsHexDigit(rest[i + 2]))
                return Refused(kBadEscape);
            // Only the % is copied here; its two digits follow in the next rounds, their case
            // unchanged. An escape already in the link is therefore not escaped again.
            l.Url.push_back(L'%');
        } else if (c >= 0x80 || std::u32string_view(U"<>^`{|}").find(c) != std::u32string_view::npos) {
            // A | becomes %7C and an é becomes %C3%A9.
            AppendEscapedUtf8(l.Url, c);
        } else {
            l.Url.push_back(static_cast<wchar_t>(c));
        }
    }
    // Measured after escaping, which can make a link much longer: U+1F600 alone becomes the 12
    // characters %F0%9F%98%80.
    if (l.Url.size() > kMaxWebLinkLength)
        return Refused("the link is longer than " + std::to_string(kMaxWebLinkLength) + " characters");
    return l;
}

// The limits must be those the fetch ran with, since their values are quoted to the user. The
// result is empty when nothing failed.
std::string FetchFailureText(const TFetchOutcome& o, const TFetchLimits& limits) {
    switch (o.Failure) {
        case TFetchFailure::None: return {};
        case TFetchFailure::NoInternet: return "The Internet functions of the system could not be started.";
        case TFetchFailure::CannotOpen: return ConnectText(o.SystemError);
        case TFetchFailure::HttpStatus: {
            std::string text = "The server answered with status " + std::to_string(o.HttpStatus);
            // A 404 reads "status 404 (Not Found)", a status without a phrase just its number.
            if (const char* phrase = ReasonPhrase(o.HttpStatus)) text += std::string(" (") + phrase + ")";
            return text + ".";
        }
        case TFetchFailure::TooManyRedirects:
            return "The server redirected more than " + std::to_string(limits.MaxRedirects) + " times.";
        case TFetchFailure::BadRedirect:
            return "The server redirected to an address that is neither http nor https.";
        case TFetchFailure::TooLarge:
            return "The channel is larger than " + KiB(limits.MaxBodyBytes) + ", the most this program reads.";
        case TFetchFailure::ReadFailed:
            return "The connection failed while the channel was read (error " + std::to_string(o.SystemError) +
                   ").";
        case TFetchFailure::Truncated: return "The connection ended before the whole channel had arrived.";
        case TFetchFailure::Empty: return "The server sent an empty answer.";
        case TFetchFailure::Stopped:
        case TFetchFailure::GivenUp: return "Cancelled.";
        case TFetchFailure::NoMemory: return "There is not enough memory for the channel.";
    }
    return "The channel could not be downloaded.";
}

std::string GaveUpText(TFetchVerdict verdict, TFetchStage stage, const TFetchLimits& limits) {
    if (verdict == TFetchVerdict::Stopped) return "Cancelled.";
    // The stage tells which limit ran out: silence once the body is arriving, the connection limit
    // in any stage before that.
    if (stage == TFetchStage::Receiving)
        return "The server sent nothing more for " + Seconds(limits.SilenceTimeoutMs) + ".";
    return "The server did not answer within " + Seconds(limits.ConnectTimeoutMs) + ".";
}

std::string NotAChannelText(std::string_view rootName) {
    // An empty name stands for a document without a root element.
    if (rootName.empty()) return "The document has no root element.";
    return "This is not a channel format this program reads: the document's root element is <" +
           std::string(rootName) + ">.";
}

std::string MalformedText(std::string_view englishMessage, int64_t offset) {
    std::string text = "The document is not well-formed XML. " + std::string(englishMessage);
    // A negative offset means the place is unknown, and is left out. The full stop follows after
    // it, so the message should come without its own.
    if (offset >= 0) text += " (at byte " + std::to_string(offset) + ")";
    return text + ".";
}

std::string BrokenChannelText(std::string_view format) {
    return "The document is a " + std::string(format) + " channel, but its content could not be read.";
}

std::string Utf16Text() { return "The document is UTF-16 text, which this program does not read."; }

std::string FetchProgressText(TFetchStage stage, int64_t bodyBytes) {
    // The byte count is ignored until the body is arriving.
    if (stage != TFetchStage::Receiving) return "Connecting...";
    return "Downloading: " + KiB(bodyBytes) + " received...";
}

std::string ItemCountText(size_t shown, size_t total) {
    // A list cut short gives both numbers, as in "200 of 350 items"; a complete one gives just the
    // total, with the singular for 1.
    if (shown < total) return std::to_string(shown) + " of " + std::to_string(total) + " items";
    return total == 1 ? "1 item" : std::to_string(total) + " items";
}

// An early return leaves Read unset and the reason in Failure, next to whatever was already found
// out, such as the decoding or the format.
TPreviewContent ReadChannel(TMemoryStream& body) {
    TPreviewContent c;
    c.Decoding = ChooseDecoding(std::string_view(body.Memory(), static_cast<size_t>(body.Size())));
    if (c.Decoding.Utf16) {
        c.Failure = Utf16Text();
        return c;
    }
    // ChooseDecoding looked at the memory directly; loading goes by the stream's position, which
    // has to be at the start.
    body.Seek(0);
    TRef<TXmlDDocument> doc = MakeRef<TXmlDDocument>();
    try {
        doc->LoadFromStream(body);
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the document, so it goes on to the caller. Its
        // handler has to stand before the one for std::exception, which would report it as
        // malformed XML.
        throw;
    } catch (const EXmlError& e) {
        c.Failure = MalformedText(XmlMessageInEnglish(e.what()), e.Offset);
        return c;
    } catch (const std::exception&) {
        // There is no XML error to quote here, so the text gets an empty message to translate and
        // no offset.
        c.Failure = MalformedText(XmlMessageInEnglish({}), -1);
        return c;
    }
    // The parser is shared and not owned here, so its results are copied out below and it is not
    // freed.
    TChannelParser* parser = FindChannelParser(*doc);
    if (!parser) {
        const TXmlDElement* root = doc->documentElement();
        c.Failure = NotAChannelText(root ? std::string_view(root->nodeName()) : std::string_view());
        return c;
    }
    // Taken before Parse, so that a failure there can still name the format.
    c.Format = FormatOf(*parser);
    const bool parsed = parser->Parse(*doc);
    // From here on the parser's own fields are read, so the document can go before the items are
    // copied.
    doc.Dispose();
    if (!parsed) {
        c.Failure = BrokenChannelText(c.Format);
        return c;
    }
    c.Title = parser->Title;
    c.Description = parser->Description;
    c.Link = parser->Link;
    c.TotalItems = static_cast<size_t>(parser->Items.Count());
    // TotalItems keeps the full number while the copy stops at kPreviewMaxItems, which is how the
    // window can say how many are left out.
    const int listed = static_cast<int>(std::min(c.TotalItems, kPreviewMaxItems));
    c.Items.reserve(static_cast<size_t>(listed));
    for (int i = 0; i < listed; ++i) {
        const TChannelItem& item = parser->Items[i];
        std::string link = item.Link;
        // An item without a link of its own takes the first of its Links whose URL is not empty.
        // If there is none the link stays empty, and the window says so when the item is opened.
        for (int k = 0; link.empty() && k < item.Links.Count(); ++k) link = item.Links[k].URL;
        c.Items.push_back({item.Title, link, item.Description});
    }
    // The shared parser need not hold a copy until its next use.
    parser->Items.Clear();
    // Set last, once everything the window will show has been copied.
    c.Read = true;
    return c;
}
